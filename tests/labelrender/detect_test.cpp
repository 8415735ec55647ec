// The language a job is in, told from its first bytes as tagsmith-cli preview does.
#include <gtest/gtest.h>

#include <string>

#include "labelrender.h"

namespace {

using labelrender::Language;

TEST(DetectLanguage, FromTheFirstBytes)
{
    struct Case {
        std::string data;
        std::optional<Language> language;
    };
    const Case cases[] = {
        {"CLS\r\nSIZE 30 mm,30 mm\r\nPRINT 1\r\n", Language::Tspl},  // the tool's TSPL test label
        {"size 4,6\r\n", Language::Tspl},
        {"! 0 200 200 210 1\r\nT 4 0 0 0 x\r\nPRINT\r\n", Language::Cpcl},
        {"\r\n^XA^FO0,10^FDx^FS^XZ\r\n", Language::Zpl},
        {"~SD15^XA^XZ", Language::Zpl},
        {"N\r\nA10,10,0,1,2,2,N,\"x\"\r\nP1\r\n", Language::Epl},
        {"q400\r\nN\r\n", Language::Epl},
        {"\x1B@Hello\n", Language::Esc},
        {"Hello world\n", Language::Esc},  // the ESC test text: plain text
        {"Apple pie\n", Language::Esc},
        {"\r\n  \r\n", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelrender::DetectLanguage(std::span(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size())), c.language) << c.data;
    for (const char* name : {"tspl", "CPCL", "Zpl", "epl", "esc"}) EXPECT_TRUE(labelrender::LanguageFromName(name)) << name;
    EXPECT_FALSE(labelrender::LanguageFromName("pcl"));
}

}  // namespace
