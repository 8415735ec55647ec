// Internal contract between the port-string front end (port.cpp) and the transports.
//
// Every port object is a port_base, whose first base is the public zemo_io_port. The five public
// entries point at generic wrappers in port.cpp that check arguments and the open state, take
// the port's lock and trace; they call the transport through its backend table, so a backend
// only ever sees a valid port, a positive count and the state it expects.
#ifndef ZEMOIO_PORT_INTERNAL_H
#define ZEMOIO_PORT_INTERNAL_H

#include "zemoio.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#define ZEMOIO_EXPORT __attribute__((visibility("default")))

namespace zemoio {

struct port_base;

// One table per transport, filled with designated initializers in the transport's file.
struct port_backend {
    const char* name;
    // Opens the device. Called on a closed port; blocks at most for the transport's connect or
    // open time. Answers 0 or a ZEMO_IO_* code; on failure nothing stays allocated.
    int32_t (*open)(port_base* port);
    // Releases the device. Called on an open port; does not block for long.
    void (*close)(port_base* port);
    // Writes all count (> 0) bytes or fails; *transferred gets what went out. Blocks while the
    // device makes progress and fails with ZEMO_IO_WRITE_TIMEOUT when it stalls.
    int32_t (*write)(port_base* port, const uint8_t* data, int32_t count, int32_t* transferred);
    // Waits up to timeout_ms for a first byte, then takes what is there without blocking, at
    // most size (> 0) bytes. Nothing arriving is a success with *transferred = 0. The read with
    // a deadline calls it again and again with the time left, so it must not return early
    // without bytes unless the transport can never answer (that read then waits out the time).
    int32_t (*read)(port_base* port, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                    int32_t* transferred);
    // Frees the transport's object. Called on a closed port.
    void (*destroy)(port_base* port);
};

struct port_base : zemo_io_port {
    port_base(const port_backend* backend, std::string_view port_string);
    port_base(const port_base&) = delete;
    port_base& operator=(const port_base&) = delete;

    const port_backend* backend;
    std::string port_string;  // as given, for the trace
    std::mutex lock;          // one operation at a time on a port
    bool is_open = false;     // guarded by lock
    std::atomic<int32_t> read_timeout_ms;
    int32_t write_timeout_ms;                    // a write that makes no progress this long fails
    int32_t open_cause = ZEMO_IO_CAUSE_UNKNOWN;  // set by a transport's failed open; guarded by lock
};

// The open cause of an errno value from open(), connect() and the like.
int32_t cause_of_errno(int error);

// Transport constructors: parse the part of the port string after the scheme and create a
// closed port in *out, or answer a ZEMO_IO_* code and leave *out null.
int32_t create_tcp_port(std::string_view port_string, std::string_view address, port_base** out);
int32_t create_serial_port(std::string_view port_string, std::string_view device,
                           int32_t com_number, std::string_view settings, bool has_settings,
                           port_base** out);
int32_t create_parallel_port(std::string_view port_string, std::string_view device,
                             port_base** out);
int32_t create_usb_port(std::string_view port_string, std::string_view selector,
                        bool has_selector, port_base** out);
int32_t create_mem_port(std::string_view port_string, std::string_view name, port_base** out);

// Trace support (port.cpp).
bool trace_enabled();
void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Up to 32 bytes as hexadecimal, for trace lines about transferred data. A fixed area, so that
// tracing never allocates.
struct hex_text {
    char text[112];
    const char* c_str() const { return text; }
};
hex_text hex_preview(const uint8_t* data, int32_t count);

// Runs a transport step; a C++ exception (an allocation that failed, a peer callback that
// threw) becomes `failure`, since nothing may unwind through the C interface.
template <typename Step>
int32_t guarded(int32_t failure, Step&& step) noexcept
{
    try {
        return step();
    } catch (...) {
        return failure;
    }
}

// Helpers for transports that talk to a file descriptor (fd_io.cpp).
// Writes all bytes, waiting with poll() when the descriptor is full; gives up with
// ZEMO_IO_WRITE_TIMEOUT after stall_timeout_ms without progress, ZEMO_IO_WRITE_FAILED on error.
// Sockets are written with MSG_NOSIGNAL so a closed peer cannot raise SIGPIPE.
int32_t fd_write_all(int fd, bool is_socket, const uint8_t* data, int32_t count,
                     int32_t stall_timeout_ms, int32_t* transferred);
// Waits up to timeout_ms for the descriptor to become readable, then reads what is there
// without blocking. End of stream with nothing read is ZEMO_IO_READ_FAILED.
int32_t fd_read_some(int fd, bool is_socket, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                     int32_t* transferred);
// Milliseconds on a steady clock, for deadlines.
int64_t now_ms();

// Case-insensitive ASCII comparisons for scheme names.
bool equals_ignore_case(std::string_view a, std::string_view b);
bool starts_with_ignore_case(std::string_view text, std::string_view prefix);
// Parses a decimal number made only of digits (no sign, no blanks) not above max.
bool parse_decimal(std::string_view text, int64_t max, int64_t* value);

}  // namespace zemoio

#endif
