// Pieces the download dialogs share: the stored-file list, the free-space label, the progress
// controls and the messages of a threaded transfer.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "DownloadEngine.h"
#include "StepWorker.h"
#include "WidgetKit.h"

class QDialog;
class QLabel;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Replaces the rows of list with those of a stored-file list answer; an empty answer leaves the
// list as it is. The first column is the storage selector's text of RAM or flash.
void FillStoredFileList(QTreeWidget* list, const QString& reply, const QString& ramText, const QString& flashText);
// The prefixed name of a row: "R_" when its storage column reads as the RAM item, else "E_".
QString StoredFileName(const QTreeWidgetItem* row, const QString& ramText);
// Fills the free-space label from the answers and shows it; unanswered leaves it as it was.
void ShowSpaceInfo(QLabel* label, const SpaceAnswer& answer);
// Space query of the dialogs: opens the port (held) unless it is held already, asks, keeps
// the free space in the transfer and fills the label; answered, when given, gets the answers.
// False when the port would not open.
bool RunSpaceQuery(int storageItem, DownloadTransfer& transfer, QLabel* label, SpaceAnswer* answered = nullptr);
// A fresh transfer of data for the next download, keeping the free space and the list key of
// the last one.
std::shared_ptr<DownloadTransfer> NextTransfer(const DownloadTransfer& last, QByteArray data, int storageItem);
// The message of a failed threaded transfer: "FormGDL_ErrIO" or "_Err_CheckSum".
QString ThreadedTransferErrorText(TransferOutcome outcome);
// "mNoSP" with the warning caption.
void ShowNoSpace();
// A label naming a control for the eye and for the accessibility tree: the widget kit's.
using ui::NameControl;

// Starts transfer on worker as a new run (RunThreadedTransfer): progress (kilobytes) and done
// run on the window thread while the run lasts. The step owns the transfer, so it ends on its
// own, port given back, when the dialog has gone.
void StartThreadedTransfer(StepWorker& worker, std::shared_ptr<DownloadTransfer> transfer,
                           std::function<void(int kilobytes)> progress, std::function<void(const TransferCompletion&)> done);
