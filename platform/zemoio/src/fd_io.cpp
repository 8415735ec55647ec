// Timed reads and complete writes on file descriptors, shared by the TCP, parallel and usblp
// transports. Descriptors are non-blocking; poll() provides the waiting.
#include "port_internal.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zemoio {
namespace {

// poll() that survives signals; answers >0 ready, 0 timed out, <0 error.
int poll_until(int fd, short events, int64_t deadline_ms, short* revents)
{
    for (;;) {
        const int64_t remaining = deadline_ms - now_ms();
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, remaining > 0 ? static_cast<int>(remaining) : 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        *revents = entry.revents;
        return ready;
    }
}

void pause_briefly()
{
    timespec pause{0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

}  // namespace

int32_t fd_write_all(int fd, bool is_socket, const uint8_t* data, int32_t count,
                     int32_t stall_timeout_ms, int32_t* transferred)
{
    int32_t written = 0;
    int64_t deadline = now_ms() + stall_timeout_ms;
    bool waited = false;
    while (written < count) {
        const size_t chunk = static_cast<size_t>(count - written);
        const ssize_t sent = is_socket ? send(fd, data + written, chunk, MSG_NOSIGNAL)
                                       : write(fd, data + written, chunk);
        if (sent > 0) {
            written += static_cast<int32_t>(sent);
            deadline = now_ms() + stall_timeout_ms;
            waited = false;
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *transferred = written;
            return ZEMO_IO_WRITE_FAILED;
        }
        if (now_ms() >= deadline) {
            *transferred = written;
            return ZEMO_IO_WRITE_TIMEOUT;
        }
        // Some devices (the lp driver) have no poll and always look writable: pace the retries.
        if (waited) {
            pause_briefly();
        }
        short revents = 0;
        if (poll_until(fd, POLLOUT, deadline, &revents) < 0 || (revents & (POLLERR | POLLNVAL))) {
            *transferred = written;
            return ZEMO_IO_WRITE_FAILED;
        }
        waited = true;
    }
    *transferred = written;
    return ZEMO_IO_OK;
}

int32_t fd_read_some(int fd, bool is_socket, uint8_t* buffer, int32_t size, int32_t timeout_ms,
                     int32_t* transferred)
{
    short revents = 0;
    const int ready = poll_until(fd, POLLIN, now_ms() + timeout_ms, &revents);
    if (ready < 0 || (revents & POLLNVAL)) {
        return ZEMO_IO_READ_FAILED;
    }
    if (ready == 0) {
        return ZEMO_IO_OK;  // nothing arrived in time
    }
    int32_t got = 0;
    while (got < size) {
        const size_t room = static_cast<size_t>(size - got);
        const ssize_t received = is_socket ? recv(fd, buffer + got, room, MSG_DONTWAIT)
                                           : read(fd, buffer + got, room);
        if (received > 0) {
            got += static_cast<int32_t>(received);
            continue;
        }
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // End of stream or an error: hand over what came first, report it on the next read.
        if (got == 0) {
            return ZEMO_IO_READ_FAILED;
        }
        break;
    }
    *transferred = got;
    return ZEMO_IO_OK;
}

}  // namespace zemoio
