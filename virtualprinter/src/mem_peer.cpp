// The virtual printer behind an in-process MEM,<name> port of zemoio.
#include "virtual_printer.h"
#include "reply_pacing.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>

#include "zemoio.h"

namespace virtualprinter {

struct MemPeer::Impl {
    using Clock = std::chrono::steady_clock;
    struct Delayed {
        Clock::time_point due;
        std::chrono::milliseconds after;  // and at least this long after the item before went
        std::vector<uint8_t> bytes;
        bool drop;
        bool resume;          // the printer takes the bytes it held back once this has gone
        uint64_t connection;  // sends of an earlier connection are not pushed into a later one
    };

    Impl(VirtualPrinter& printer, std::string name) : printer(printer), name(std::move(name)) {}

    VirtualPrinter& printer;
    const std::string name;
    std::mutex mutex;
    std::condition_variable wake;
    std::unique_ptr<VirtualPrinter::Session> session;
    std::deque<Delayed> queue;
    uint64_t connection = 0;
    // Busy with a late reply or stray bytes: what arrives meanwhile waits in `held`.
    bool busy = false;
    std::vector<uint8_t> held;
    bool stopping = false;
    std::thread worker;

    void NewConnection()
    {
        ++connection;
        busy = false;
        held.clear();
    }

    static void Opened(void* context)
    {
        auto* self = static_cast<Impl*>(context);
        bool dropNow = false;
        {
            std::lock_guard lock(self->mutex);
            self->session = self->printer.openSession();
            self->NewConnection();
            dropNow = self->printer.faults().dropAfterRequests == 0;
        }
        if (dropNow) zemo_io_mem_drop(self->name.c_str());
    }

    static void Closed(void* context)
    {
        auto* self = static_cast<Impl*>(context);
        std::lock_guard lock(self->mutex);
        self->session.reset();
        self->NewConnection();
    }

    // Under the lock: the session takes the bytes (none: those still waiting) and what goes
    // later is queued; answers what can be pushed at once. `queueAll`: nothing is pushed at
    // once, so it cannot overtake a push of the worker.
    void Take(const uint8_t* data, size_t size, bool queueAll, std::vector<uint8_t>& now,
              bool& drop)
    {
        // zemoio forgets queued bytes on a drop: a reply that went out with the last
        // request is left to be read, and the drop strikes at the next request.
        const bool alreadyDropped = session->dropped();
        const Answers answers = session->take(data, size);
        std::vector<uint8_t> all = answers.bytes();
        drop = alreadyDropped || (session->dropped() && all.empty());
        // The MEM port has no line; only the printer's answer time applies.
        const Faults faults = printer.faults();
        const int answerMs = std::max(printer.link().answerMs, 0);
        Faults paced = faults;
        paced.delayMs += answerMs;
        // Queue behind any reply still waiting, so replies keep their order.
        if (!queueAll && !answers.held && !RepliesArePaced(paced) && queue.empty()) {
            now = std::move(all);
            return;
        }
        std::vector<ReplyPiece> pieces = PaceAnswers(faults, answerMs, answers);
        if (pieces.empty() && (drop || answers.held))
            pieces.push_back({std::chrono::milliseconds(paced.delayMs), {}});
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < pieces.size(); ++i) {
            const bool last = i + 1 == pieces.size();
            queue.push_back({start + pieces[i].offset, pieces[i].after, std::move(pieces[i].bytes),
                             drop && last, answers.held && last, connection});
        }
        busy = answers.held;
        drop = false;
        if (!pieces.empty()) wake.notify_all();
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
            if (self->busy) {
                self->held.insert(self->held.end(), data, data + count);
                return;
            }
            self->Take(data, static_cast<size_t>(count), false, reply, drop);
        }
        // zemoio's lock may be held around this callback: push without holding ours.
        if (!reply.empty())
            zemo_io_mem_push(self->name.c_str(), reply.data(), static_cast<int32_t>(reply.size()));
        if (drop) zemo_io_mem_drop(self->name.c_str());
    }

    void Run()
    {
        TightenTimerSlack();
        Clock::time_point lastSent{};
        std::unique_lock lock(mutex);
        while (true) {
            if (stopping) return;
            if (queue.empty()) {
                wake.wait(lock);
                continue;
            }
            if (queue.front().connection != connection) {
                queue.pop_front();
                continue;
            }
            const Clock::time_point due = std::max(queue.front().due, lastSent + queue.front().after);
            if (Clock::now() < due) {
                wake.wait_until(lock, due);
                continue;
            }
            Delayed next = std::move(queue.front());
            lock.unlock();
            if (!next.bytes.empty())
                zemo_io_mem_push(name.c_str(), next.bytes.data(),
                                 static_cast<int32_t>(next.bytes.size()));
            if (next.drop) zemo_io_mem_drop(name.c_str());
            lastSent = Clock::now();
            lock.lock();
            queue.pop_front();  // popped only after pushing, so later replies wait their turn
            if (next.resume && next.connection == connection && session) {
                busy = false;
                const std::vector<uint8_t> bytes = std::move(held);
                held.clear();
                std::vector<uint8_t> unused;
                bool drop = false;
                Take(bytes.data(), bytes.size(), true, unused, drop);
            }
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
