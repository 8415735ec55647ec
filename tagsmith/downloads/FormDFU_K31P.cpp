#include "FormDFU_K31P.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "LanguageFont.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "FileAccess.h"
#include "PortAccess.h"
#include "PrinterBinding.h"
#include "SendableFile.h"
#include "mdlGlobal.h"

TAGSMITH_REGISTER_DIALOG(TfrmDFU_K31P)

TfrmDFU_K31P::TfrmDFU_K31P(QWidget* parent) : UpdateDialogBase(parent)
{
    setObjectName(QStringLiteral("TfrmDFU_K31P"));
    lblSelectFile = new QLabel(this);
    CreateFileControls(this, 360);
    CreateTransferControls();

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(lblSelectFile);
    fileRow->addWidget(txtFilePath, 1);
    fileRow->addWidget(btnSelectFile);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(pbDownload);
    layout->addWidget(lblProgressInfo);
    layout->addLayout(NewButtonRow());
}

QString TfrmDFU_K31P::DownloadText(bool sending) const
{
    // The same two texts serve the button at rest and while a transfer runs.
    return LangText(sending ? QStringLiteral("FormDownloadFont_btnDownload1") : QStringLiteral("FormDownloadFont_btnDownload"));
}

void TfrmDFU_K31P::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormDFU_K31P_Caption")));
    ui::NameControl(lblSelectFile, txtFilePath, LangText(QStringLiteral("FormDFU_K31P_lblSelectFile")));
    // Reads the label's text, so it has to follow the call that names the label.
    btnSelectFile->setAccessibleName(lblSelectFile->text());
    // Asks for the current state, so setting the texts again during a transfer keeps the sending
    // text on the button.
    btnDownload->setText(DownloadText(Sending()));
    btnClose->setText(LangText(QStringLiteral("_Close")));
    pbDownload->setAccessibleName(LangText(QStringLiteral("FormDFU_K31P_Caption")));
}

void TfrmDFU_K31P::btnSelectFileClick()
{
    const QString path = Ui().OpenFileDialog(lblSelectFile->text(), QString());
    // An empty path means that nothing was chosen; the earlier entry then stays.
    if (!path.isEmpty()) txtFilePath->setText(path);
}

void TfrmDFU_K31P::btnDownloadClick()
{
    if (!MayStart()) return;
    const QString path = txtFilePath->text();
    if (!FileThere(path)) return;
    QString readError;
    QByteArray file = ReadFileBytes(path, &readError);
    if (!readError.isEmpty()) {
        ShowError(readError);
        return;
    }
    // A file that is no firmware never switches the printer into its update mode.
    const QString refusal = SendableFileRefusal(SendableKind::Firmware, path, file);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    if (!OpenPrinter()) return;
    update_ = std::make_shared<FirmwareUpdate>(std::move(file), CurPortString, Link());
    packetsShown_ = 0;
    pbDownload->setValue(0);
    lblProgressInfo->clear();
    BeginSending();
    const std::shared_ptr<FirmwareUpdate> update = update_;
    RunStep<FirmwareStep>(
        [run = Run(), update] {
            run->versionBefore = ReadPrinterVersion();
            const FirmwareStep step = update->EnterUpdateMode();
            // Known at once, so a cancel during the wait that follows tells the user too.
            if (update->InUpdateMode()) run->inUpdateMode = true;
            return step;
        },
        [this](const FirmwareStep& step) { UpdateModeAnswered(step); });
}

void TfrmDFU_K31P::UpdateModeAnswered(const FirmwareStep& step)
{
    if (step.failure != FirmwareFailure::None) {
        Failed(step);
        return;
    }
    // Possible only now that the packet length is known. An empty file has a packet count of 0,
    // and a bar with the range 0 to 0 would show Qt's busy animation, hence at least 1.
    pbDownload->setRange(0, std::max(update_->Plan().PacketCount(), 1));
    pbDownload->setValue(0);
    timSend.start();
}

void TfrmDFU_K31P::timSendTimer()
{
    timSend.stop();
    const std::shared_ptr<FirmwareUpdate> update = update_;
    RunStep<FirmwareStep>(
        [this, run = Run(), post = Post(), update] {
            // this only travels in the posted call, which runs while the window lives.
            const FirmwareStep step = update->SendNextPacket([this, &post, update] {
                const int packets = update->PacketIndex();
                post([this, packets] { PacketWritten(packets); });
            });
            // The printer took the image: what it reports now stands beside what it did before.
            if (step.failure == FirmwareFailure::None && step.finished) run->versionAfter = ReadPrinterVersion();
            return step;
        },
        [this](const FirmwareStep& step) { PacketAnswered(step); });
}

void TfrmDFU_K31P::PacketWritten(int packets)
{
    packetsShown_ = packets;
    const FirmwarePlan& plan = update_->Plan();
    // Setting a QProgressBar beyond its maximum has no effect, so the count is limited to it. An
    // empty file's single packet fills the bar, 1 of 1.
    pbDownload->setValue(std::min(packets, pbDownload->maximum()));
    // For 10000 bytes in packets of 4096, after the second packet "{1}" becomes 10 and "{2}"
    // becomes 8.
    lblProgressInfo->setText(LangText(QStringLiteral("FormDownloadFont_lblProgressInfo"))
                                 .replace(QLatin1String("{1}"), QString::number(plan.FileKilobytes()))
                                 .replace(QLatin1String("{2}"), QString::number(plan.KilobytesAfter(packets))));
}

void TfrmDFU_K31P::PacketAnswered(const FirmwareStep& step)
{
    if (step.failure != FirmwareFailure::None) {
        Failed(step);
        return;
    }
    if (!step.finished) {
        timSend.start();
        return;
    }
    Succeed(VersionChangeText(Run()->versionBefore, Run()->versionAfter));
}

void TfrmDFU_K31P::Failed(const FirmwareStep& step)
{
    // A port that would not open again (after the switch into update mode, or for the
    // packet-length request) is told as such, once, with the update mode the printer may wait in;
    // a packet length or an echoed offset the printer should not have said is named.
    FailWith(FirmwareFailureText(step, CurPortString));
}
