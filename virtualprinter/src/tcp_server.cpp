// The virtual printer on a TCP socket. One thread polls the listening socket and every open
// connection; each connection has its own session.
#include "virtual_printer.h"
#include "reply_pacing.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace virtualprinter {
namespace {

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error; without it SIGPIPE would end the process by default.
void SendAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the peer went away; its next read tells it
        sent += static_cast<size_t>(n);
    }
}

// The descriptor is a plain int that nothing closes by itself, so a connection must be removed
// through closeConnection in Run. Each has its own InboundLine, so one client's bytes do not take
// up line time on another's.
struct Connection {
    int fd;
    std::unique_ptr<VirtualPrinter::Session> session;
    InboundLine inbound;
    bool lastTookBytesOnly = false;  // its last round read bytes and sent nothing
};

}  // namespace

TcpServer::TcpServer(VirtualPrinter& printer) : printer_(printer) {}

TcpServer::~TcpServer() { Stop(); }

// Binds the first address that host resolves to and starts the serving thread. An empty host means
// every local interface, through the null name and AI_PASSIVE. With port 0 the system picks a free
// port.
bool TcpServer::Listen(const std::string& host, uint16_t port, std::string* error)
{
    const auto fail = [&](const std::string& what) {
        // The error text is built before the close below, which could change errno. An errno of 0
        // means there is no system reason to add.
        if (error) *error = what + (errno ? std::string(": ") + std::strerror(errno) : "");
        if (listenFd_ >= 0) ::close(listenFd_);
        listenFd_ = -1;
        return false;
    };
    if (thread_.joinable()) {
        errno = 0;
        return fail("already listening");
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0 ||
        !found) {
        // getaddrinfo reports failure through its return value, so errno may hold something
        // unrelated and is cleared to keep it out of the message.
        errno = 0;
        return fail("cannot resolve " + host);
    }
    listenFd_ = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (listenFd_ < 0) {
        ::freeaddrinfo(found);
        return fail("socket");
    }
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const int bound = ::bind(listenFd_, found->ai_addr, found->ai_addrlen);
    ::freeaddrinfo(found);
    if (bound != 0) return fail("cannot bind " + host + ":" + service);
    if (::listen(listenFd_, 8) != 0) return fail("listen");

    // Reads back the port really bound, which differs from the requested one when that was 0.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.ss_family == AF_INET6
                      ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);

    // The pipe must exist before the thread starts, because Run polls its read end and Stop wakes
    // it through the other.
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) return fail("pipe");
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Wakes the thread, waits for it, and only then closes the descriptors, since Run polls them until
// it ends. Setting them to -1 makes a second call, such as the one from the destructor, do
// nothing.
void TcpServer::Stop()
{
    if (thread_.joinable()) {
        const char wake = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFds_[1], &wake, 1);
        thread_.join();
    }
    for (int& fd : wakeFds_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
}

void TcpServer::Run()
{
    TightenTimerSlack();
    std::vector<Connection> connections;
    std::vector<uint8_t> buffer(64 * 1024);
    const LinkModel link = printer_.link();
    // Erasing moves later connections down by one, so callers go through the list from the back.
    // References to the erased connection or its session are dead afterwards.
    const auto closeConnection = [&](size_t index) {
        connections[index].session.reset();  // records a waiting partial request
        ::close(connections[index].fd);
        connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(index));
    };
    while (true) {
        // Rebuilt every round: slot 0 is the wake pipe, slot 1 the listening socket, and
        // connection i sits in slot i + 2.
        std::vector<pollfd> polled{{wakeFds_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
        for (const Connection& connection : connections)
            polled.push_back({connection.fd, POLLIN, 0});
        // On a paced line, bytes already waiting follow the last ones without a gap.
        int ready = link.paced() ? ::poll(polled.data(), polled.size(), 0) : 0;
        const bool waiting = ready > 0;
        if (ready == 0) ready = ::poll(polled.data(), polled.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polled[0].revents) break;
        // Connections first, so indexes into `polled` still match.
        for (size_t i = connections.size(); i-- > 0;) {
            // Hang-ups and errors count as well as data; recv then returns 0 or less and the
            // connection is closed.
            if (!polled[i + 2].revents) continue;
            Connection& connection = connections[i];
            const ssize_t n = ::recv(connection.fd, buffer.data(), connection.inbound.readLimit(buffer.size()), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                closeConnection(i);
                continue;
            }
            // Bytes count as queued only if they were there without waiting and this connection's
            // last round sent nothing. After an answer, the next request starts crossing the line
            // afresh.
            connection.inbound.take(static_cast<size_t>(n), waiting && connection.lastTookBytesOnly);
            VirtualPrinter::Session& session = *connection.session;
            Answers answers = session.take(buffer.data(), static_cast<size_t>(n));
            connection.lastTookBytesOnly = answers.sends.empty();
            const int fd = connection.fd;
            // After a late reply or stray bytes the printer takes the requests that came
            // meanwhile; what arrives while it sends waits in the socket.
            while (true) {
                // Sending sleeps in this one thread, so a delayed reply on one connection holds up
                // all the others too.
                SendAnswers(printer_.faults(), link, answers, [fd](const std::vector<uint8_t>& piece) { SendAll(fd, piece); });
                if (!answers.held || session.dropped()) break;
                answers = session.take(nullptr, 0);
            }
            if (session.dropped()) closeConnection(i);
        }
        // Accepting comes after the reads, so a new connection has no slot in this round's list
        // and is first polled in the next.
        if (polled[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const int yes = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                // With a limit of 0 requests the client is accepted and cut off at once, without a
                // session being opened.
                if (printer_.faults().dropAfterRequests == 0)
                    ::close(fd);
                else
                    connections.push_back({fd, printer_.openSession(), InboundLine(link)});
            }
        }
    }
    while (!connections.empty()) closeConnection(connections.size() - 1);
}

}  // namespace virtualprinter
