// NET,<host>[:<port>]: a TCP connection to a network printer (raw port 9100 by default).
#include "port_internal.h"
#include "resolve.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <memory>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zemoio {
namespace {

// Shared by one open's name lookup and all its connect attempts: if the lookup takes 1000 ms, 2000
// ms remain for every address together.
constexpr int32_t connect_timeout_ms = 3000;
constexpr const char* default_service = "9100";

// Host and service are kept as text, so each open looks the name up again and follows a changed
// address.
struct tcp_port : port_base {
    using port_base::port_base;
    std::string host;
    std::string service;
    // Stays -1 until an open has fully succeeded, so a failed open leaves nothing for tcp_close to
    // release.
    int fd = -1;
};

tcp_port* as_tcp(port_base* port)
{
    // The downcast holds because only create_tcp_port pairs tcp_backend with an object, and that
    // object is a tcp_port.
    return static_cast<tcp_port*>(port);
}

// Connects one address within the deadline; answers the connected socket, or -1 with the
// cause in *cause.
int connect_before(const addrinfo& address, int64_t deadline, int32_t* cause)
{
    // Non-blocking, so that connect() returns at once and the waiting happens in poll(), where the
    // deadline can bound it.
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0) {
        *cause = cause_of_errno(errno);
        return -1;
    }
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        return fd;
    }
    *cause = cause_of_errno(errno);
    // An interrupted connect goes on in the background just like one in progress, so both are
    // waited for instead of calling connect() again. The time-out cause set here stands unless the
    // socket reports an error of its own.
    if (errno == EINPROGRESS || errno == EINTR) {
        *cause = ZEMO_IO_CAUSE_TIMED_OUT;
        for (;;) {
            // Worked out anew each round, so signals that interrupt poll() cannot stretch the wait
            // past the deadline.
            const int64_t remaining = deadline - now_ms();
            if (remaining <= 0) {
                break;
            }
            pollfd entry{fd, POLLOUT, 0};
            const int ready = poll(&entry, 1, static_cast<int>(remaining));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            // Writable only means that the attempt has ended. SO_ERROR tells how: 0 is a
            // connection, anything else the reason it failed, such as a refusal.
            if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0) {
                if (error == 0) {
                    return fd;
                }
                *cause = cause_of_errno(error);
            }
            break;
        }
    }
    close(fd);
    return -1;
}

int32_t tcp_open(port_base* base)
{
    tcp_port* port = as_tcp(base);
    // One limit for the name lookup and the connect together.
    const int64_t deadline = now_ms() + connect_timeout_ms;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The service is always a decimal port number here, so no service name has to be looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    const int lookup = lookup_within(port->host.c_str(), port->service.c_str(), hints,
                                     deadline - now_ms(), &addresses);
    if (lookup != 0 || addresses == nullptr) {
        if (trace_enabled()) {
            trace("%s: %s", port->port_string.c_str(),
                  lookup == lookup_timed_out ? "name lookup timed out" : gai_strerror(lookup));
        }
        port->open_cause = lookup == lookup_timed_out ? ZEMO_IO_CAUSE_TIMED_OUT
                           : lookup == EAI_SYSTEM     ? cause_of_errno(errno)
                                                      : ZEMO_IO_CAUSE_HOST_NOT_FOUND;
        return ZEMO_IO_NET_UNREACHABLE;
    }
    int fd = -1;
    int32_t cause = ZEMO_IO_CAUSE_UNKNOWN;
    // Addresses are tried in the resolver's order until one connects. Each failure overwrites
    // cause, so the last address tried decides what is reported. Once the deadline has passed, a
    // further address still gets its connect() call but no wait.
    for (addrinfo* address = addresses; address != nullptr && fd < 0; address = address->ai_next) {
        fd = connect_before(*address, deadline, &cause);
    }
    freeaddrinfo(addresses);
    if (fd < 0) {
        port->open_cause = cause;
        return ZEMO_IO_NET_UNREACHABLE;
    }
    // Printer commands are short request/reply exchanges: send them at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    port->fd = fd;
    return ZEMO_IO_OK;
}

void tcp_close(port_base* base)
{
    tcp_port* port = as_tcp(base);
    if (port->fd >= 0) {
        close(port->fd);
        // Forgetting the number keeps a later close from hitting an unrelated descriptor that has
        // reused it.
        port->fd = -1;
    }
}

int32_t tcp_write(port_base* base, const uint8_t* data, int32_t count, int32_t* transferred)
{
    return fd_write_all(as_tcp(base)->fd, true, data, count, base->write_timeout_ms, transferred);
}

int32_t tcp_read(port_base* base, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                 int32_t* transferred)
{
    return fd_read_some(as_tcp(base)->fd, true, buffer, size, timeout_ms, transferred);
}

void tcp_destroy(port_base* base)
{
    // The delete must go through tcp_port, since port_base declares no virtual destructor and the
    // strings have to be destroyed too.
    delete as_tcp(base);
}

const port_backend tcp_backend = {
    .name = "NET",
    .open = tcp_open,
    .close = tcp_close,
    .write = tcp_write,
    .read = tcp_read,
    .destroy = tcp_destroy,
};

bool valid_host(std::string_view host)
{
    if (host.empty()) {
        return false;
    }
    for (char c : host) {
        // Without the cast, bytes above 127 would be negative where char is signed and would be
        // refused as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == '/' || c == ',' || c == '[' || c == ']') {
            return false;
        }
    }
    return true;
}

std::string_view trim_blanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

// address: host, host:port, [v6 address]:port, or a bare IPv6 address (more than one colon).
int32_t create_tcp_port(std::string_view port_string, std::string_view address, port_base** out)
{
    address = trim_blanks(address);
    std::string_view host = address;
    std::string_view service;
    bool has_service = false;
    if (!address.empty() && address.front() == '[') {
        // The brackets separate the address's own colons from the port's: [fe80::1]:9101 gives
        // host fe80::1 and service 9101.
        const size_t close_bracket = address.find(']');
        if (close_bracket == std::string_view::npos) {
            return ZEMO_IO_INVALID_SETTING;
        }
        host = address.substr(1, close_bracket - 1);
        const std::string_view after = address.substr(close_bracket + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return ZEMO_IO_INVALID_SETTING;
            }
            service = after.substr(1);
            has_service = true;
        }
    } else {
        const size_t colon = address.find(':');
        // Exactly one colon splits off a port, as in printer:9101. With two or more, as in
        // fe80::1, the whole text stays the host.
        if (colon != std::string_view::npos && address.find(':', colon + 1) == std::string_view::npos) {
            host = address.substr(0, colon);
            service = address.substr(colon + 1);
            has_service = true;
        }
    }
    // Also catches an empty host left by the splitting above, as from :9100 or [].
    if (!valid_host(host)) {
        return ZEMO_IO_INVALID_SETTING;
    }
    int64_t number = 0;
    // Zero passes the upper limit of 65535 but is no port to connect to, so it is refused
    // separately.
    if (has_service && (!parse_decimal(service, 65535, &number) || number == 0)) {
        return ZEMO_IO_INVALID_SETTING;
    }
    // Owned here until handed out, so a copy that throws leaks nothing.
    std::unique_ptr<tcp_port> port(new (std::nothrow) tcp_port(&tcp_backend, port_string));
    if (port == nullptr) {
        return ZEMO_IO_ERROR;
    }
    port->host = std::string(host);
    port->service = has_service ? std::to_string(number) : default_service;
    *out = port.release();
    return ZEMO_IO_OK;
}

}  // namespace zemoio
