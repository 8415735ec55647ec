// COM<n>,BAUDRATE_<rate> and <device path>,BAUDRATE_<rate>: serial lines through libserialport,
// 8 data bits, no parity, 1 stop bit, no flow control.
#include "port_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <libserialport.h>
#include <new>

namespace zemoio {
namespace {

constexpr int32_t supported_baud_rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200,
                                            230400};
constexpr std::string_view baud_rate_prefix = "BAUDRATE_";

struct serial_port : port_base {
    using port_base::port_base;
    std::string device;      // empty for COM<n>, resolved at open
    int32_t com_number = 0;  // 1-based index into the enumeration, 0 for a device path
    int32_t baud_rate = 0;
    sp_port* line = nullptr;
};

serial_port* as_serial(port_base* port)
{
    return static_cast<serial_port*>(port);
}

void trace_serial_error(const serial_port* port, const char* step)
{
    if (!trace_enabled()) {
        return;
    }
    char* message = sp_last_error_message();
    trace("%s: %s failed: %s", port->port_string.c_str(), step,
          message != nullptr ? message : "?");
    sp_free_error_message(message);
}

// The device path of the n-th port in libserialport's enumeration, or empty.
std::string enumerated_device(int32_t number)
{
    sp_port** ports = nullptr;
    std::string device;
    if (sp_list_ports(&ports) != SP_OK) {
        return device;
    }
    for (int32_t i = 0; ports[i] != nullptr; ++i) {
        if (i + 1 == number) {
            device = sp_get_port_name(ports[i]);
            break;
        }
    }
    sp_free_port_list(ports);
    return device;
}

int32_t configure(sp_port* line, int32_t baud_rate)
{
    // A fresh configuration leaves everything unset (-1) that is not named here, so the
    // modem lines are not touched: pseudo terminals and USB adapters without them work.
    sp_port_config* config = nullptr;
    if (sp_new_config(&config) != SP_OK) {
        return ZEMO_IO_SET_ATTRIBUTES;
    }
    const bool applied = sp_set_config_baudrate(config, baud_rate) == SP_OK &&
                         sp_set_config_bits(config, 8) == SP_OK &&
                         sp_set_config_parity(config, SP_PARITY_NONE) == SP_OK &&
                         sp_set_config_stopbits(config, 1) == SP_OK &&
                         sp_set_config_flowcontrol(config, SP_FLOWCONTROL_NONE) == SP_OK &&
                         sp_set_config(line, config) == SP_OK;
    sp_free_config(config);
    return applied ? ZEMO_IO_OK : ZEMO_IO_SET_ATTRIBUTES;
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
        return ZEMO_IO_OPEN_FAILED;
    }
    sp_port* line = nullptr;
    if (sp_get_port_by_name(device.c_str(), &line) != SP_OK) {
        trace_serial_error(port, "lookup");
        return ZEMO_IO_OPEN_FAILED;
    }
    if (sp_open(line, SP_MODE_READ_WRITE) != SP_OK) {
        trace_serial_error(port, "open");
        sp_free_port(line);
        return ZEMO_IO_OPEN_FAILED;
    }
    const int32_t configured = configure(line, port->baud_rate);
    if (configured != ZEMO_IO_OK) {
        trace_serial_error(port, "configure");
        sp_close(line);
        sp_free_port(line);
        return configured;
    }
    port->line = line;
    return ZEMO_IO_OK;
}

void serial_close(port_base* base)
{
    serial_port* port = as_serial(base);
    if (port->line != nullptr) {
        sp_close(port->line);
        sp_free_port(port->line);
        port->line = nullptr;
    }
}

int32_t serial_write(port_base* base, const uint8_t* data, int32_t count, int32_t* transferred)
{
    serial_port* port = as_serial(base);
    // Allow the line time to shift the bytes out (10 bits each) on top of the stall time.
    const int64_t line_time_ms = static_cast<int64_t>(count) * 10 * 1000 / port->baud_rate;
    const int64_t timeout_ms = std::min<int64_t>(line_time_ms + base->write_timeout_ms, UINT_MAX);
    const sp_return written =
        sp_blocking_write(port->line, data, static_cast<size_t>(count),
                          static_cast<unsigned int>(std::max<int64_t>(timeout_ms, 1)));
    if (written < 0) {
        trace_serial_error(port, "write");
        return ZEMO_IO_WRITE_FAILED;
    }
    *transferred = static_cast<int32_t>(written);
    return written == count ? ZEMO_IO_OK : ZEMO_IO_WRITE_TIMEOUT;
}

int32_t serial_read(port_base* base, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                    int32_t* transferred)
{
    serial_port* port = as_serial(base);
    // libserialport takes a timeout of 0 as "wait for ever"; no wait is a non-blocking read.
    const sp_return received =
        timeout_ms > 0 ? sp_blocking_read_next(port->line, buffer, static_cast<size_t>(size),
                                               static_cast<unsigned int>(timeout_ms))
                       : sp_nonblocking_read(port->line, buffer, static_cast<size_t>(size));
    if (received < 0) {
        trace_serial_error(port, "read");
        return ZEMO_IO_READ_FAILED;
    }
    *transferred = static_cast<int32_t>(received);
    return ZEMO_IO_OK;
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

bool parse_baud_rate(std::string_view settings, int32_t* baud_rate)
{
    int64_t rate = 0;
    if (!starts_with_ignore_case(settings, baud_rate_prefix) ||
        !parse_decimal(settings.substr(baud_rate_prefix.size()), INT32_MAX, &rate)) {
        return false;
    }
    const auto* found = std::find(std::begin(supported_baud_rates),
                                  std::end(supported_baud_rates), rate);
    if (found == std::end(supported_baud_rates)) {
        return false;
    }
    *baud_rate = *found;
    return true;
}

}  // namespace

int32_t create_serial_port(std::string_view port_string, std::string_view device,
                           int32_t com_number, std::string_view settings, bool has_settings,
                           port_base** out)
{
    int32_t baud_rate = 0;
    if (!has_settings || !parse_baud_rate(settings, &baud_rate)) {
        return ZEMO_IO_INVALID_BAUDRATE;
    }
    auto* port = new (std::nothrow) serial_port(&serial_backend, port_string);
    if (port == nullptr) {
        return ZEMO_IO_ERROR;
    }
    port->device = std::string(device);
    port->com_number = com_number;
    port->baud_rate = baud_rate;
    *out = port;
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
