#include "UpdateDialogBase.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "TransferPacing.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

void NameUpdateControl(QLabel* label, QWidget* control, const QString& text)
{
    label->setText(text);
    label->setBuddy(control);
    control->setAccessibleName(text);
}

UpdateDialogBase::UpdateDialogBase(QWidget* parent) : QDialog(parent)
{
    timSend.setInterval(TransferTickMs);
    timSend.setSingleShot(true);
    worker_.SetIdleHandler([this] {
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

void UpdateDialogBase::SetSending(bool sending)
{
    sending_ = sending;
    DownloadButton()->setText(DownloadText(sending));
}

void UpdateDialogBase::BeginSending()
{
    worker_.NewRun();
    run_->link.Reset();
    run_->inUpdateMode = false;
    SetSending(true);
}

void UpdateDialogBase::FailWith(const QString& text)
{
    timSend.stop();
    if (FailureKeepsPortOpen()) {
        ShowError(text);
        return;
    }
    SetSending(false);
    TsplBinding().Close();
    ShowError(run_->inUpdateMode ? WithUpdateModeNote(text) : text);
}

void UpdateDialogBase::Succeed()
{
    timSend.stop();
    SetSending(false);
    run_->inUpdateMode = false;
    TsplBinding().Close();
    ShowInformation(LangText(QStringLiteral("_DownloadSuccess")));
}

void UpdateDialogBase::Cancel()
{
    timSend.stop();
    Stopped();
    stopped_ = run_;
    stopped_->link.Cancel();
    run_ = std::make_shared<UpdateRun>();
    worker_.EndRun();
    SetSending(false);
    if (!StepInFlight()) {
        TsplBinding().Close();
        FinishStop();
        return;
    }
    // The port is closed by the worker once the step in flight has ended, and no new start
    // comes before that.
    worker_.Start([] { TsplBinding().Close(); });
    DownloadButton()->setEnabled(false);
}

void UpdateDialogBase::FinishStop()
{
    if (StepInFlight()) return;
    const bool inUpdateMode = stopped_ && stopped_->inUpdateMode;
    stopped_.reset();
    DownloadButton()->setEnabled(true);
    if (inUpdateMode)
        Ui().ShowMessage(UpdateModeNote(), LangText(QStringLiteral("_MSG_Title_Warn")), MessageIcon::Warning,
                         MessageButtons::Ok);
}

void UpdateDialogBase::reject()
{
    timSend.stop();
    if (sending_)
        Cancel();
    else if (!StepInFlight())
        TsplBinding().Close();
    QDialog::reject();
}
