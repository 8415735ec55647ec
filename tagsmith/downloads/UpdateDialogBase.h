// What the firmware and package update windows share: the run of an update step by step on a
// worker, cancel and close at any moment without waiting on the window thread, the port given
// back at every end, and the note that a printer left in its update mode waits for a new start.
#pragma once

#include <QDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>

#include "UpdateLink.h"

class QLabel;
class QPushButton;
class QWidget;

// A label naming a control, for the eye and for the accessibility tree.
void NameUpdateControl(QLabel* label, QWidget* control, const QString& text);

class UpdateDialogBase : public QDialog {
    Q_OBJECT

public:
    ~UpdateDialogBase() override;

    // An update is running: the download button cancels it.
    bool Sending() const { return sending_; }
    // A step runs on the worker.
    bool StepInFlight() const { return stepsRunning_ > 0; }

    // Close and Escape: with a step in flight the window stays until the step has come back
    // and the port is closed, which a cancel makes quick.
    void reject() override;

protected:
    explicit UpdateDialogBase(QWidget* parent);

    // Runs step on the worker; answered gets its result on the window thread, unless the
    // update was stopped meanwhile (the stop is then finished instead).
    template <typename Result>
    void RunStep(std::function<Result()> step, std::function<void(Result)> answered)
    {
        ++stepsRunning_;
        QThread* worker = QThread::create([this, step = std::move(step), answered = std::move(answered)] {
            Result result = step();
            PostToWindow(this, [this, answered, result] {
                --stepsRunning_;
                if (!sending_) {
                    FinishStop();
                    return;
                }
                answered(result);
            });
        });
        Adopt(worker);
    }

    void BeginSending();
    // Ends a run that the printer or the port ended: the port closed, the button back, the
    // message shown (with the update-mode note while the printer waits in that mode).
    void FailWith(const QString& text);
    void Succeed();
    // The download button while running.
    void Cancel();

    virtual QPushButton* DownloadButton() const = 0;
    virtual QString DownloadText(bool sending) const = 0;

    QTimer timSend;
    UpdateLink link_;
    // Set by the step that switches the printer (on the worker) and read on the window thread.
    std::atomic<bool> inUpdateMode_{false};

private:
    void Adopt(QThread* worker);
    void SetSending(bool sending);
    // After a cancel: once no step is in flight, the port is closed, the note shown, and a
    // close that waited is carried out.
    void FinishStop();

    bool sending_ = false;
    bool closeRequested_ = false;
    int stepsRunning_ = 0;
    QThread* worker_ = nullptr;
};
