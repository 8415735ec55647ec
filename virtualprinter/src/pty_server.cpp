// The virtual printer on a pseudo terminal, for serial-port tests.
#include "virtual_printer.h"
#include "reply_pacing.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace virtualprinter {

PtyServer::PtyServer(VirtualPrinter& printer) : printer_(printer) {}

PtyServer::~PtyServer() { Stop(); }

bool PtyServer::Start(std::string* error)
{
    if (thread_.joinable()) {
        if (error) *error = "already serving";
        return false;
    }
    char name[256] = {};
    termios raw{};
    ::cfmakeraw(&raw);
    // The terminal starts at the link's rate when it is a standard one (the tool sets its own).
    const speed_t speed = printer_.link().baudRate == 115200 ? B115200 : B9600;
    ::cfsetispeed(&raw, speed);
    ::cfsetospeed(&raw, speed);
    if (::openpty(&masterFd_, &slaveFd_, name, &raw, nullptr) != 0) {
        if (error) *error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    ::fcntl(masterFd_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slaveFd_, F_SETFD, FD_CLOEXEC);
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        Stop();
        return false;
    }
    devicePath_ = name;
    thread_ = std::thread([this] { Run(); });
    return true;
}

void PtyServer::Stop()
{
    if (thread_.joinable()) {
        const char wake = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFds_[1], &wake, 1);
        thread_.join();
    }
    for (int* fd : {&wakeFds_[0], &wakeFds_[1], &masterFd_, &slaveFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void PtyServer::Run()
{
    TightenTimerSlack();
    // A terminal has no connections: one session for its whole life. The dropped-connection
    // fault starts a fresh session instead, as a line that was cut and plugged in again.
    auto session = printer_.openSession();
    const LinkModel link = printer_.link();
    InboundLine inbound(link);
    std::vector<uint8_t> buffer(4096);
    bool lastTookBytesOnly = false;  // the last round read bytes and sent nothing
    while (true) {
        pollfd polled[2] = {{wakeFds_[0], POLLIN, 0}, {masterFd_, POLLIN, 0}};
        // On a paced line, bytes already waiting follow the last ones without a gap.
        int ready = link.paced() ? ::poll(polled, 2, 0) : 0;
        const bool queued = ready > 0 && lastTookBytesOnly;
        if (ready == 0) ready = ::poll(polled, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (polled[0].revents) return;
        if (!(polled[1].revents & POLLIN)) {
            // Hang-up without a reader; cannot happen while we hold the slave end, but never spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const ssize_t n = ::read(masterFd_, buffer.data(), inbound.readLimit(buffer.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        inbound.take(static_cast<size_t>(n), queued);
        Answers answers = session->take(buffer.data(), static_cast<size_t>(n));
        lastTookBytesOnly = answers.sends.empty();
        const auto send = [this](const std::vector<uint8_t>& piece) {
            size_t written = 0;
            while (written < piece.size()) {
                const ssize_t w = ::write(masterFd_, piece.data() + written, piece.size() - written);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) break;
                written += static_cast<size_t>(w);
            }
        };
        // After a late reply or stray bytes the printer takes the requests that came meanwhile.
        while (true) {
            SendAnswers(printer_.faults(), link, answers, send);
            if (!answers.held || session->dropped()) break;
            answers = session->take(nullptr, 0);
        }
        if (session->dropped()) session = printer_.openSession();
    }
}

}  // namespace virtualprinter
