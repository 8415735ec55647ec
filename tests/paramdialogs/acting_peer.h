// A virtual printer behind a MEM port of the test's own that lets the test act on the printer
// after each request it has taken: a printer that keeps its old value for a setting it was sent
// (firmware that does not support it, another program writing at the same time). Replies go out
// at once, as the printer makes them.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "virtual_printer.h"
#include "zemoio.h"

class ActingPeer {
public:
    // Called after each request the printer took, with its transcript kind and bytes.
    using After = std::function<void(virtualprinter::VirtualPrinter& printer, const std::string& kind,
                                     const std::vector<uint8_t>& request)>;

    ActingPeer(virtualprinter::VirtualPrinter& printer, std::string name, After after)
        : printer_(printer), name_(std::move(name)), after_(std::move(after))
    {
        zemo_io_mem_peer peer{};
        peer.context = this;
        peer.opened = &ActingPeer::Opened;
        peer.closed = &ActingPeer::Closed;
        peer.received = &ActingPeer::Received;
        registered_ = zemo_io_mem_register(name_.c_str(), &peer) == 0;
    }
    ~ActingPeer()
    {
        if (registered_) zemo_io_mem_unregister(name_.c_str());
    }
    ActingPeer(const ActingPeer&) = delete;
    ActingPeer& operator=(const ActingPeer&) = delete;

    bool registered() const { return registered_; }
    std::string portString() const { return "MEM," + name_; }

private:
    static void Opened(void* context)
    {
        auto* self = static_cast<ActingPeer*>(context);
        std::lock_guard lock(self->mutex_);
        self->session_ = self->printer_.openSession();
    }
    static void Closed(void* context)
    {
        auto* self = static_cast<ActingPeer*>(context);
        std::lock_guard lock(self->mutex_);
        self->session_.reset();
    }
    static void Received(void* context, const uint8_t* data, int32_t count)
    {
        auto* self = static_cast<ActingPeer*>(context);
        if (!data || count <= 0) return;
        std::vector<uint8_t> reply;
        {
            std::lock_guard lock(self->mutex_);
            if (!self->session_) self->session_ = self->printer_.openSession();
            const size_t before = self->printer_.transcript().size();
            reply = self->session_->receive(data, static_cast<size_t>(count));
            const auto transcript = self->printer_.transcript();
            for (size_t i = before; i < transcript.size(); ++i)
                if (transcript[i].direction == virtualprinter::TranscriptEntry::Direction::In && self->after_)
                    self->after_(self->printer_, transcript[i].kind, transcript[i].bytes);
        }
        // zemoio's lock may be held around this callback: push without holding ours.
        if (!reply.empty()) zemo_io_mem_push(self->name_.c_str(), reply.data(), static_cast<int32_t>(reply.size()));
    }

    virtualprinter::VirtualPrinter& printer_;
    const std::string name_;
    After after_;
    std::mutex mutex_;
    std::unique_ptr<virtualprinter::VirtualPrinter::Session> session_;
    bool registered_ = false;
};
