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
}

UpdateDialogBase::~UpdateDialogBase()
{
    timSend.stop();
    link_.Cancel();
    // Only on shutdown can a step still be in flight here; a cancelled step ends at its next
    // read or write.
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void UpdateDialogBase::Adopt(QThread* worker)
{
    if (worker_) {
        worker_->wait();  // the previous step has posted its answer already
        delete worker_;
    }
    worker_ = worker;
    worker_->start();
}

void UpdateDialogBase::SetSending(bool sending)
{
    sending_ = sending;
    DownloadButton()->setText(DownloadText(sending));
}

void UpdateDialogBase::BeginSending()
{
    link_.Reset();
    closeRequested_ = false;
    inUpdateMode_ = false;
    SetSending(true);
}

void UpdateDialogBase::FailWith(const QString& text)
{
    timSend.stop();
    SetSending(false);
    TsplBinding().Close();
    ShowError(inUpdateMode_ ? WithUpdateModeNote(text) : text);
}

void UpdateDialogBase::Succeed()
{
    timSend.stop();
    SetSending(false);
    inUpdateMode_ = false;
    TsplBinding().Close();
    ShowInformation(LangText(QStringLiteral("_DownloadSuccess")));
}

void UpdateDialogBase::Cancel()
{
    timSend.stop();
    link_.Cancel();
    SetSending(false);
    // No new start until the step in flight has come back and the port is closed.
    if (StepInFlight())
        DownloadButton()->setEnabled(false);
    else
        FinishStop();
}

void UpdateDialogBase::FinishStop()
{
    if (StepInFlight()) return;
    DownloadButton()->setEnabled(true);
    TsplBinding().Close();
    if (inUpdateMode_) {
        inUpdateMode_ = false;
        Ui().ShowMessage(UpdateModeNote(), LangText(QStringLiteral("_MSG_Title_Warn")), MessageIcon::Warning,
                         MessageButtons::Ok);
    }
    if (closeRequested_) {
        closeRequested_ = false;
        QDialog::reject();
    }
}

void UpdateDialogBase::reject()
{
    if (sending_ || StepInFlight()) {
        closeRequested_ = true;
        if (sending_) Cancel();
        return;
    }
    timSend.stop();
    TsplBinding().Close();
    QDialog::reject();
}
