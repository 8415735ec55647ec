#include "UpdateDialogBase.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include "TransferPacing.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "LanguageFont.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

UpdateDialogBase::UpdateDialogBase(QWidget* parent) : QDialog(parent)
{
    timSend.setInterval(TransferTickMs);
    // Each tick has to be asked for again, so a slow step cannot have a second one queued behind
    // it by the timer.
    timSend.setSingleShot(true);
    worker_.SetIdleHandler([this] {
        // The worker also goes idle between the steps of a normal run; only a cancelled run has
        // something to finish here.
        if (stopped_) FinishStop();
    });
}

UpdateDialogBase::~UpdateDialogBase()
{
    timSend.stop();
    run_->link.Cancel();
    // Gone with a step in flight: the step ends at its next read or write, then the worker
    // gives the port back.
    if (StepInFlight()) worker_.Start([] { TsplBinding().Close(); });
}

void UpdateDialogBase::CreateFileControls(QWidget* fileParent, int minimumWidth)
{
    txtFilePath = new QLineEdit(fileParent);
    txtFilePath->setReadOnly(true);
    txtFilePath->setMinimumWidth(minimumWidth);
    btnSelectFile = new QPushButton(QStringLiteral("..."), fileParent);
}

void UpdateDialogBase::CreateTransferControls()
{
    pbDownload = new QProgressBar(this);
    pbDownload->setTextVisible(false);
    lblProgressInfo = new QLabel(this);
    btnDownload = new QPushButton(this);
    btnClose = new QPushButton(this);
    for (QPushButton* button : {btnSelectFile, btnDownload, btnClose}) ui::NoDefault(button);
    connect(btnSelectFile, &QPushButton::clicked, this, [this] { btnSelectFileClick(); });
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(&timSend, &QTimer::timeout, this, [this] { timSendTimer(); });
}

QHBoxLayout* UpdateDialogBase::NewButtonRow()
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnDownload);
    buttons->addWidget(btnClose);
    return buttons;
}

void UpdateDialogBase::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and must not set up the window again.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void UpdateDialogBase::FormShow()
{
    ui::LoadWindowIcon(this);
    InitLanguage();
    ApplyLanguageFont(this);
    Shown();
}

bool UpdateDialogBase::MayStart()
{
    // The click that cancels also answers false, so the same click never goes on to start a new
    // run.
    if (sending_) {
        Cancel();
        return false;
    }
    return !StepInFlight();
}

bool UpdateDialogBase::FileThere(const QString& path) const
{
    if (!path.isEmpty() && QFileInfo(path).isFile()) return true;
    ShowError(LangText(QStringLiteral("_Err_FileNotExist")));
    return false;
}

bool UpdateDialogBase::OpenPrinter() const
{
    // Without a printer object the open could only fail again: one failure, one message.
    const int32_t created = TsplBinding().Create(CurSdkModel);
    if (created != 0) {
        ShowCreateError(created);
        return false;
    }
    const int32_t opened = TsplBinding().Open(CurPortString);
    // A port that is already open serves as well as one opened now.
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return false;
    }
    return true;
}

void UpdateDialogBase::SetSending(bool sending)
{
    sending_ = sending;
    btnDownload->setText(DownloadText(sending));
}

void UpdateDialogBase::BeginSending()
{
    // The new run, a reset link and a cleared flag come before the button changes, so nothing from
    // an earlier run reaches the first step.
    worker_.NewRun();
    run_->link.Reset();
    run_->inUpdateMode = false;
    SetSending(true);
}

void UpdateDialogBase::FailWith(const QString& text)
{
    timSend.stop();
    // Here sending_ stays true, so the next click on the download button reaches Cancel, which
    // closes the port.
    if (FailureKeepsPortOpen()) {
        ShowError(text);
        return;
    }
    SetSending(false);
    TsplBinding().Close();
    // The flag is still set if the printer had been switched, and it stays so until BeginSending
    // clears it.
    ShowError(run_->inUpdateMode ? WithUpdateModeNote(text) : text);
}

void UpdateDialogBase::Succeed(const QString& detail)
{
    timSend.stop();
    SetSending(false);
    run_->inUpdateMode = false;
    TsplBinding().Close();
    const QString done = LangText(QStringLiteral("_DownloadSuccess"));
    ShowInformation(detail.isEmpty() ? done : done + QStringLiteral("\n\n") + detail);
}

void UpdateDialogBase::Cancel()
{
    timSend.stop();
    // The hook runs while run_ is still the run being stopped and the port has not yet been
    // closed.
    Stopped();
    // The old run is kept because its step in flight may still switch the printer and set the flag
    // after this point.
    stopped_ = run_;
    stopped_->link.Cancel();
    run_ = std::make_shared<UpdateRun>();
    worker_.EndRun();
    SetSending(false);
    // With nothing in flight no idle call can be relied on, so the port is closed and the stop
    // finished here.
    if (!StepInFlight()) {
        TsplBinding().Close();
        FinishStop();
        return;
    }
    // The port is closed by the worker once the step in flight has ended, and no new start
    // comes before that.
    worker_.Start([] { TsplBinding().Close(); });
    btnDownload->setEnabled(false);
}

void UpdateDialogBase::FinishStop()
{
    if (StepInFlight()) return;
    // The flag is copied before the run is let go, and read only now that no step can change it.
    const bool inUpdateMode = stopped_ && stopped_->inUpdateMode;
    stopped_.reset();
    btnDownload->setEnabled(true);
    if (inUpdateMode)
        Ui().ShowMessage(UpdateModeNote(), LangText(QStringLiteral("_MSG_Title_Warn")), MessageIcon::Warning,
                         MessageButtons::Ok);
}

void UpdateDialogBase::reject()
{
    timSend.stop();
    // A run cancelled just before has sending_ false but may have a step in flight; then neither
    // branch acts, as the worker already has the close queued.
    if (sending_)
        Cancel();
    else if (!StepInFlight())
        TsplBinding().Close();
    QDialog::reject();
}
