// LPT<n> (/dev/lp<n-1>) and plain device paths: write-only printer ports. Parallel printers
// give no answers through the lp driver, so reads answer 0 bytes at once.
#include "port_internal.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <unistd.h>

namespace zemoio {
namespace {

struct parallel_port : port_base {
    using port_base::port_base;
    std::string device;
    int fd = -1;
};

parallel_port* as_parallel(port_base* port)
{
    return static_cast<parallel_port*>(port);
}

int32_t parallel_open(port_base* base)
{
    parallel_port* port = as_parallel(base);
    // Non-blocking: an open must not hang on an off-line printer or a FIFO without a reader.
    const int fd = open(port->device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        port->open_cause = cause_of_errno(errno);
        if (trace_enabled()) {
            trace("%s: open %s: errno %d", port->port_string.c_str(), port->device.c_str(), errno);
        }
        return ZEMO_IO_OPEN_FAILED;
    }
    port->fd = fd;
    return ZEMO_IO_OK;
}

void parallel_close(port_base* base)
{
    parallel_port* port = as_parallel(base);
    if (port->fd >= 0) {
        close(port->fd);
        port->fd = -1;
    }
}

int32_t parallel_write(port_base* base, const uint8_t* data, int32_t count, int32_t* transferred)
{
    return fd_write_all(as_parallel(base)->fd, false, data, count, base->write_timeout_ms,
                        transferred);
}

int32_t parallel_read(port_base*, uint8_t*, int32_t, int32_t, int32_t* transferred)
{
    *transferred = 0;
    return ZEMO_IO_OK;
}

void parallel_destroy(port_base* base)
{
    delete as_parallel(base);
}

const port_backend parallel_backend = {
    .name = "LPT",
    .open = parallel_open,
    .close = parallel_close,
    .write = parallel_write,
    .read = parallel_read,
    .destroy = parallel_destroy,
};

}  // namespace

int32_t create_parallel_port(std::string_view port_string, std::string_view device,
                             port_base** out)
{
    if (device.empty()) {
        return ZEMO_IO_INVALID_SETTING;
    }
    // Owned here until handed out, so a copy that throws leaks nothing.
    std::unique_ptr<parallel_port> port(new (std::nothrow) parallel_port(&parallel_backend, port_string));
    if (port == nullptr) {
        return ZEMO_IO_ERROR;
    }
    port->device = std::string(device);
    *out = port.release();
    return ZEMO_IO_OK;
}

}  // namespace zemoio
