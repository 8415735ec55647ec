#include "StepWorker.h"

#include "PrinterBinding.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace {

// Every StepWorker thread of the process, joined once it has ended or when the application
// ends; a thread is never left running into the program's teardown.
class Threads {
public:
    static Threads& Instance()
    {
        static Threads threads;
        return threads;
    }

    void Spawn(std::function<void()> body)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ReapLocked();
        auto done = std::make_shared<bool>(false);
        entries_.push_back({std::thread([this, body = std::move(body), done] {
                                body();
                                std::lock_guard<std::mutex> lock(mutex_);
                                *done = true;
                                ended_.notify_all();
                            }),
                            done});
    }

    bool WaitForAll(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
            for (const Entry& entry : entries_)
                if (!*entry.done) return false;
            return true;
        });
        ReapLocked();
        return entries_.empty();
    }

    ~Threads()
    {
        // Only threads that would not end in time are left to the system.
        WaitForAll(0);
        for (Entry& entry : entries_) entry.thread.detach();
    }

private:
    Threads()
    {
        // Before the application object goes: the steps still running post through it.
        qAddPostRoutine([] { Threads::Instance().WaitForAll(5000); });
    }

    struct Entry {
        std::thread thread;
        std::shared_ptr<bool> done;  // guarded by mutex_
    };

    void ReapLocked()
    {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (!*it->done) {
                ++it;
                continue;
            }
            // The thread has left its body: joining it takes no time.
            it->thread.join();
            it = entries_.erase(it);
        }
    }

    std::mutex mutex_;
    std::condition_variable ended_;
    std::list<Entry> entries_;
};

}  // namespace

void PostToWindow(QObject* context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

struct StepWorker::State {
    // Window thread only.
    QPointer<QObject> window;
    unsigned run = 0;
    int pending = 0;
    std::function<void()> idle;

    // Shared with the thread, under mutex.
    std::mutex mutex;
    std::deque<std::function<std::function<void()>()>> steps;
    bool threadRunning = false;  // a thread is taking steps; it ends when none is left

    // Runs fn on the window thread while the window lives. The application object receives the
    // call: it outlives every window, and the window itself may be going at this moment.
    static void ToWindow(const std::shared_ptr<State>& state, std::function<void()> fn)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // The hand-over through Qt's queue is invisible to the thread sanitizer (Qt is not
        // instrumented); this mutex, taken on both sides, makes what the step did before it
        // posted visibly happen before what the window does after the call has run.
        std::lock_guard<std::mutex> lock(state->mutex);
        PostToWindow(app, [state, fn = std::move(fn)] {
            {
                std::lock_guard<std::mutex> handOver(state->mutex);
            }
            if (state->window) fn();
        });
    }

    static void Loop(const std::shared_ptr<State>& state)
    {
        for (;;) {
            std::function<std::function<void()>()> step;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                if (state->steps.empty()) {
                    state->threadRunning = false;
                    return;
                }
                step = std::move(state->steps.front());
                state->steps.pop_front();
            }
            // The step owns the printer ports while it runs; its answer reaches the window once
            // they are the window's again.
            std::function<void()> answer;
            {
                PrinterPortLease lease;
                answer = step();
            }
            ToWindow(state, [state, answer = std::move(answer)] {
                --state->pending;
                if (answer) answer();
                if (state->pending == 0 && state->idle) {
                    const std::function<void()> idle = state->idle;
                    idle();
                }
            });
        }
    }
};

StepWorker::StepWorker(QObject* window) : state_(std::make_shared<State>())
{
    state_->window = window;
    Threads::Instance();  // set up before the first thread, so it is torn down after them
}

StepWorker::~StepWorker()
{
    ++state_->run;
    state_->idle = nullptr;
}

void StepWorker::NewRun() { ++state_->run; }

bool StepWorker::Busy() const { return state_->pending > 0; }

void StepWorker::SetIdleHandler(std::function<void()> idle) { state_->idle = std::move(idle); }

void StepWorker::Poster::operator()(std::function<void()> fn) const
{
    const Poster self = *this;
    State::ToWindow(state_, [self, fn = std::move(fn)] {
        if (self.Current()) fn();
    });
}

bool StepWorker::Poster::Current() const { return state_->run == run_; }

StepWorker::Poster StepWorker::Post() const
{
    Poster poster;
    poster.state_ = state_;
    poster.run_ = state_->run;
    return poster;
}

void StepWorker::Start(std::function<void()> step)
{
    Queue([step = std::move(step)]() -> std::function<void()> {
        step();
        return {};
    });
}

void StepWorker::Queue(std::function<std::function<void()>()> step)
{
    ++state_->pending;
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->steps.push_back(std::move(step));
    if (state_->threadRunning) return;
    state_->threadRunning = true;
    const std::shared_ptr<State> state = state_;
    Threads::Instance().Spawn([state] { State::Loop(state); });
}

bool StepWorker::WaitForAll(int timeoutMs) { return Threads::Instance().WaitForAll(timeoutMs); }
