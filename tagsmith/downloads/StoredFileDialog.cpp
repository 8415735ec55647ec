#include "StoredFileDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "PrinterCMD.h"
#include "StoredDownload.h"
#include "UiServices.h"
#include "IniTexts.h"

StoredFileDialog::StoredFileDialog(QWidget* parent, const char* listKey)
    : QDialog(parent), listKey_(QString::fromLatin1(listKey))
{
    // The initial transfer object needs the key too, as later ones are made from the object before
    // them.
    transfer_->listKey = listKey_;
    worker_.SetIdleHandler([this] { WorkerIdle(); });
}

StoredFileDialog::~StoredFileDialog()
{
    // A transfer under way stops at its next block and gives the port back on its own.
    if (worker_.Busy()) transfer_->cancel = -1;
}

void StoredFileDialog::CreateTransferControls()
{
    btnDownload = new QPushButton(this);
    lblCarPosi = new QLabel(this);
    cmbLakeBoart = new QComboBox(this);
    cmbLakeBoart->setEnabled(false);
    pbDownload = new QProgressBar(this);
    pbDownload->setTextVisible(false);
    lblProgressInfo = new QLabel(this);
    lblDLI = new QLabel(this);
    lblDLI2 = new QLabel(this);
    lblSpaceInfo = new QLabel(this);
    ShowProgress(false);
}

void StoredFileDialog::InitTransferTexts()
{
    // The caption follows the running state, so setting the texts again during a transfer keeps
    // the cancel wording.
    btnDownload->setText(LangText(transferring_ ? QStringLiteral("msgCC") : QStringLiteral("msgDL")));
    NameControl(lblCarPosi, cmbLakeBoart, LangText(QStringLiteral("FormDLFile_lblCarPosi")));
    // Emptied first so that setting the texts again does not double the entries. RAM stays at
    // index 0 and flash at 1, because the index itself is passed on as the chosen storage.
    cmbLakeBoart->clear();
    cmbLakeBoart->addItems({RamText(), FlashText()});
    lblProgressInfo->setText(LangText(QStringLiteral("FormDLF_ProgressInfo")));
    pbDownload->setAccessibleName(lblProgressInfo->text());
    lblDLI->setText(QStringLiteral("0"));
    lblDLI2->setText(LangText(QStringLiteral("FormDLF_DLI2")));
}

QString StoredFileDialog::RamText() const { return LangText(QStringLiteral("FormDLFile_cmbLakeBoart1")); }
QString StoredFileDialog::FlashText() const { return LangText(QStringLiteral("FormDLFile_cmbLakeBoart2")); }

void StoredFileDialog::SetTransferring(bool running)
{
    transferring_ = running;
    btnDownload->setText(LangText(running ? QStringLiteral("msgCC") : QStringLiteral("msgDL")));
}

void StoredFileDialog::ShowProgress(bool visible)
{
    for (QWidget* progress : std::initializer_list<QWidget*>{pbDownload, lblProgressInfo, lblDLI, lblDLI2})
        progress->setVisible(visible);
}

void StoredFileDialog::StartTransfer(QByteArray data)
{
    // Each download has its own transfer and run, so a late word from a cancelled one is dropped.
    transfer_ = NextTransfer(*transfer_, std::move(data), cmbLakeBoart->currentIndex());
    // The maximum is at least 1, since a QProgressBar with the range 0 to 0 shows a busy animation
    // instead of a value.
    pbDownload->setRange(0, std::max(transfer_->blockCount, 1));
    pbDownload->setValue(0);
    lblDLI->setText(QStringLiteral("0"));
    lblDLI2->setText(LangText(QStringLiteral("FormDLF_DLI2")).replace(QLatin1String("{1}"), QString::number(transfer_->blockCount)));
    ShowProgress(true);
    StartThreadedTransfer(
        worker_, transfer_,
        [this](int kilobytes) {
            // The bar counts blocks while the label counts kilobytes, so the kilobytes are divided
            // by the size of a block.
            pbDownload->setValue(kilobytes / DownloadKilobytesPerBlock);
            lblDLI->setText(QString::number(kilobytes));
        },
        [this](const TransferCompletion& completion) { TransferEnded(completion); });
    LockForTransfer(true);
}

void StoredFileDialog::CancelTransfer()
{
    // Whether the worker is busy is read once, before the cancel, so the button and the note
    // follow the same answer even if the transfer ends in between.
    const bool running = worker_.Busy();
    transfer_->cancel = -1;
    // The button stays disabled until WorkerIdle, which keeps a new transfer from starting while
    // the old one still has its last block to end.
    if (running) btnDownload->setEnabled(false);
    SetTransferring(false);
    if (running) NotePartialFile();
}

void StoredFileDialog::reject()
{
    // Read before EndRun, so that the decisions below rest on the state the window had when it was
    // closed.
    const bool running = worker_.Busy();
    if (running) transfer_->cancel = -1;
    worker_.EndRun();
    // After CancelTransfer the worker may still be busy, but transferring_ is already false, so
    // closing then does not show the note a second time.
    if (running && transferring_) NotePartialFile();
    SetTransferring(false);
    // A busy worker still holds the port, so the controls stay locked in the hidden window and
    // WorkerIdle frees them for the next showing.
    LockForTransfer(running);
    if (running) btnDownload->setEnabled(false);
    QDialog::reject();
}

void StoredFileDialog::WorkerIdle()
{
    btnDownload->setEnabled(true);
    LockForTransfer(false);
}

void StoredFileDialog::NotePartialFile()
{
    Ui().ShowMessage(PartialStoredFileNote(PartialName(), DeleteOneButton()->text()), LangText(QStringLiteral("_MSG_Title_Warn")),
                     MessageIcon::Warning, MessageButtons::Ok);
}

void StoredFileDialog::TransferEnded(const TransferCompletion& completion)
{
    LockForTransfer(false);
    SetTransferring(false);
    switch (completion.outcome) {
        case TransferOutcome::Completed:
            FillStoredFileList(FileList(), completion.listReply, RamText(), FlashText());
            ShowSpaceInfo(lblSpaceInfo, completion.space);
            if (completion.space.answered()) lastSpace_ = completion.space;
            ShowInformation(LangText(QStringLiteral("_DownloadSuccess")));
            break;
        case TransferOutcome::Cancelled:
            // The cancel has told of the partial file; the list shows whether the printer kept it.
            if (isVisible()) RefreshListQuietly();
            break;
        default:
            if (!isVisible()) break;  // closed meanwhile: the close has told of it
            // One message: what failed and what the printer may keep. A printer gone mid-transfer
            // cannot give its list, and that is no second failure to tell.
            ShowError(WithPartialNote(ThreadedTransferErrorText(completion.outcome),
                                      PartialStoredFileNote(PartialName(), DeleteOneButton()->text())));
            RefreshListQuietly();
            break;
    }
}

void StoredFileDialog::RefreshList()
{
    // Without the port the list keeps its old rows.
    if (!AcquirePort()) return;
    FillStoredFileList(FileList(), KeyGetVal(listKey_), RamText(), FlashText());
    ReleasePort();
}

void StoredFileDialog::RefreshListQuietly()
{
    if (PortHeld()) {
        RefreshList();
        return;
    }
    int32_t result = 0;
    if (!OpenPrinterPortSilently(result)) return;
    FillStoredFileList(FileList(), KeyGetVal(listKey_), RamText(), FlashText());
    ClosePrinterPort();
}

void StoredFileDialog::QuerySpace() { RunSpaceQuery(cmbLakeBoart->currentIndex(), *transfer_, lblSpaceInfo, &lastSpace_); }

bool StoredFileDialog::RefusedForSpace(qint64 size)
{
    const QString refusal = FreeSpaceRefusal(lastSpace_);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return true;
    }
    if (size <= transfer_->freeSpace) return false;
    ShowNoSpace();
    return true;
}

void StoredFileDialog::DeleteChosenFile(bool askWhenNoneChosen, bool requerySpace)
{
    if (!AcquirePort()) return;
    QTreeWidgetItem* row = FileList()->currentItem();
    if (!row) {
        ReleasePort();
        if (askWhenNoneChosen)
            Ui().ShowMessage(LangText(QStringLiteral("msgsi")), LangText(QStringLiteral("_MSG_Title_Warn")),
                             MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    const QString name = StoredFileName(row, RamText());
    if (StoredNameSendable(name)) {
        DeleteStoredFile(listKey_, name);
        delete row;
        if (requerySpace) QuerySpace();
    }
    ReleasePort();
}

void StoredFileDialog::DeleteAllFiles(bool requerySpace)
{
    if (!AcquirePort()) return;
    QTreeWidget* list = FileList();
    QList<QTreeWidgetItem*> deleted;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        const QString name = StoredFileName(row, RamText());
        if (!StoredNameSendable(name)) continue;
        DeleteStoredFile(listKey_, name);
        deleted.append(row);
    }
    qDeleteAll(deleted);
    if (requerySpace) QuerySpace();
    ReleasePort();
}
