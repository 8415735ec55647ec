// A printer library for tests and fuzz targets: records every call (name, bytes written, sizes
// asked for, the printer handle, the model or port text) and answers creations, opens, writes
// and reads from a script:
//     ScriptedLibrary::Load({.openAnswers = {5}, .replies = {{.bytes = {0x03}}}});
// Plain function pointers carry no context, so the one instance is a process-wide singleton
// (each test runs in its own process). Calls may come from a worker thread while the test
// polls Count(); recording and answering hold one lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "PrinterBinding.h"

struct ScriptedLibrary {
    struct Reply {
        std::vector<uint8_t> bytes{};
        int32_t result = 0;
    };
    // Every list is used front first, one entry per call; an empty list gives the value after it.
    struct Script {
        std::deque<int32_t> openAnswers{};   // then 0
        std::deque<int32_t> writeAnswers{};  // then writeAnswer
        std::deque<Reply> replies{};         // one per read or readUntil; then nothing and readResult
        int32_t createAnswer = 0;            // not 0: the creation fails and hands out no object
        int32_t writeAnswer = 0;
        int32_t readResult = 0;
        // A faulty library: reads claim more than they stored, readUntil a negative count.
        bool overstate = false;
    };
    struct Call {
        Call(std::string callName = {}, std::vector<uint8_t> written = {})
            : name(std::move(callName)), bytes(std::move(written)) {}
        std::string name;            // "create", "destroy", "open", "close", "write", "read", "readUntil"
        std::vector<uint8_t> bytes;  // written bytes
        int32_t size = 0;            // size asked for by a read
        int32_t start = 0;           // readUntil: start index
        uint8_t begin = 0, end = 0;  // readUntil: begin and end byte
        void* handle = nullptr;      // the printer object the call was made on
        std::u16string text;         // create: the model; open: the port
    };

    Script script;
    std::vector<Call> calls;
    int creations = 0;
    int handleTags[64] = {};  // each creation hands out another object

    // Never destroyed: a binding still holding a scripted object destroys it at process exit.
    static ScriptedLibrary& Get()
    {
        static auto* library = new ScriptedLibrary;
        return *library;
    }
    static std::mutex& Lock()
    {
        static auto* mutex = new std::mutex;
        return *mutex;
    }
    // Nothing recorded, nothing scripted.
    static void Reset()
    {
        std::lock_guard lock(Lock());
        Get().script = {};
        Get().calls.clear();
        Get().creations = 0;
    }
    // Replaces the script; the calls recorded so far stay.
    static void Load(Script next)
    {
        std::lock_guard lock(Lock());
        Get().script = std::move(next);
    }
    static void ClearCalls()
    {
        std::lock_guard lock(Lock());
        Get().calls.clear();
    }

    static int32_t Create(void** printer, const char16_t* model)
    {
        std::lock_guard lock(Lock());
        ScriptedLibrary& library = Get();
        Call call{"create"};
        call.text = model ? std::u16string(model) : std::u16string();
        *printer = library.script.createAnswer == 0
                       ? &library.handleTags[library.creations++ % std::size(library.handleTags)]
                       : nullptr;
        call.handle = *printer;
        library.calls.push_back(std::move(call));
        return library.script.createAnswer;
    }
    static int32_t Destroy(void* printer)
    {
        Record({"destroy"}, printer);
        return 0;
    }
    static int32_t Open(void* printer, const char16_t* port)
    {
        std::lock_guard lock(Lock());
        Call call{"open"};
        call.handle = printer;
        call.text = port ? std::u16string(port) : std::u16string();
        Get().calls.push_back(std::move(call));
        return Next(Get().script.openAnswers, 0);
    }
    static int32_t Close(void* printer)
    {
        Record({"close"}, printer);
        return 0;
    }
    static int32_t Write(void* printer, const void* data, int32_t count)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard lock(Lock());
        Call call{"write", std::vector<uint8_t>(bytes, bytes + std::max(count, 0))};
        call.handle = printer;
        Get().calls.push_back(std::move(call));
        return Next(Get().script.writeAnswers, Get().script.writeAnswer);
    }
    static int32_t Read(void* printer, void* buffer, int32_t size, int32_t* received)
    {
        std::lock_guard lock(Lock());
        Call call{"read"};
        call.size = size;
        call.handle = printer;
        Get().calls.push_back(std::move(call));
        const Reply reply = NextReply();
        const int32_t count = std::min<int32_t>(std::max(size, 0), static_cast<int32_t>(reply.bytes.size()));
        if (count > 0) std::memcpy(buffer, reply.bytes.data(), static_cast<size_t>(count));
        *received = Get().script.overstate ? count + 1000 : count;
        return reply.result;
    }
    // Stores the scripted bytes from start on, at most the capacity; the scripted result stands.
    static int32_t ReadUntil(void* printer, void* buffer, int32_t start, int32_t size, uint8_t begin, uint8_t end,
                             int32_t* stored)
    {
        std::lock_guard lock(Lock());
        Call call{"readUntil"};
        call.size = size;
        call.start = start;
        call.begin = begin;
        call.end = end;
        call.handle = printer;
        Get().calls.push_back(std::move(call));
        const Reply reply = NextReply();
        const int32_t from = std::max(start, 0);
        const int32_t count = std::min<int32_t>(std::max(size - from, 0), static_cast<int32_t>(reply.bytes.size()));
        if (count > 0) std::memcpy(static_cast<uint8_t*>(buffer) + from, reply.bytes.data(), static_cast<size_t>(count));
        *stored = Get().script.overstate ? -count - 1 : count;
        return reply.result;
    }

    static PrinterLibraryApi Api()
    {
        return {.libraryName = "Scripted", .create = Create, .destroy = Destroy, .open = Open, .close = Close, .write = Write, .read = Read, .readUntil = ReadUntil};
    }

    // The names of the calls made, in order.
    static std::vector<std::string> Names()
    {
        std::lock_guard lock(Lock());
        std::vector<std::string> names;
        for (const Call& call : Get().calls) names.push_back(call.name);
        return names;
    }
    // How many calls of that name were made.
    static int Count(const std::string& name)
    {
        const std::vector<std::string> names = Names();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
    // The bytes of every write, in order.
    static std::vector<std::vector<uint8_t>> Writes()
    {
        std::lock_guard lock(Lock());
        std::vector<std::vector<uint8_t>> writes;
        for (const Call& call : Get().calls)
            if (call.name == "write") writes.push_back(call.bytes);
        return writes;
    }
    // The sizes asked for by every read, in order.
    static std::vector<int32_t> ReadSizes()
    {
        std::lock_guard lock(Lock());
        std::vector<int32_t> sizes;
        for (const Call& call : Get().calls)
            if (call.name == "read") sizes.push_back(call.size);
        return sizes;
    }
    // The last call of that name; an empty call when there was none.
    static Call Last(const std::string& name)
    {
        std::lock_guard lock(Lock());
        const std::vector<Call>& made = Get().calls;
        const auto found = std::find_if(made.rbegin(), made.rend(), [&](const Call& call) { return call.name == name; });
        return found == made.rend() ? Call{} : *found;
    }
    // The printer object of the last call; null before any.
    static void* LastHandle()
    {
        std::lock_guard lock(Lock());
        return Get().calls.empty() ? nullptr : Get().calls.back().handle;
    }

private:
    static void Record(Call call, void* printer)
    {
        std::lock_guard lock(Lock());
        call.handle = printer;
        Get().calls.push_back(std::move(call));
    }
    static int32_t Next(std::deque<int32_t>& answers, int32_t otherwise)
    {
        if (answers.empty()) return otherwise;
        const int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    static Reply NextReply()
    {
        std::deque<Reply>& replies = Get().script.replies;
        if (replies.empty()) return {{}, Get().script.readResult};
        Reply reply = std::move(replies.front());
        replies.pop_front();
        return reply;
    }
};

inline std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
inline std::vector<uint8_t> Bytes(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }
