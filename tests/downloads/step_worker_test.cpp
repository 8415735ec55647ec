// The one worker mechanism of the windows: steps one after another off the window thread,
// answers tied to their run, and a worker that outlives its window without the window waiting.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "StepWorker.h"
#include "WaitFor.h"

namespace {

// A step that holds until the test lets it go.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    void Pass()
    {
        entered = true;
        while (!open) QThread::msleep(1);
    }
};

TEST(StepWorker, RunsStepsInOrderOffTheWindowThreadAndAnswersOnIt)
{
    QObject window;
    StepWorker worker(&window);
    std::vector<int> answers;
    std::vector<bool> answeredOnWindow;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> offWindow{true};
    int idles = 0;
    worker.SetIdleHandler([&] { ++idles; });
    for (int i = 0; i < 5; ++i)
        worker.Start<int>(
            [&, i] {
                if (++running > 1) overlapped = true;
                if (QThread::currentThread() == window.thread()) offWindow = false;
                QThread::msleep(5);
                --running;
                return i;
            },
            [&](const int& value) {
                answers.push_back(value);
                answeredOnWindow.push_back(QThread::currentThread() == window.thread());
            });
    EXPECT_TRUE(worker.Busy());
    ASSERT_TRUE(WaitFor([&] { return !worker.Busy(); }));
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(answeredOnWindow, std::vector<bool>(5, true));
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(offWindow);
    EXPECT_GE(idles, 1);
}

// A cancelled run's step that comes back late touches nothing of the run started after it:
// neither its answer nor what it posts while it ends.
TEST(StepWorker, ALateResultOfAnEndedRunNeverReachesTheNextRun)
{
    QObject window;
    StepWorker worker(&window);
    std::vector<QString> seen;
    int idles = 0;
    worker.SetIdleHandler([&] { ++idles; });
    auto gate = std::make_shared<Gate>();

    worker.NewRun();
    worker.Start<QString>(
        [gate, post = worker.Post(), &seen] {
            gate->Pass();
            post([&seen] { seen.push_back(QStringLiteral("old progress")); });
            return QStringLiteral("old answer");
        },
        [&](const QString& answer) { seen.push_back(answer); });
    ASSERT_TRUE(WaitFor([&] { return gate->entered.load(); }));

    worker.NewRun();  // cancel and start again while the old step is still out
    worker.Start<QString>(
        [post = worker.Post(), &seen] {
            post([&seen] { seen.push_back(QStringLiteral("new progress")); });
            return QStringLiteral("new answer");
        },
        [&](const QString& answer) { seen.push_back(answer); });
    gate->open = true;
    ASSERT_TRUE(WaitFor([&] { return !worker.Busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("new progress"), QStringLiteral("new answer")}));
    // The window still hears that the old step has ended: that is when a port may be closed.
    EXPECT_GE(idles, 1);
}

// The window goes while its step is out: it does not wait, the step finishes on its own (here it
// gives a "port" back), and nothing it posts reaches the gone window.
TEST(StepWorker, AWindowThatGoesDoesNotWaitAndItsStepEndsAlone)
{
    auto window = std::make_unique<QObject>();
    auto worker = std::make_unique<StepWorker>(window.get());
    auto gate = std::make_shared<Gate>();
    auto portReleased = std::make_shared<std::atomic<bool>>(false);
    bool touched = false;
    worker->Start<int>(
        [gate, post = worker->Post(), &touched] {
            gate->Pass();
            post([&touched] { touched = true; });
            return 1;
        },
        [&](const int&) { touched = true; });
    worker->Start([portReleased] { *portReleased = true; });
    worker->SetIdleHandler([&] { touched = true; });
    ASSERT_TRUE(WaitFor([&] { return gate->entered.load(); }));

    QElapsedTimer clock;
    clock.start();
    worker.reset();
    window.reset();
    EXPECT_LT(clock.elapsed(), 50);
    EXPECT_FALSE(*portReleased);

    gate->open = true;
    ASSERT_TRUE(WaitFor([&] { return portReleased->load(); }));
    EXPECT_TRUE(StepWorker::WaitForAll(5000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(touched);
}

}  // namespace
