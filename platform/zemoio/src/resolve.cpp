// Host name lookup on a thread of its own, abandoned at the deadline.
#include "resolve.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zemoio {
namespace {

// Shared by the waiting caller and the lookup thread; whichever finishes last frees it.
struct pending_lookup {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    int error = EAI_SYSTEM;
    addrinfo* result = nullptr;

    std::string host;
    std::string service;
    addrinfo hints{};
    lookup_function lookup = nullptr;
};

void run_lookup(const std::shared_ptr<pending_lookup>& pending)
{
    addrinfo* result = nullptr;
    const int error = pending->lookup(pending->host.c_str(), pending->service.c_str(),
                                      &pending->hints, &result);
    std::lock_guard guard(pending->lock);
    if (pending->abandoned) {
        // Nobody waits any more: the late answer is ours to free.
        if (error == 0 && result != nullptr) {
            freeaddrinfo(result);
        }
        return;
    }
    pending->error = error;
    pending->result = error == 0 ? result : nullptr;
    pending->done = true;
    pending->finished.notify_all();
}

}  // namespace

int lookup_within(const char* host, const char* service, const addrinfo& hints, int64_t timeout_ms,
                  addrinfo** result, lookup_function lookup)
{
    *result = nullptr;
    // An address needs no resolver and never blocks.
    addrinfo numeric = hints;
    numeric.ai_flags |= AI_NUMERICHOST;
    if (::getaddrinfo(host, service, &numeric, result) == 0) {
        return 0;
    }
    *result = nullptr;
    if (timeout_ms <= 0) {
        return lookup_timed_out;
    }
    std::shared_ptr<pending_lookup> pending;
    try {
        pending = std::make_shared<pending_lookup>();
        pending->host = host;
        pending->service = service;
        pending->hints = hints;
        pending->hints.ai_next = nullptr;
        pending->lookup = lookup;
        std::thread(run_lookup, pending).detach();
    } catch (...) {  // no memory or no thread: the lookup cannot start
        return EAI_MEMORY;
    }
    std::unique_lock guard(pending->lock);
    if (!pending->finished.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                    [&] { return pending->done; })) {
        pending->abandoned = true;
        return lookup_timed_out;
    }
    *result = pending->result;
    return pending->error;
}

}  // namespace zemoio
