// COM<n>,BAUDRATE_<rate> and <device path>,BAUDRATE_<rate>: serial lines, 8 data bits, no
// parity, 1 stop bit, no flow control. libserialport enumerates the ports (COM<n> counts in its
// order); the line itself is set up with termios, because libserialport's lookup refuses
// devices that sysfs does not describe, such as pseudo terminals.
//
// A write returns once its bytes have left the line, not when the driver has queued them: a
// UART's buffer takes a whole block at once, and the reply deadline that follows a request
// must start when the printer has all of it (a 1 KiB block needs over a second at 9600 baud).
#include "port_internal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <libserialport.h>
#include <memory>
#include <new>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zemoio {
namespace {

struct baud_rate_entry {
    int32_t rate;
    speed_t speed;
};

constexpr baud_rate_entry supported_baud_rates[] = {
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
};
constexpr std::string_view baud_rate_prefix = "BAUDRATE_";

struct serial_port : port_base {
    using port_base::port_base;
    std::string device;      // empty for COM<n>, resolved at open
    int32_t com_number = 0;  // 1-based index into the enumeration, 0 for a device path
    speed_t speed = B9600;
    int32_t rate = 9600;
    int fd = -1;
    int64_t line_free_ns = 0;  // monotonic time at which the last byte written has left the line
};

int64_t monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleep_until_ns(int64_t when)
{
    const timespec until{static_cast<time_t>(when / 1000000000), static_cast<long>(when % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

// Waits until the driver's output queue is empty; fails when it stops shrinking for
// stall_timeout_ms. Lines that keep no count (pseudo terminals) report an empty queue.
int32_t drain_output(int fd, int32_t rate, int32_t stall_timeout_ms)
{
    int last = INT_MAX;
    int64_t deadline = now_ms() + stall_timeout_ms;
    for (;;) {
        int queued = 0;
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) {
            return ZEMO_IO_OK;
        }
        if (queued < last) {
            last = queued;
            deadline = now_ms() + stall_timeout_ms;
        } else if (now_ms() >= deadline) {
            return ZEMO_IO_WRITE_TIMEOUT;
        }
        // The queue's time on the line, at most 5 ms at a time.
        const int64_t wait_ns = std::clamp<int64_t>(int64_t{queued} * 10'000'000'000 / rate, 100'000, 5'000'000);
        sleep_until_ns(monotonic_ns() + wait_ns);
    }
}

serial_port* as_serial(port_base* port)
{
    return static_cast<serial_port*>(port);
}

// The device path of the n-th port in libserialport's enumeration, or empty.
std::string enumerated_device(int32_t number)
{
    sp_port** ports = nullptr;
    std::string device;
    if (sp_list_ports(&ports) != SP_OK) {
        return device;
    }
    try {
        for (int32_t i = 0; ports[i] != nullptr; ++i) {
            if (i + 1 == number) {
                device = sp_get_port_name(ports[i]);
                break;
            }
        }
    } catch (...) {  // no memory for the name: the list is freed all the same
        device.clear();
    }
    sp_free_port_list(ports);
    return device;
}

int32_t configure(int fd, speed_t speed)
{
    termios line{};
    if (tcgetattr(fd, &line) != 0) {
        return ZEMO_IO_GET_ATTRIBUTES;
    }
    cfmakeraw(&line);  // no echo, no line editing, no translation of CR and LF
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0 ||
        tcsetattr(fd, TCSANOW, &line) != 0) {
        return ZEMO_IO_SET_ATTRIBUTES;
    }
    tcflush(fd, TCIOFLUSH);  // bytes from before the open belong to nobody
    return ZEMO_IO_OK;
}

int32_t serial_open(port_base* base)
{
    serial_port* port = as_serial(base);
    const std::string device =
        port->com_number > 0 ? enumerated_device(port->com_number) : port->device;
    if (device.empty()) {
        if (trace_enabled()) {
            trace("%s: no serial port number %d", port->port_string.c_str(), port->com_number);
        }
        port->open_cause = ZEMO_IO_CAUSE_NO_DEVICE;
        return ZEMO_IO_OPEN_FAILED;
    }
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        port->open_cause = cause_of_errno(errno);
        if (trace_enabled()) {
            trace("%s: open %s: %s", port->port_string.c_str(), device.c_str(),
                  std::strerror(errno));
        }
        return ZEMO_IO_OPEN_FAILED;
    }
    const int32_t configured = isatty(fd) ? configure(fd, port->speed) : ZEMO_IO_GET_ATTRIBUTES;
    if (configured != ZEMO_IO_OK) {
        if (trace_enabled()) {
            trace("%s: line settings of %s refused: %s", port->port_string.c_str(),
                  device.c_str(), std::strerror(errno));
        }
        close(fd);
        return configured;
    }
    port->fd = fd;
    port->line_free_ns = 0;
    return ZEMO_IO_OK;
}

void serial_close(port_base* base)
{
    serial_port* port = as_serial(base);
    if (port->fd >= 0) {
        close(port->fd);
        port->fd = -1;
    }
}

int32_t serial_write(port_base* base, const uint8_t* data, int32_t count, int32_t* transferred)
{
    serial_port* port = as_serial(base);
    const int64_t started = monotonic_ns();
    // The output queue drains at the line's rate; a write fails only when it stops draining.
    int32_t result = fd_write_all(port->fd, false, data, count, base->write_timeout_ms, transferred);
    // Ten bit times a byte (8N1): the bytes cannot have left before then, whatever the driver
    // says (a pseudo terminal keeps no count), and a real UART's queue is drained too.
    // A write that failed returns at once: a stalled line would never carry the rest.
    if (result == ZEMO_IO_OK) {
        port->line_free_ns = std::max(started, port->line_free_ns) +
                             int64_t{*transferred} * 10'000'000'000 / port->rate;
        sleep_until_ns(port->line_free_ns);
        result = drain_output(port->fd, port->rate, base->write_timeout_ms);
    }
    return result;
}

int32_t serial_read(port_base* base, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                    int32_t* transferred)
{
    return fd_read_some(as_serial(base)->fd, false, buffer, size, timeout_ms, transferred);
}

void serial_destroy(port_base* base)
{
    delete as_serial(base);
}

const port_backend serial_backend = {
    .name = "COM",
    .open = serial_open,
    .close = serial_close,
    .write = serial_write,
    .read = serial_read,
    .destroy = serial_destroy,
};

bool parse_baud_rate(std::string_view settings, speed_t* speed, int32_t* rate_out)
{
    int64_t rate = 0;
    if (!starts_with_ignore_case(settings, baud_rate_prefix) ||
        !parse_decimal(settings.substr(baud_rate_prefix.size()), INT32_MAX, &rate)) {
        return false;
    }
    for (const baud_rate_entry& entry : supported_baud_rates) {
        if (entry.rate == rate) {
            *speed = entry.speed;
            *rate_out = entry.rate;
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t create_serial_port(std::string_view port_string, std::string_view device,
                           int32_t com_number, std::string_view settings, bool has_settings,
                           port_base** out)
{
    speed_t speed = B9600;
    int32_t rate = 9600;
    if (!has_settings || !parse_baud_rate(settings, &speed, &rate)) {
        return ZEMO_IO_INVALID_BAUDRATE;
    }
    // Owned here until handed out, so a copy that throws leaks nothing.
    std::unique_ptr<serial_port> port(new (std::nothrow) serial_port(&serial_backend, port_string));
    if (port == nullptr) {
        return ZEMO_IO_ERROR;
    }
    port->device = std::string(device);
    port->com_number = com_number;
    port->speed = speed;
    port->rate = rate;
    *out = port.release();
    return ZEMO_IO_OK;
}

}  // namespace zemoio

extern "C" ZEMOIO_EXPORT int32_t zemo_io_list_serial_ports(char* buffer, int32_t size)
{
    if (buffer == nullptr || size <= 0) {
        return ZEMO_IO_INVALID_HANDLE;
    }
    buffer[0] = '\0';
    sp_port** ports = nullptr;
    if (sp_list_ports(&ports) != SP_OK) {
        return ZEMO_IO_ERROR;
    }
    int32_t count = 0;
    size_t used = 0;
    bool fits = true;
    for (; ports[count] != nullptr; ++count) {
        const char* name = sp_get_port_name(ports[count]);
        const size_t length = std::strlen(name);
        const size_t separator = count > 0 ? 1 : 0;
        if (used + separator + length + 1 > static_cast<size_t>(size)) {
            fits = false;
            break;
        }
        if (separator != 0) {
            buffer[used++] = '\n';
        }
        std::memcpy(buffer + used, name, length);
        used += length;
        buffer[used] = '\0';
    }
    sp_free_port_list(ports);
    if (!fits) {
        buffer[0] = '\0';  // a cut list would silently renumber the COM<n> names
        return ZEMO_IO_ERROR;
    }
    return count;
}
