// A printer library for tests: records every call with the bytes written and the sizes asked
// for, and answers opens, writes and reads from a script. Plain function pointers carry no
// context, so the one instance is a process-wide singleton (each test runs in its own process).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "PrinterBinding.h"

struct ScriptedLibrary {
    struct Reply {
        std::vector<uint8_t> bytes;
        int32_t result = 0;
    };
    struct Call {
        Call(std::string callName = {}, std::vector<uint8_t> written = {})
            : name(std::move(callName)), bytes(std::move(written)) {}
        std::string name;                // "create", "open", "close", "write", "read", "readUntil"
        std::vector<uint8_t> bytes;      // written bytes
        int32_t size = 0;                // size asked for by a read
        int32_t start = 0;               // readUntil: start index
        uint8_t begin = 0, end = 0;      // readUntil: begin and end byte
    };

    std::vector<Call> calls;
    std::deque<int32_t> openAnswers;   // 0 when empty
    std::deque<int32_t> writeAnswers;  // 0 when empty
    std::deque<Reply> replies;         // one per read or readUntil; nothing and 0 when empty
    int handleTag = 0;

    static ScriptedLibrary& Get()
    {
        static ScriptedLibrary library;
        return library;
    }
    static void Reset() { Get() = ScriptedLibrary{}; }

    static int32_t Next(std::deque<int32_t>& answers)
    {
        if (answers.empty()) return 0;
        int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    static Reply NextReply()
    {
        if (Get().replies.empty()) return {};
        Reply reply = Get().replies.front();
        Get().replies.pop_front();
        return reply;
    }

    static int32_t Create(void** printer, const char16_t*)
    {
        Get().calls.push_back({"create"});
        *printer = &Get().handleTag;
        return 0;
    }
    static int32_t Open(void*, const char16_t*)
    {
        Get().calls.push_back({"open"});
        return Next(Get().openAnswers);
    }
    static int32_t Close(void*)
    {
        Get().calls.push_back({"close"});
        return 0;
    }
    static int32_t Write(void*, const void* data, int32_t count)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        Get().calls.push_back({"write", std::vector<uint8_t>(bytes, bytes + count)});
        return Next(Get().writeAnswers);
    }
    static int32_t Read(void*, void* buffer, int32_t size, int32_t* received)
    {
        Call call{"read"};
        call.size = size;
        Get().calls.push_back(call);
        Reply reply = NextReply();
        const int32_t count = std::min<int32_t>(size, static_cast<int32_t>(reply.bytes.size()));
        if (count > 0) std::memcpy(buffer, reply.bytes.data(), static_cast<size_t>(count));
        *received = count;
        return reply.result;
    }
    // Stores the scripted bytes from start on, at most the capacity; the scripted result stands.
    static int32_t ReadUntil(void*, void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end,
                             int32_t* stored)
    {
        Call call{"readUntil"};
        call.size = size;
        call.start = start;
        call.begin = begin;
        call.end = end;
        Get().calls.push_back(call);
        Reply reply = NextReply();
        const int32_t count = std::min<int32_t>(size - start, static_cast<int32_t>(reply.bytes.size()));
        if (count > 0) std::memcpy(static_cast<uint8_t*>(buffer) + start, reply.bytes.data(), static_cast<size_t>(count));
        *stored = std::max(count, 0);
        return reply.result;
    }

    static PrinterLibraryApi Api()
    {
        PrinterLibraryApi api;
        api.libraryName = "Scripted";
        api.create = Create;
        api.open = Open;
        api.close = Close;
        api.write = Write;
        api.read = Read;
        api.readUntil = ReadUntil;
        return api;
    }

    // The names of the calls made, in order.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const Call& call : Get().calls) names.push_back(call.name);
        return names;
    }
    // The bytes of every write, in order.
    static std::vector<std::vector<uint8_t>> Writes()
    {
        std::vector<std::vector<uint8_t>> writes;
        for (const Call& call : Get().calls)
            if (call.name == "write") writes.push_back(call.bytes);
        return writes;
    }
};

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
inline std::vector<uint8_t> Bytes(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }
