// Peers for printer-library tests: an in-process MEM peer and a plain TCP listener on loopback.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "zemoio.h"

namespace testpeers {

// Registers itself under a name; records what the port sends and its open/close events, and
// answers scripted requests.
class MemPeer {
public:
    explicit MemPeer(std::string name) : name_(std::move(name))
    {
        zemo_io_mem_peer peer{};
        peer.context = this;
        peer.opened = [](void* self) { static_cast<MemPeer*>(self)->Event("open"); };
        peer.closed = [](void* self) { static_cast<MemPeer*>(self)->Event("close"); };
        peer.received = [](void* self, const uint8_t* data, int32_t count) {
            static_cast<MemPeer*>(self)->Received(data, count);
        };
        zemo_io_mem_register(name_.c_str(), &peer);
    }
    ~MemPeer() { zemo_io_mem_unregister(name_.c_str()); }
    MemPeer(const MemPeer&) = delete;
    MemPeer& operator=(const MemPeer&) = delete;

    std::string Port() const { return "MEM," + name_; }
    const std::string& Name() const { return name_; }

    void Push(const std::string& bytes) { zemo_io_mem_push(name_.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())); }
    void Drop() { zemo_io_mem_drop(name_.c_str()); }
    // When a write equal to request arrives, reply is queued for reading.
    void Answer(const std::string& request, const std::string& reply)
    {
        std::lock_guard lock(mutex_);
        answers_[request] = reply;
    }

    std::string Received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }
    std::vector<std::string> Events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    void Event(const char* what)
    {
        std::lock_guard lock(mutex_);
        events_.emplace_back(what);
    }
    void Received(const uint8_t* data, int32_t count)
    {
        std::string reply;
        {
            std::lock_guard lock(mutex_);
            const std::string chunk(reinterpret_cast<const char*>(data), static_cast<size_t>(count));
            received_ += chunk;
            events_.push_back("write");
            auto found = answers_.find(chunk);
            if (found != answers_.end()) reply = found->second;
        }
        if (!reply.empty()) Push(reply);
    }

    std::string name_;
    std::mutex mutex_;
    std::string received_;
    std::vector<std::string> events_;
    std::map<std::string, std::string> answers_;
};

// A listening socket on 127.0.0.1; the test accepts and talks on the same thread (a connect
// completes from the backlog before accept).
class TcpListener {
public:
    TcpListener()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~TcpListener()
    {
        for (int connection : connections_) ::close(connection);
        ::close(listener_);
    }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::string PortString() const { return "NET,127.0.0.1:" + std::to_string(port_); }

    // Index of the accepted connection, or -1 when none arrives within the wait.
    int Accept(int waitMs = 2000)
    {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) <= 0) return -1;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return -1;
        connections_.push_back(connection);
        return static_cast<int>(connections_.size()) - 1;
    }
    // Receives until count bytes have arrived, the peer closed, or the wait ran out.
    std::string Receive(int index, size_t count, int waitMs = 2000)
    {
        std::string data;
        while (data.size() < count) {
            pollfd entry{connections_[index], POLLIN, 0};
            if (::poll(&entry, 1, waitMs) <= 0) break;
            char chunk[512];
            const ssize_t got = ::recv(connections_[index], chunk, sizeof chunk, 0);
            if (got <= 0) break;
            data.append(chunk, static_cast<size_t>(got));
        }
        return data;
    }
    // True when the connection's peer has closed it (orderly end of stream).
    bool PeerClosed(int index, int waitMs = 2000)
    {
        pollfd entry{connections_[index], POLLIN, 0};
        if (::poll(&entry, 1, waitMs) <= 0) return false;
        char byte;
        return ::recv(connections_[index], &byte, 1, 0) == 0;
    }
    void Send(int index, const std::string& data)
    {
        ::send(connections_[index], data.data(), data.size(), MSG_NOSIGNAL);
    }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<int> connections_;
};

// A block laid out and tagged (528) like a printer object, open, but never handed out by a
// creation: a library must refuse it rather than use or free it.
struct MadeUpPrinter {
    int32_t sizeTag = 528;
    void* commandContext = nullptr;
    void* port = nullptr;
    uint8_t openFlag = 1;
};

// Records pauses instead of sleeping; an optional action per pause lets a test feed a reply
// in pieces, one piece per read attempt.
struct PauseRecorder {
    static inline std::vector<int32_t> pauses;
    static inline std::vector<std::string> pieces;
    static inline std::string peerName;
    static void Record(int32_t milliseconds)
    {
        pauses.push_back(milliseconds);
        if (!pieces.empty()) {
            const std::string next = pieces.front();
            pieces.erase(pieces.begin());
            zemo_io_mem_push(peerName.c_str(), next.data(), static_cast<int32_t>(next.size()));
        }
    }
    static void Reset()
    {
        pauses.clear();
        pieces.clear();
        peerName.clear();
    }
};

}  // namespace testpeers
