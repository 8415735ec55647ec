/*
 * Joins the download dialogs' widgets to the transfer engine. A space query feeds both the label
 * and the transfer's free space, the next transfer object inherits that figure, and the worker
 * runs that object while its progress comes back to the dialog as posted closures. The list and
 * the space label treat an empty answer as no news and stay as they are.
 */
#include "DownloadDialogSupport.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "PrinterCMD.h"
#include "UiServices.h"
#include "IniTexts.h"

void FillStoredFileList(QTreeWidget* list, const QString& reply, const QString& ramText, const QString& flashText)
{
    if (reply.isEmpty()) return;
    list->clear();
    for (const StoredFileRow& row : ParseStoredFileList(reply))
        new QTreeWidgetItem(list, {row.ram ? ramText : flashText, row.name});
}

// ramText must be the same text the list was filled with; with any other text a RAM row would get
// the flash prefix.
QString StoredFileName(const QTreeWidgetItem* row, const QString& ramText)
{
    return StoragePrefix(row->text(0) == ramText) + row->text(1);
}

void ShowSpaceInfo(QLabel* label, const SpaceAnswer& answer)
{
    if (!answer.answered()) return;
    label->setText(SpaceInfoText(LangText(QStringLiteral("FormDLF_SpaceInfo")), answer));
    label->setVisible(true);
}

bool RunSpaceQuery(int storageItem, DownloadTransfer& transfer, QLabel* label, SpaceAnswer* answered)
{
    if (!AcquirePort()) return false;
    // Nothing here releases the port again: it stays held after the query, and a later transfer
    // gives it back when it ends.
    const SpaceAnswer answer = QueryStorageSpace(storageItem);
    if (answered) *answered = answer;
    // An answer whose figure is not a sane number stores 0 here.
    if (answer.answered()) transfer.freeSpace = answer.freeBytes();
    ShowSpaceInfo(label, answer);
    return true;
}

std::shared_ptr<DownloadTransfer> NextTransfer(const DownloadTransfer& last, QByteArray data, int storageItem)
{
    auto next = std::make_shared<DownloadTransfer>();
    next->Reset(std::move(data));
    next->listKey = last.listKey;
    next->storageItem = storageItem;
    next->freeSpace = last.freeSpace.load();
    return next;
}

QString ThreadedTransferErrorText(TransferOutcome outcome)
{
    // Every outcome but ChecksumError gets the I/O text, even Completed and Cancelled, so ask only
    // after a failure.
    return LangText(outcome == TransferOutcome::ChecksumError ? QStringLiteral("_Err_CheckSum")
                                                              : QStringLiteral("FormGDL_ErrIO"));
}

void ShowNoSpace()
{
    Ui().ShowMessage(LangText(QStringLiteral("mNoSP")), LangText(QStringLiteral("_MSG_Title_Warn")),
                     MessageIcon::Warning, MessageButtons::Ok);
}

void StartThreadedTransfer(StepWorker& worker, std::shared_ptr<DownloadTransfer> transfer,
                           std::function<void(int kilobytes)> progress, std::function<void(const TransferCompletion&)> done)
{
    worker.NewRun();
    const StepWorker::Poster post = worker.Post();
    // The step holds its own copies because it can outlast this call. Only the inner callback may
    // use references, since RunThreadedTransfer calls it before returning; what it posts copies
    // again.
    worker.Start<TransferCompletion>(
        [transfer, post, progress] {
            return RunThreadedTransfer(*transfer, [&post, &progress](int kilobytes) {
                post([progress, kilobytes] { progress(kilobytes); });
            });
        },
        std::move(done));
}
