// What the firmware, package and font-library windows share: the run of a download step by step
// on the window's StepWorker, cancel and close at any moment without the window thread waiting,
// the port given back at every end (by the worker, after its last step, once the window has
// gone), and the note that a printer left in its update mode waits for a new start.
#pragma once

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "StepWorker.h"
#include "UpdateLink.h"
#include "WidgetKit.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// What the steps of one run share with the window. The steps hold it, so it outlives a window
// that closed while one was under way; a cancelled run keeps its own, and the next run gets a
// fresh one.
struct UpdateRun {
    UpdateLink link;
    // Set by the step that switches the printer (on the worker), read on the window thread.
    std::atomic<bool> inUpdateMode{false};
    // The firmware version the printer reported before the update and once it took it. Each
    // written by a step on the worker; read on the window thread only after that step's answer
    // has come back.
    QString versionBefore;
    QString versionAfter;
};

class UpdateDialogBase : public QDialog {
    Q_OBJECT

public:
    ~UpdateDialogBase() override;

    QLineEdit* txtFilePath = nullptr;  // read-only: the file comes from the file dialog
    QPushButton* btnSelectFile = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblProgressInfo = nullptr;
    QPushButton* btnDownload = nullptr;  // starts a run, cancels a running one
    QPushButton* btnClose = nullptr;

    // Each showing: the window icon, the texts and the language's font, then Shown.
    void FormShow();
    virtual void InitLanguage() = 0;
    virtual void btnSelectFileClick() = 0;
    virtual void btnDownloadClick() = 0;
    virtual void timSendTimer() = 0;
    void btnCloseClick() { reject(); }

    // A run is under way: the download button cancels it.
    bool Sending() const { return sending_; }
    // A step runs on the worker (or its end has not reached the window yet).
    bool StepInFlight() const { return worker_.Busy(); }

    // Close and Escape: a run under way is cancelled and the window closes at once; the step in
    // flight ends on the worker, which then closes the port.
    void reject() override;

    // One tick of the form timer hands the next step to the worker.
    QTimer timSend;

protected:
    explicit UpdateDialogBase(QWidget* parent);

    // The file path and its "..." button under fileParent, the path at least minimumWidth wide.
    void CreateFileControls(QWidget* fileParent, int minimumWidth);
    // The progress bar and text, the download and close buttons, where the window's tab order
    // wants them; connects the buttons and the timer. Only a click writes to the printer: no
    // button takes Enter.
    void CreateTransferControls();
    // The download and close buttons at the right end of a row.
    QHBoxLayout* NewButtonRow();
    // The download button's first word: a run under way is cancelled, and no run starts while
    // the last step of a stopped one still ends. True when a new run may start.
    bool MayStart();
    // Whether the file to send is there; if not, says so.
    bool FileThere(const QString& path) const;
    // Creates the TSPL printer object and opens the port (or finds it open); false after the
    // message of the failure.
    bool OpenPrinter() const;

    void showEvent(QShowEvent* event) override;
    // What a window does at each showing beyond FormShow.
    virtual void Shown() {}

    // Runs step on the worker for the current run; answered gets its result on the window thread
    // unless the run was stopped meanwhile. The step keeps the run's link and flag alive.
    template <typename Result>
    void RunStep(std::function<Result()> step, std::function<void(const Result&)> answered)
    {
        worker_.Start<Result>([run = run_, step = std::move(step)] { return step(); }, std::move(answered));
    }
    // Posts from inside a step of the current run (progress).
    StepWorker::Poster Post() const { return worker_.Post(); }
    UpdateLink& Link() { return run_->link; }
    std::shared_ptr<UpdateRun> Run() const { return run_; }

    void BeginSending();
    // Ends a run that the printer or the port ended: the port closed, the button back, the
    // message shown (with the update-mode note while the printer waits in that mode). With
    // FailureKeepsPortOpen the run goes on instead until the user cancels it.
    void FailWith(const QString& text);
    // The success message, with detail below it when there is one.
    void Succeed(const QString& detail = {});
    // The download button while running.
    void Cancel();

    virtual QString DownloadText(bool sending) const = 0;
    // Whether a failure leaves the port open and the button cancelling (the font library: the
    // user ends the run).
    virtual bool FailureKeepsPortOpen() const { return false; }
    // Runs when the user stops a run (button or close), before the port is given back.
    virtual void Stopped() {}

private:
    void SetSending(bool sending);
    // After a cancel, once no step is in flight: the button back and the update-mode note.
    void FinishStop();

    bool sending_ = false;
    std::shared_ptr<UpdateRun> run_ = std::make_shared<UpdateRun>();
    std::shared_ptr<UpdateRun> stopped_;  // the cancelled run whose steps are still ending
    StepWorker worker_{this};
};
