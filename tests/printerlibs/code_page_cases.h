// Wide port strings and model names in the system's ANSI code page: one table that the tests of
// all three printer libraries run, since each converts through the shared printer object.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_peers.h"

namespace testpeers {

// Sets the locale variables and the code-page override for one case and restores them.
class LocaleEnvironment {
public:
    LocaleEnvironment(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG", "TAGSMITH_ANSI_CODEPAGE"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values) ::setenv(name, value, 1);
    }
    ~LocaleEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    LocaleEnvironment(const LocaleEnvironment&) = delete;
    LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct WidePortCase {
    const char* name;
    std::initializer_list<std::pair<const char*, const char*>> environment;
    const char16_t* peerWide;  // the port string is u"MEM," + this
    const char* peerBytes;     // the MEM peer's name in the expected code page
};

// "打印机" is B4 F2 D3 A1 BB FA in GBK (936) and A5 B4 A6 4C C9 F3 in Big5 (950).
inline const WidePortCase kWidePortCases[] = {
    {"system locale zh_CN", {{"LANG", "zh_CN.UTF-8"}}, u"打印机", "\xB4\xF2\xD3\xA1\xBB\xFA"},
    {"character type zh_CN under an English LANG",
     {{"LANG", "en_US.UTF-8"}, {"LC_CTYPE", "zh_CN.UTF-8"}},
     u"打印机",
     "\xB4\xF2\xD3\xA1\xBB\xFA"},
    {"system locale zh_TW", {{"LANG", "zh_TW.UTF-8"}}, u"打印机", "\xA5\xB4\xA6\x4C\xC9\xF3"},
    {"override", {{"LANG", "C"}, {"TAGSMITH_ANSI_CODEPAGE", "936"}}, u"打印机", "\xB4\xF2\xD3\xA1\xBB\xFA"},
    {"missing characters become question marks", {{"LANG", "en_US.UTF-8"}}, u"Q\u6253\u5370", "Q??"},
    {"Latin in 1252", {{"LANG", "de_DE.UTF-8"}}, u"K\u00FChl", "K\xFChl"},
};

// The exports a library offers for wide port strings (the same signatures in all three).
struct WideLibrary {
    int32_t (*create)(void** printer, const char16_t* model);
    int32_t (*openW)(void* printer, const char16_t* port);
    int32_t (*write)(void* printer, const void* data, int32_t count);
    int32_t (*destroy)(void* printer);
};

// Opens MEM,<peer> from each case's wide port string and checks that the write reaches the
// peer registered under the name in the expected code page.
inline void ExpectWidePortStringsInTheAnsiCodePage(const WideLibrary& library, const char16_t* model)
{
    for (const WidePortCase& c : kWidePortCases) {
        LocaleEnvironment environment(c.environment);
        MemPeer peer(c.peerBytes);
        void* printer = nullptr;
        ASSERT_EQ(library.create(&printer, model), 0) << c.name;
        EXPECT_EQ(library.openW(printer, (u"MEM," + std::u16string(c.peerWide)).c_str()), 0) << c.name;
        EXPECT_EQ(library.write(printer, "x", 1), 0) << c.name;
        EXPECT_EQ(peer.Received(), "x") << c.name;
        EXPECT_EQ(library.destroy(printer), 0) << c.name;
    }
}

}  // namespace testpeers
