// MEM,<name>: in-process peers. A peer registers under a name; ports opened on that name hand
// their writes to the peer and read the bytes it pushes.
#include "port_internal.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <new>

namespace zemoio {
namespace {

// One per registered name. Ports hold a shared reference, so unregistering while ports are
// open leaves them a channel that answers failures instead of a dangling peer.
struct channel {
    // Held while a peer callback runs and while the peer is replaced or removed, so a peer's
    // context is never used after unregister returns. Recursive: a callback may push, drop,
    // or even unregister its own name.
    std::recursive_mutex callback_lock;
    zemo_io_mem_peer peer{};
    bool registered = true;  // guarded by callback_lock and queue_lock (both held to change)

    std::mutex queue_lock;
    std::condition_variable arrived;
    std::deque<uint8_t> queue;
    bool dropped = false;
    bool gone = false;  // copy of !registered readable under queue_lock
};

std::mutex registry_lock;
std::map<std::string, std::shared_ptr<channel>, std::less<>>& registry()
{
    static auto* names = new std::map<std::string, std::shared_ptr<channel>, std::less<>>;
    return *names;
}

std::shared_ptr<channel> find_channel(std::string_view name)
{
    std::lock_guard guard(registry_lock);
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second;
}

struct mem_port : port_base {
    using port_base::port_base;
    std::string name;
    std::shared_ptr<channel> peer;  // set while open
};

mem_port* as_mem(port_base* port)
{
    return static_cast<mem_port*>(port);
}

int32_t mem_open(port_base* base)
{
    mem_port* port = as_mem(base);
    std::shared_ptr<channel> found = find_channel(port->name);
    if (found == nullptr) {
        port->open_cause = ZEMO_IO_CAUSE_NO_DEVICE;
        return ZEMO_IO_OPEN_FAILED;
    }
    {
        // A new connection: what was left from an earlier one, and a drop, are forgotten.
        std::lock_guard guard(found->queue_lock);
        found->queue.clear();
        found->dropped = false;
    }
    std::lock_guard guard(found->callback_lock);
    if (!found->registered) {
        port->open_cause = ZEMO_IO_CAUSE_NO_DEVICE;
        return ZEMO_IO_OPEN_FAILED;
    }
    port->peer = found;
    if (found->peer.opened != nullptr) {
        found->peer.opened(found->peer.context);
    }
    return ZEMO_IO_OK;
}

void mem_close(port_base* base)
{
    mem_port* port = as_mem(base);
    std::shared_ptr<channel> peer = std::move(port->peer);
    port->peer.reset();
    if (peer == nullptr) {
        return;
    }
    std::lock_guard guard(peer->callback_lock);
    if (peer->registered && peer->peer.closed != nullptr) {
        peer->peer.closed(peer->peer.context);
    }
}

int32_t mem_write(port_base* base, const uint8_t* data, int32_t count, int32_t* transferred)
{
    mem_port* port = as_mem(base);
    std::lock_guard guard(port->peer->callback_lock);
    if (!port->peer->registered) {
        return ZEMO_IO_WRITE_FAILED;
    }
    port->peer->peer.received(port->peer->peer.context, data, count);
    *transferred = count;
    return ZEMO_IO_OK;
}

int32_t mem_read(port_base* base, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                 int32_t* transferred)
{
    channel& peer = *as_mem(base)->peer;
    std::unique_lock guard(peer.queue_lock);
    peer.arrived.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                          [&] { return !peer.queue.empty() || peer.dropped || peer.gone; });
    if (peer.queue.empty() && (peer.dropped || peer.gone)) {
        return ZEMO_IO_READ_FAILED;
    }
    int32_t taken = 0;
    while (taken < size && !peer.queue.empty()) {
        buffer[taken++] = peer.queue.front();
        peer.queue.pop_front();
    }
    *transferred = taken;
    return ZEMO_IO_OK;
}

void mem_destroy(port_base* base)
{
    delete as_mem(base);
}

const port_backend mem_backend = {
    .name = "MEM",
    .open = mem_open,
    .close = mem_close,
    .write = mem_write,
    .read = mem_read,
    .destroy = mem_destroy,
};

bool valid_name(const char* name)
{
    return name[0] != '\0' && strnlen(name, ZEMO_IO_MAX_PORT_STRING) < ZEMO_IO_MAX_PORT_STRING;
}

}  // namespace

int32_t create_mem_port(std::string_view port_string, std::string_view name, port_base** out)
{
    if (name.empty()) {
        return ZEMO_IO_INVALID_SETTING;
    }
    // Owned here until handed out, so a copy that throws leaks nothing.
    std::unique_ptr<mem_port> port(new (std::nothrow) mem_port(&mem_backend, port_string));
    if (port == nullptr) {
        return ZEMO_IO_ERROR;
    }
    port->name = std::string(name);
    *out = port.release();
    return ZEMO_IO_OK;
}

}  // namespace zemoio

using namespace zemoio;

extern "C" ZEMOIO_EXPORT int32_t zemo_io_mem_register(const char* name,
                                                      const zemo_io_mem_peer* peer)
{
    if (name == nullptr || peer == nullptr || peer->received == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    if (!valid_name(name)) {
        return ZEMO_IO_INVALID_SETTING;
    }
    std::shared_ptr<channel> existing;
    try {
        std::lock_guard guard(registry_lock);
        std::shared_ptr<channel>& slot = registry()[name];
        if (slot == nullptr) {
            slot = std::make_shared<channel>();
            slot->peer = *peer;
            return ZEMO_IO_OK;
        }
        existing = slot;
    } catch (...) {
        return ZEMO_IO_ERROR;
    }
    // Replacing keeps the channel: ports open on the name go on with the new peer.
    std::lock_guard guard(existing->callback_lock);
    existing->peer = *peer;
    return ZEMO_IO_OK;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_mem_unregister(const char* name)
{
    if (name == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    std::shared_ptr<channel> removed;
    {
        std::lock_guard guard(registry_lock);
        auto found = registry().find(std::string_view(name));
        if (found == registry().end() || found->second == nullptr) {
            return ZEMO_IO_INVALID_SETTING;
        }
        removed = std::move(found->second);
        registry().erase(found);
    }
    // Waits for a callback under way on another thread; after this the peer is never called.
    std::lock_guard callbacks(removed->callback_lock);
    std::lock_guard queue(removed->queue_lock);
    removed->registered = false;
    removed->gone = true;
    removed->arrived.notify_all();
    return ZEMO_IO_OK;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_mem_push(const char* name, const void* data,
                                                  int32_t count)
{
    if (name == nullptr || count < 0 || (data == nullptr && count > 0)) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    std::shared_ptr<channel> found = find_channel(name);
    if (found == nullptr) {
        return ZEMO_IO_INVALID_SETTING;
    }
    try {
        const auto* bytes = static_cast<const uint8_t*>(data);
        std::lock_guard guard(found->queue_lock);
        found->queue.insert(found->queue.end(), bytes, bytes + count);
    } catch (...) {
        return ZEMO_IO_ERROR;
    }
    found->arrived.notify_all();
    return ZEMO_IO_OK;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_mem_drop(const char* name)
{
    if (name == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    std::shared_ptr<channel> found = find_channel(name);
    if (found == nullptr) {
        return ZEMO_IO_INVALID_SETTING;
    }
    {
        std::lock_guard guard(found->queue_lock);
        found->dropped = true;
        found->queue.clear();  // a dropped connection loses what was in flight
    }
    found->arrived.notify_all();
    return ZEMO_IO_OK;
}
