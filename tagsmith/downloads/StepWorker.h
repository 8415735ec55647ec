// The one way the windows run exchanges with the printer off the window thread.
//
// A StepWorker belongs to one window. Its steps run one after another on a std::thread of its
// own (started for the first step queued, ended when none is left), so a step never overlaps the
// one before it on the port. Every step belongs to a run (a
// download, an update, an exchange): the window starts a new run or ends the current one, and
// whatever a step of an earlier run still posts is dropped, so a late answer of a cancelled run
// can never touch a new one.
//
// The window never waits for the thread. When the window goes, the StepWorker ends its run and
// lets the thread finish the step in hand and the steps queued after it (a cancelled transfer
// stops at its next block; a step that gives the port back still runs) on its own: the steps own
// what they use, and what they post to a window that is gone is dropped. The threads still
// running when the application object goes are waited for then.
#pragma once

#include <QObject>
#include <functional>
#include <memory>

// Runs fn on context's thread through a queued call. The caller keeps context alive until the
// call has been posted; the call is dropped when context is destroyed before it runs.
void PostToWindow(QObject* context, std::function<void()> fn);

class StepWorker {
    struct State;

public:
    // Created on the window's thread; answers run there while window lives.
    explicit StepWorker(QObject* window);
    // Ends the run and leaves the thread to finish alone (never waits).
    ~StepWorker();
    StepWorker(const StepWorker&) = delete;
    StepWorker& operator=(const StepWorker&) = delete;

    // Starts a new run: what steps of earlier runs post from now on is dropped.
    void NewRun();
    // Ends the current run (a cancel, a close) without starting another.
    void EndRun() { NewRun(); }

    // Steps queued or running whose end the window has not yet heard of (window thread).
    bool Busy() const;
    // Runs once on the window thread each time the last step queued has ended, whichever run it
    // belonged to: the moment a cancelled run's port may be closed or a new start allowed.
    void SetIdleHandler(std::function<void()> idle);

    // Posts from inside a step for the run the step was queued in. Copies freely; outlives the
    // worker and the window.
    class Poster {
    public:
        // fn runs on the window thread, unless the window is gone or the run has ended by then.
        void operator()(std::function<void()> fn) const;
        // Whether the run is still the current one (window thread).
        bool Current() const;

    private:
        friend class StepWorker;
        std::shared_ptr<State> state_;
        unsigned run_ = 0;
    };
    // A poster for the current run.
    Poster Post() const;

    // Queues step for the current run; answered gets its result on the window thread, unless the
    // window is gone or the run has ended by then.
    template <typename Result>
    void Start(std::function<Result()> step, std::function<void(const Result&)> answered)
    {
        const Poster post = Post();
        Queue([post, step = std::move(step), answered = std::move(answered)]() -> std::function<void()> {
            const Result result = step();
            return [post, answered, result] {
                if (post.Current()) answered(result);
            };
        });
    }
    // Queues a step with no answer, e.g. giving the port back after a cancelled run.
    void Start(std::function<void()> step);

    // Waits up to timeoutMs for the threads of every StepWorker of the process to end (the
    // application's end, tests). True when none is left.
    static bool WaitForAll(int timeoutMs);

private:
    // step runs on the thread and answers what then runs on the window thread (may be empty);
    // the window hears of the step's end in any case while it lives.
    void Queue(std::function<std::function<void()>()> step);

    std::shared_ptr<State> state_;
};
