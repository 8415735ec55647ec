// Name lookup under the open's time limit, with stand-in resolvers: one that never answers
// until the test lets it, one that answers at once, one that fails.
#include "resolve.h"

#include <gtest/gtest.h>

#include <netinet/in.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using zemoio::lookup_timed_out;
using zemoio::lookup_within;

// What the stand-in resolvers saw, and the gate that holds the silent one back.
struct Resolver {
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool released = false;
    static inline bool answered = false;
    static inline std::vector<std::string> hosts;

    static void Record(const char* host)
    {
        std::lock_guard guard(lock);
        hosts.emplace_back(host);
    }
    // The loopback address, as a real resolver's answer that freeaddrinfo can free.
    static int Loopback(const char* service, addrinfo** result)
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        return ::getaddrinfo("127.0.0.1", service, &hints, result);
    }

    static int Silent(const char* host, const char* service, const addrinfo*, addrinfo** result)
    {
        Record(host);
        std::unique_lock guard(lock);
        changed.wait(guard, [] { return released; });
        const int error = Loopback(service, result);
        answered = true;
        changed.notify_all();
        return error;
    }
    static int Prompt(const char* host, const char* service, const addrinfo*, addrinfo** result)
    {
        Record(host);
        return Loopback(service, result);
    }
    static int Unknown(const char* host, const char*, const addrinfo*, addrinfo**)
    {
        Record(host);
        return EAI_NONAME;
    }
};

addrinfo StreamHints()
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    return hints;
}

TEST(NameLookup, AResolverThatDoesNotAnswerIsAbandonedAtTheDeadline)
{
    addrinfo* result = reinterpret_cast<addrinfo*>(0x1);
    // Were the deadline not kept, this call would wait for the release below forever.
    EXPECT_EQ(lookup_within("printer.example", "9100", StreamHints(), 50, &result, Resolver::Silent),
              lookup_timed_out);
    EXPECT_EQ(result, nullptr);

    // The late answer arrives after the caller has gone; the lookup frees it itself (a leak
    // would show in the sanitizer run).
    std::unique_lock guard(Resolver::lock);
    EXPECT_EQ(Resolver::hosts, std::vector<std::string>{"printer.example"});
    Resolver::released = true;
    Resolver::changed.notify_all();
    Resolver::changed.wait(guard, [] { return Resolver::answered; });
}

TEST(NameLookup, AnswersAndFailuresWithinTheDeadlineAreHandedBack)
{
    struct Case {
        const char* host;
        zemoio::lookup_function lookup;
        int expected;
        bool resolverAsked;
    } cases[] = {
        {"printer.example", Resolver::Prompt, 0, true},
        {"no-such.example", Resolver::Unknown, EAI_NONAME, true},
        // Addresses never wait for a resolver, not even with no time left.
        {"127.0.0.1", Resolver::Unknown, 0, false},
        {"::1", Resolver::Unknown, 0, false},
    };
    for (const Case& c : cases) {
        Resolver::hosts.clear();
        addrinfo* result = nullptr;
        EXPECT_EQ(lookup_within(c.host, "9100", StreamHints(), 2000, &result, c.lookup), c.expected) << c.host;
        EXPECT_EQ(result != nullptr, c.expected == 0) << c.host;
        if (result != nullptr) {
            EXPECT_EQ(result->ai_socktype, SOCK_STREAM) << c.host;
            freeaddrinfo(result);
        }
        EXPECT_EQ(!Resolver::hosts.empty(), c.resolverAsked) << c.host;
    }
    addrinfo* result = nullptr;
    EXPECT_EQ(lookup_within("printer.example", "9100", StreamHints(), 0, &result, Resolver::Prompt),
              lookup_timed_out);
    EXPECT_EQ(lookup_within("127.0.0.1", "9100", StreamHints(), 0, &result, Resolver::Prompt), 0);
    freeaddrinfo(result);
}

}  // namespace
