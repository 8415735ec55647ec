// The virtual printer behind an in-process MEM,<name> port of zemoio.
#include "virtual_printer.h"
#include "reply_pacing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>

#include "zemoio.h"

namespace virtualprinter {

// Connects a virtual printer to an in-process port: port callbacks feed received bytes to a
// printer session, and the replies are pushed back to the port. A reply without pacing goes out
// directly from Received; a paced one is split into timed pieces that the worker thread sends in
// queue order. The mutex guards the session, the queue and the stop flag, and is released before
// each push or drop on the port.
struct MemPeer::Impl {
    using Clock = std::chrono::steady_clock;
    struct Delayed {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
        bool drop;
    };

    Impl(VirtualPrinter& printer, std::string name) : printer(printer), name(std::move(name)) {}

    VirtualPrinter& printer;
    const std::string name;
    std::mutex mutex;
    std::condition_variable wake;
    std::unique_ptr<VirtualPrinter::Session> session;
    std::deque<Delayed> queue;
    bool stopping = false;
    std::thread worker;

    static void Opened(void* context)
    {
        auto* self = static_cast<Impl*>(context);
        bool dropNow = false;
        {
            std::lock_guard lock(self->mutex);
            self->session = self->printer.openSession();
            // A limit of zero requests means the port drops as soon as it is opened. The choice is
            // made under the lock, the drop itself after it, since Closed takes the same mutex.
            dropNow = self->printer.faults().dropAfterRequests == 0;
        }
        if (dropNow) zemo_io_mem_drop(self->name.c_str());
    }

    static void Closed(void* context)
    {
        auto* self = static_cast<Impl*>(context);
        std::lock_guard lock(self->mutex);
        self->session.reset();
    }

    static void Received(void* context, const uint8_t* data, int32_t count)
    {
        auto* self = static_cast<Impl*>(context);
        if (!data || count <= 0) return;
        std::vector<uint8_t> reply;
        bool drop = false;
        {
            std::lock_guard lock(self->mutex);
            if (!self->session) self->session = self->printer.openSession();
            // zemoio forgets queued bytes on a drop: a reply that went out with the last
            // request is left to be read, and the drop strikes at the next request.
            const bool alreadyDropped = self->session->dropped();
            reply = self->session->receive(data, static_cast<size_t>(count));
            drop = alreadyDropped || (self->session->dropped() && reply.empty());
            // The MEM port has no line; only the printer's answer time applies.
            Faults faults = self->printer.faults();
            faults.delayMs += std::max(self->printer.link().answerMs, 0);
            // Queue behind any reply still waiting, so replies keep their order.
            if (RepliesArePaced(faults) || !self->queue.empty()) {
                const Clock::time_point now = Clock::now();
                std::vector<ReplyPiece> pieces = PaceReply(faults, reply);
                // With no reply to carry it, the drop gets an empty piece of its own and still
                // waits out the delay.
                if (pieces.empty() && drop) pieces.push_back({std::chrono::milliseconds(faults.delayMs), {}});
                // Only the last piece carries the drop, so the whole reply is pushed before the
                // port goes.
                for (size_t i = 0; i < pieces.size(); ++i)
                    self->queue.push_back({now + pieces[i].offset, std::move(pieces[i].bytes),
                                           drop && i + 1 == pieces.size()});
                if (!pieces.empty()) self->wake.notify_all();
                return;
            }
        }
        // zemoio's lock may be held around this callback: push without holding ours.
        if (!reply.empty())
            zemo_io_mem_push(self->name.c_str(), reply.data(), static_cast<int32_t>(reply.size()));
        if (drop) zemo_io_mem_drop(self->name.c_str());
    }

    void Run()
    {
        TightenTimerSlack();
        std::unique_lock lock(mutex);
        while (true) {
            // Checked before the queue, so pieces not yet sent are abandoned on shutdown instead
            // of holding up the destructor until they are due.
            if (stopping) return;
            if (queue.empty()) {
                wake.wait(lock);
                continue;
            }
            // Only the front is examined: a later piece with an earlier due time still waits
            // behind it. After each wait the loop checks everything again, which also covers
            // spurious wakeups.
            if (Clock::now() < queue.front().due) {
                wake.wait_until(lock, queue.front().due);
                continue;
            }
            Delayed next = std::move(queue.front());
            lock.unlock();
            if (!next.bytes.empty())
                zemo_io_mem_push(name.c_str(), next.bytes.data(),
                                 static_cast<int32_t>(next.bytes.size()));
            if (next.drop) zemo_io_mem_drop(name.c_str());
            lock.lock();
            queue.pop_front();  // popped only after pushing, so later replies wait their turn
        }
    }
};

MemPeer::MemPeer(VirtualPrinter& printer, std::string name)
    : name_(std::move(name)), impl_(std::make_unique<Impl>(printer, name_))
{
    // The worker runs before the port is registered, so the first callback already has a thread to
    // serve its queue.
    impl_->worker = std::thread([impl = impl_.get()] { impl->Run(); });
    zemo_io_mem_peer peer{};
    peer.context = impl_.get();
    peer.opened = &Impl::Opened;
    peer.closed = &Impl::Closed;
    peer.received = &Impl::Received;
    registered_ = zemo_io_mem_register(name_.c_str(), &peer) == ZEMO_IO_OK;
}

MemPeer::~MemPeer()
{
    // Done first, and without holding the mutex that the callbacks take.
    if (registered_) zemo_io_mem_unregister(name_.c_str());
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the mutex so that the worker cannot miss the wakeup between its check and its
        // wait. The lock must be gone before the join, because the worker needs it to return.
        impl_->stopping = true;
        impl_->wake.notify_all();
    }
    impl_->worker.join();
    std::lock_guard lock(impl_->mutex);
    impl_->session.reset();
}

}  // namespace virtualprinter
