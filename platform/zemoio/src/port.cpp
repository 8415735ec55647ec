// Port strings, port object life cycle, the generic operations and the trace.
#include "port_internal.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <new>
#include <poll.h>
#include <unordered_set>

namespace zemoio {
namespace {

// Turns port strings such as "COM3" or "LPT1" into port objects and carries the calls made on them
// to the transport behind each one. zemo_io_port_creator parses the string, lets a transport build
// a closed port and enters it in live_ports, which later calls consult before they trust a raw
// pointer. Opening, closing and transfers run under the port's own lock, check is_open, and reach
// the backend table through guarded, so exceptions become result codes. A failed open leaves its
// cause in open_causes under the port string, so it can be asked for even after the port is
// destroyed.
constexpr int32_t default_read_timeout_ms = 100;
constexpr int32_t default_write_timeout_ms = 5000;
// Ten minutes, the shared upper limit for timeouts from the environment, zemo_io_set_read_timeout
// and zemo_io_read_until. It keeps every accepted value within int32_t, which the narrowing casts
// below rely on.
constexpr int64_t max_timeout_ms = 600000;

// Every port handed out and not yet destroyed, so destroy and set_read_timeout can refuse a
// pointer that is not (or no longer) a port instead of freeing it twice.
std::mutex live_ports_lock;
// Holds the zemo_io_port address of each port as an opaque key. A lookup compares addresses only,
// so a stale pointer can be tested without being dereferenced.
std::unordered_set<const void*> live_ports;

// Falls back when the variable is unset, empty, not purely digits or above max_timeout_ms: "250"
// gives 250, while "-5", "1s" and "600001" give the fallback. "0" is accepted and means no
// waiting.
int32_t timeout_from_environment(const char* variable, int32_t fallback)
{
    const char* text = std::getenv(variable);
    int64_t value = 0;
    if (text == nullptr || !parse_decimal(text, max_timeout_ms, &value)) {
        return fallback;
    }
    return static_cast<int32_t>(value);
}

// --- trace -------------------------------------------------------------------------------

struct trace_state {
    std::recursive_mutex lock;  // recursive: a sink may trace or change the sink itself
    zemo_io_trace_callback callback = nullptr;
    void* context = nullptr;
    // Atomic so that trace_enabled can test it without the lock; callback and context are touched
    // only with the lock held.
    std::atomic<bool> enabled{false};
};

trace_state& tracer()
{
    // The initializer runs once, on first use, so ZEMOIO_TRACE is read a single time and later
    // changes to the environment have no effect. Unset, empty or "0" leaves tracing off;
    // zemo_io_set_trace can override it afterwards.
    static trace_state* state = [] {
        auto* created = new trace_state;  // never freed: ports may trace during exit
        const char* variable = std::getenv("ZEMOIO_TRACE");
        created->enabled = variable != nullptr && variable[0] != '\0' &&
                           std::strcmp(variable, "0") != 0;
        return created;
    }();
    return *state;
}

// --- generic operations --------------------------------------------------------------------

port_base* as_port(zemo_io_port* port)
{
    return static_cast<port_base*>(port);
}

// The cause of the last failed open per port string, for zemo_io_open_cause.
std::mutex open_causes_lock;
// Keyed by the port string, so two ports created from the same text share one entry and the later
// open decides it. std::less<> allows a lookup by string_view without building a std::string.
std::map<std::string, int32_t, std::less<>> open_causes;

// Called with the port's lock held and then takes open_causes_lock; nothing takes the two in the
// opposite order, and that must stay so to avoid a deadlock.
void record_open(const std::string& port_string, int32_t result, int32_t cause)
{
    try {
        std::lock_guard guard(open_causes_lock);
        // A failure of unknown cause also erases the entry, otherwise the cause of an earlier,
        // different failure would be reported for this one.
        if (result == ZEMO_IO_OK || cause == ZEMO_IO_CAUSE_UNKNOWN) {
            open_causes.erase(port_string);
        } else {
            open_causes[port_string] = cause;
        }
    } catch (...) {  // an allocation that failed costs only the words of a later message
    }
}

int32_t op_open(zemo_io_port* handle)
{
    if (handle == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    port_base* port = as_port(handle);
    std::lock_guard guard(port->lock);
    // Stands when the port is already open: the backend is not called, and the recorded cause
    // stays as it was.
    int32_t result = ZEMO_IO_ALREADY_OPEN;
    if (!port->is_open) {
        // Cleared before each attempt, because a transport sets it only when it knows a cause and
        // an old value would otherwise be recorded again.
        port->open_cause = ZEMO_IO_CAUSE_UNKNOWN;
        result = guarded(ZEMO_IO_OPEN_FAILED, [&] { return port->backend->open(port); });
        port->is_open = result == ZEMO_IO_OK;
        record_open(port->port_string, result, port->open_cause);
    }
    if (trace_enabled()) {
        trace("%s open -> %d", port->port_string.c_str(), result);
    }
    return result;
}

int32_t op_close(zemo_io_port* handle)
{
    if (handle == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    port_base* port = as_port(handle);
    std::lock_guard guard(port->lock);
    int32_t result = ZEMO_IO_NOT_OPEN;
    if (port->is_open) {
        // The backend's close returns nothing, so the step answers ZEMO_IO_OK merely to fit
        // guarded, and the result is dropped. The port counts as closed even if the step throws,
        // so a second close answers ZEMO_IO_NOT_OPEN.
        guarded(ZEMO_IO_OK, [&] {
            port->backend->close(port);
            return ZEMO_IO_OK;
        });
        port->is_open = false;
        result = ZEMO_IO_OK;
    }
    if (trace_enabled()) {
        trace("%s close -> %d", port->port_string.c_str(), result);
    }
    return result;
}

int32_t op_write(zemo_io_port* handle, const void* data, int32_t, int32_t count,
                 int32_t* transferred)
{
    // Zeroed before the argument checks, so a caller that passed a valid pointer reads 0 after any
    // early refusal.
    if (transferred != nullptr) {
        *transferred = 0;
    }
    if (handle == nullptr || transferred == nullptr || count < 0 ||
        (data == nullptr && count > 0)) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    port_base* port = as_port(handle);
    std::lock_guard guard(port->lock);
    int32_t result = ZEMO_IO_NOT_OPEN;
    if (port->is_open) {
        // Backends are promised a count above 0, so an empty write ends here: success on an open
        // port, ZEMO_IO_NOT_OPEN on a closed one.
        result = count == 0 ? ZEMO_IO_OK : guarded(ZEMO_IO_WRITE_FAILED, [&] {
            return port->backend->write(port, static_cast<const uint8_t*>(data), count, transferred);
        });
    }
    if (trace_enabled()) {
        // The preview covers the bytes that went out, not those asked for, so a write that stalled
        // partway shows how far it came.
        trace("%s write %d -> %d, %d written%s", port->port_string.c_str(), count, result,
              *transferred, hex_preview(static_cast<const uint8_t*>(data), *transferred).c_str());
    }
    return result;
}

// Common body of op_read and op_read_eof, which differ only in the word that `what` puts into the
// trace line.
int32_t read_with(const char* what, zemo_io_port* handle, void* buffer, int32_t size,
                  int32_t* transferred)
{
    if (transferred != nullptr) {
        *transferred = 0;
    }
    if (handle == nullptr || transferred == nullptr || size < 0 ||
        (buffer == nullptr && size > 0)) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    port_base* port = as_port(handle);
    std::lock_guard guard(port->lock);
    int32_t result = ZEMO_IO_NOT_OPEN;
    if (port->is_open) {
        // The timeout is loaded at the start of each read, since zemo_io_set_read_timeout stores
        // it without taking the port's lock. A change therefore reaches the next read, not one
        // already waiting.
        result = size == 0 ? ZEMO_IO_OK : guarded(ZEMO_IO_READ_FAILED, [&] {
            return port->backend->read(port, static_cast<uint8_t*>(buffer), size,
                                       port->read_timeout_ms.load(), transferred);
        });
    }
    if (trace_enabled()) {
        trace("%s %s %d -> %d, %d read%s", port->port_string.c_str(), what, size, result,
              *transferred, hex_preview(static_cast<uint8_t*>(buffer), *transferred).c_str());
    }
    return result;
}

int32_t op_read(zemo_io_port* handle, void* buffer, int32_t, int32_t size, int32_t* transferred)
{
    return read_with("read", handle, buffer, size, transferred);
}

int32_t op_read_eof(zemo_io_port* handle, void* buffer, int32_t, int32_t size,
                    int32_t* transferred)
{
    return read_with("read_eof", handle, buffer, size, transferred);
}

// Microseconds on the monotonic clock: a deadline kept in whole milliseconds could end a wait
// up to a millisecond early.
int64_t now_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Whole milliseconds until the deadline, rounded up, 0 once it has passed.
int32_t ms_until(int64_t deadline_us)
{
    const int64_t left = deadline_us - now_us();
    // Rounding up keeps a wait from ending early or spinning on 0 while time is left: 1500
    // microseconds give 2 ms, and 1 microsecond gives 1 ms.
    return left > 0 ? static_cast<int32_t>((left + 999) / 1000) : 0;
}

// Reads into buffer until size bytes or the end byte have come or the deadline has passed.
// Each transport read waits at most the time left for its first byte, so a quick answer ends
// the wait at once.
int32_t collect_until(port_base* port, uint8_t* buffer, int32_t size, int64_t deadline_us,
                      int32_t end_byte, int32_t* got)
{
    for (;;) {
        const int32_t remaining = ms_until(deadline_us);
        int32_t count = 0;
        // The transport is asked at least once even when the deadline has already passed, so a
        // wait of 0 still collects bytes that are ready.
        const int32_t result = port->backend->read(port, buffer + *got, size - *got, remaining, &count);
        // Whatever count the transport reports, *got stays between 0 and size, which keeps the
        // next buffer offset and the length passed to memchr valid.
        count = std::clamp(count, 0, size - *got);
        const uint8_t* fresh = buffer + *got;
        *got += count;
        // remaining was taken before the read, so 0 means this was the final try without waiting.
        // Running out of time is a success with fewer bytes, possibly none.
        if (result != ZEMO_IO_OK || *got == size || remaining == 0) {
            return result;
        }
        // Only the bytes just read are searched, as earlier ones were checked in their own round.
        // Bytes that arrived behind the end byte in the same read stay in the buffer and are
        // counted, so the end byte need not be the last one.
        if (end_byte >= 0 && std::memchr(fresh, end_byte, static_cast<size_t>(count)) != nullptr) {
            return ZEMO_IO_OK;
        }
        if (count == 0 && ms_until(deadline_us) > 0) {
            // Nothing, and before the time given: a transport without a way back (a parallel
            // port, a USB printer without an IN endpoint). The deadline is kept all the same,
            // since the pause it replaces also gave the printer that time before the next write.
            poll(nullptr, 0, ms_until(deadline_us));
        }
    }
}

// --- port string -----------------------------------------------------------------------------

// Splits "COM3" or "LPT1" into its number; false when the head is not that scheme.
bool numbered_scheme(std::string_view head, std::string_view scheme, int64_t* number)
{
    // The size test demands at least one character after the scheme. "COM3" gives 3, while "COM",
    // "COM0", "COM1000" and "COM3x" are refused.
    return head.size() > scheme.size() && starts_with_ignore_case(head, scheme) &&
           parse_decimal(head.substr(scheme.size()), 999, number) && *number >= 1;
}

// Looser than numbered_scheme: it claims any head that begins with the scheme, so "COM" or "COMx"
// is rejected inside that scheme's branch.
bool is_numbered_scheme_head(std::string_view head, std::string_view scheme)
{
    return head.size() >= scheme.size() && starts_with_ignore_case(head, scheme);
}

int32_t create_from_string(std::string_view text, port_base** out)
{
    if (text.empty()) {
        return ZEMO_IO_INVALID_SETTING;
    }
    // Only the first comma splits, so the rest may hold more of them. "COM3," still counts as
    // having a rest, though an empty one, and has_rest is what tells the transports the two cases
    // apart.
    const size_t comma = text.find(',');
    const bool has_rest = comma != std::string_view::npos;
    const std::string_view head = text.substr(0, comma);
    const std::string_view rest = has_rest ? text.substr(comma + 1) : std::string_view();

    if (equals_ignore_case(head, "NET")) {
        return has_rest ? create_tcp_port(text, rest, out) : ZEMO_IO_INVALID_SETTING;
    }
    if (equals_ignore_case(head, "USB")) {
        return create_usb_port(text, rest, has_rest, out);
    }
    if (equals_ignore_case(head, "MEM")) {
        return has_rest ? create_mem_port(text, rest, out) : ZEMO_IO_INVALID_SETTING;
    }
    int64_t number = 0;
    if (is_numbered_scheme_head(head, "COM")) {
        if (!numbered_scheme(head, "COM", &number)) {
            return ZEMO_IO_INVALID_SETTING;
        }
        return create_serial_port(text, {}, static_cast<int32_t>(number), rest, has_rest, out);
    }
    if (is_numbered_scheme_head(head, "LPT")) {
        if (!numbered_scheme(head, "LPT", &number) || has_rest) {
            return ZEMO_IO_INVALID_SETTING;
        }
        // Device numbers start at 0, so LPT1 becomes /dev/lp0. The temporary string lives until
        // the call returns, and the transport copies the path into its port.
        return create_parallel_port(text, "/dev/lp" + std::to_string(number - 1), out);
    }
    // A lone "/" is not taken as a device path and falls through to ZEMO_IO_INVALID_SETTING.
    if (head.size() > 1 && head.front() == '/') {
        // A device path: serial when it carries line settings, else a write-only printer port.
        if (has_rest) {
            return create_serial_port(text, head, 0, rest, true, out);
        }
        return create_parallel_port(text, head, out);
    }
    return ZEMO_IO_INVALID_SETTING;
}

}  // namespace

// Every transport gets the same five entry points; what differs is backend_table, which is kept as
// a pointer and must outlive the port. The text is copied. Both timeouts are read from the
// environment here, so a changed variable affects only ports created later.
port_base::port_base(const port_backend* backend_table, std::string_view text)
    : zemo_io_port{op_open, op_close, op_write, op_read, op_read_eof},
      backend(backend_table),
      port_string(text),
      read_timeout_ms(timeout_from_environment("ZEMOIO_READ_TIMEOUT_MS", default_read_timeout_ms)),
      write_timeout_ms(timeout_from_environment("ZEMOIO_WRITE_TIMEOUT_MS",
                                                default_write_timeout_ms))
{
}

// Groups errno values that mean the same to a user. An unlisted value gives ZEMO_IO_CAUSE_UNKNOWN,
// which record_open treats as nothing to remember.
int32_t cause_of_errno(int error)
{
    switch (error) {
        case ECONNREFUSED:
            return ZEMO_IO_CAUSE_REFUSED;
        case ETIMEDOUT:
            return ZEMO_IO_CAUSE_TIMED_OUT;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return ZEMO_IO_CAUSE_NO_DEVICE;
        case EACCES:
        case EPERM:
            return ZEMO_IO_CAUSE_PERMISSION;
        case EBUSY:
            return ZEMO_IO_CAUSE_BUSY;
        case EHOSTUNREACH:
        case ENETUNREACH:
        case ENETDOWN:
            return ZEMO_IO_CAUSE_NETWORK;
        default:
            return ZEMO_IO_CAUSE_UNKNOWN;
    }
}

bool trace_enabled()
{
    return tracer().enabled.load(std::memory_order_relaxed);
}

// Callers test trace_enabled first to spare the work of building arguments. A message longer than
// 1023 characters is cut, and the line is terminated in any case.
void trace(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);

    trace_state& state = tracer();
    std::lock_guard guard(state.lock);
    // Checked again under the lock, because tracing may have been switched off after the caller's
    // test.
    if (!state.enabled) {
        return;
    }
    // The sink runs with the trace lock held, so another thread's zemo_io_set_trace cannot return
    // while the old context is in use. Port operations also trace while holding their port's
    // non-recursive lock, so a sink must not open, close, read or write that same port.
    if (state.callback != nullptr) {
        state.callback(line, state.context);
    } else {
        std::fprintf(stderr, "zemoio: %s\n", line);
    }
}

// Two bytes 1b 40 give ": 1b 40", and no data gives an empty string. The longest result is 1 + 32
// * 3 + 4 = 101 characters plus the terminator, which fits the 112 of hex_text; raising `shown`
// means enlarging that area too.
hex_text hex_preview(const uint8_t* data, int32_t count)
{
    hex_text out{};
    if (data == nullptr || count <= 0) {
        return out;
    }
    constexpr int32_t shown = 32;
    size_t used = 0;
    out.text[used++] = ':';
    for (int32_t i = 0; i < count && i < shown; ++i) {
        used += std::snprintf(out.text + used, sizeof out.text - used, " %02x", data[i]);
    }
    if (count > shown) {
        std::snprintf(out.text + used, sizeof out.text - used, " ...");
    }
    return out;
}

int64_t now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool equals_ignore_case(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && starts_with_ignore_case(a, b);
}

bool starts_with_ignore_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which a plain char can hold
        // for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

bool parse_decimal(std::string_view text, int64_t max, int64_t* value)
{
    if (text.empty()) {
        return false;
    }
    int64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + (c - '0');
        // Testing after each digit stops the number from growing past max, so a long digit string
        // cannot overflow as long as max * 10 + 9 fits int64_t. With max 999, "1000" fails at its
        // fourth digit. *value is left untouched on failure.
        if (result > max) {
            return false;
        }
    }
    *value = result;
    return true;
}

}  // namespace zemoio

using namespace zemoio;

extern "C" ZEMOIO_EXPORT int32_t zemo_io_port_creator(void** port, const char* port_string)
{
    if (port == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    *port = nullptr;
    if (port_string == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    // Looks at no more than one character past the limit, enough to tell a string that is too long
    // from one that just fits without scanning all of it.
    const size_t length = strnlen(port_string, ZEMO_IO_MAX_PORT_STRING + 1);
    int32_t result = ZEMO_IO_NAME_TOO_LONG;
    port_base* created = nullptr;
    if (length <= ZEMO_IO_MAX_PORT_STRING) {
        try {
            result = create_from_string(std::string_view(port_string, length), &created);
        } catch (...) {  // allocation failure while parsing; nothing escapes the C interface
            result = ZEMO_IO_ERROR;
        }
    }
    if (result == ZEMO_IO_OK && created != nullptr) {
        // Converted to zemo_io_port* before it becomes a void*, because the other entry points
        // cast the void* back to exactly that type, and the key in live_ports must be the same
        // address.
        zemo_io_port* handle = created;
        try {
            std::lock_guard guard(live_ports_lock);
            live_ports.insert(handle);
            *port = handle;
        } catch (...) {
            // The set could not grow, so the port was never handed out. It is still closed, as
            // destroy requires, and is freed here.
            created->backend->destroy(created);
            result = ZEMO_IO_ERROR;
        }
    } else if (result == ZEMO_IO_OK) {
        result = ZEMO_IO_ERROR;
    }
    if (trace_enabled()) {
        // The precision limits both the output and the reading to 80 characters.
        trace("create \"%.*s\" -> %d", static_cast<int>(length < 80 ? length : 80), port_string,
              result);
    }
    return result;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_open_cause(const char* port_string)
{
    if (port_string == nullptr) {
        return ZEMO_IO_CAUSE_UNKNOWN;
    }
    std::lock_guard guard(open_causes_lock);
    // A string that was never opened, or whose last open succeeded, has no entry and answers
    // ZEMO_IO_CAUSE_UNKNOWN.
    const auto found = open_causes.find(std::string_view(port_string));
    return found == open_causes.end() ? ZEMO_IO_CAUSE_UNKNOWN : found->second;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_port_destroy(void* port)
{
    if (port == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    {
        std::lock_guard guard(live_ports_lock);
        // Looking up and removing are one step under the lock, so of two calls with the same
        // pointer only one goes on to free the port.
        if (live_ports.erase(port) == 0) {
            return ZEMO_IO_INVALID_HANDLE;
        }
    }
    auto* handle = static_cast<zemo_io_port*>(port);
    port_base* base = as_port(handle);
    if (trace_enabled()) {
        trace("%s destroy", base->port_string.c_str());
    }
    {
        // This inner scope must end before the backend's destroy, since the mutex is part of the
        // object being freed.
        std::lock_guard guard(base->lock);  // waits for an operation under way elsewhere
        if (base->is_open) {
            guarded(ZEMO_IO_OK, [&] {
                base->backend->close(base);
                return ZEMO_IO_OK;
            });
            base->is_open = false;
        }
    }
    // Freed through the table because only the transport knows the full type of its object.
    base->backend->destroy(base);
    return ZEMO_IO_OK;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_set_read_timeout(void* port, int32_t milliseconds)
{
    if (port == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    if (milliseconds < 0 || milliseconds > max_timeout_ms) {
        return ZEMO_IO_INVALID_SETTING;
    }
    std::lock_guard guard(live_ports_lock);  // keeps the port alive while it is changed
    if (live_ports.count(port) == 0) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    // The port's own lock is not taken, so this does not wait for a read under way. 0 is allowed
    // and makes reads take only what is already there.
    as_port(static_cast<zemo_io_port*>(port))->read_timeout_ms.store(milliseconds);
    return ZEMO_IO_OK;
}

extern "C" ZEMOIO_EXPORT void zemo_io_set_trace(zemo_io_trace_callback callback, void* context,
                                                int enabled)
{
    trace_state& state = tracer();
    std::lock_guard guard(state.lock);
    // Replaces the sink as a whole: enabling with a null callback sends the lines to stderr.
    state.callback = callback;
    state.context = context;
    state.enabled = enabled != 0;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_read_until(void* port, void* buffer, int32_t size,
                                                    int32_t wait_ms, int32_t end_byte,
                                                    int32_t* transferred)
{
    if (transferred != nullptr) {
        *transferred = 0;
    }
    if (port == nullptr || transferred == nullptr || size < 0 ||
        (buffer == nullptr && size > 0)) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    // An end_byte of -1 means none; 0 to 255 names the byte that ends the read.
    if (wait_ms < 0 || wait_ms > max_timeout_ms || end_byte < -1 || end_byte > 255) {
        return ZEMO_IO_INVALID_SETTING;
    }
    {
        std::lock_guard guard(live_ports_lock);
        if (live_ports.count(port) == 0) {
            return ZEMO_IO_INVALID_HANDLE;
        }
    }
    port_base* base = as_port(static_cast<zemo_io_port*>(port));
    auto* bytes = static_cast<uint8_t*>(buffer);
    std::lock_guard guard(base->lock);
    const int64_t deadline = now_us() + int64_t{wait_ms} * 1000;  // taken once the port is ours
    int32_t result = ZEMO_IO_NOT_OPEN;
    // Kept outside the guarded step, so if a later transport read throws, the bytes collected
    // before it are still reported along with ZEMO_IO_READ_FAILED.
    int32_t got = 0;
    if (base->is_open) {
        result = size == 0 ? ZEMO_IO_OK : guarded(ZEMO_IO_READ_FAILED, [&] {
            return collect_until(base, bytes, size, deadline, end_byte, &got);
        });
    }
    *transferred = got;
    if (trace_enabled()) {
        trace("%s read_until %d within %d ms, end %d -> %d, %d read%s", base->port_string.c_str(),
              size, wait_ms, end_byte, result, got, hex_preview(bytes, got).c_str());
    }
    return result;
}

extern "C" ZEMOIO_EXPORT int32_t zemo_io_discard_input(void* port, int32_t* discarded)
{
    if (discarded != nullptr) {
        *discarded = 0;
    }
    if (port == nullptr) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    {
        std::lock_guard guard(live_ports_lock);
        if (live_ports.count(port) == 0) {
            return ZEMO_IO_INVALID_HANDLE;
        }
    }
    port_base* base = as_port(static_cast<zemo_io_port*>(port));
    std::lock_guard guard(base->lock);
    if (!base->is_open) {
        return ZEMO_IO_NOT_OPEN;
    }
    // Caps the loop at about 1 MiB, 256 full reads of 4096 bytes, so a device that keeps sending
    // cannot hold the port for ever. Reaching the cap is a success even if more input is waiting.
    constexpr int32_t most = 1 << 20;
    uint8_t area[4096];
    int32_t total = 0;
    int32_t result = ZEMO_IO_OK;
    while (total < most) {
        int32_t count = 0;
        result = guarded(ZEMO_IO_READ_FAILED, [&] {
            // A timeout of 0 takes only what has already arrived, and the first empty read ends
            // the loop.
            return base->backend->read(base, area, static_cast<int32_t>(sizeof area), 0, &count);
        });
        count = std::clamp(count, 0, static_cast<int32_t>(sizeof area));
        total += count;
        if (result != ZEMO_IO_OK || count == 0) {
            break;
        }
    }
    if (discarded != nullptr) {
        *discarded = total;
    }
    // Discards that found nothing and did not fail stay out of the trace.
    if (trace_enabled() && (total > 0 || result != ZEMO_IO_OK)) {
        trace("%s discard -> %d, %d dropped", base->port_string.c_str(), result, total);
    }
    return result;
}
