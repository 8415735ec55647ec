// What the font and the picture download windows share: the RAM and flash texts of the storage
// selector, a file's transfer into the printer's storage on the window's worker with its
// progress controls and the free-space label, the transfer's start and end, deleting one or all
// stored files, and closing while a transfer runs. Each window adds its own controls and rules.
#pragma once

#include <QDialog>
#include <memory>

#include "DownloadDialogSupport.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class StoredFileDialog : public QDialog {
    Q_OBJECT

public:
    ~StoredFileDialog() override;

    QPushButton* btnDownload = nullptr;  // starts a transfer, cancels a running one
    QLabel* lblCarPosi = nullptr;
    QComboBox* cmbLakeBoart = nullptr;  // RAM or flash
    QProgressBar* pbDownload = nullptr;
    QLabel* lblProgressInfo = nullptr;
    QLabel* lblDLI = nullptr;   // kilobytes sent
    QLabel* lblDLI2 = nullptr;  // " KB / {1} KB"
    QLabel* lblSpaceInfo = nullptr;

    std::shared_ptr<DownloadTransfer> Transfer() const { return transfer_; }
    // A transfer step is under way, or its end has not reached the window yet.
    bool WorkerBusy() const { return worker_.Busy(); }

    // Close, Escape and the window's close button alike: a running transfer is cancelled and
    // ends on its own at its next block, giving the port back; the window does not wait for it,
    // and says the printer may hold part of the file.
    void reject() override;

protected:
    // listKey is the class of the stored files: "fonts" or "bitmaps".
    StoredFileDialog(QWidget* parent, const char* listKey);

    // Creates the download button, the storage selector, the progress controls and the
    // free-space label, where the window's tab order wants them.
    void CreateTransferControls();
    // Texts of the download button, the storage selector and the progress controls.
    void InitTransferTexts();

    QString RamText() const;
    QString FlashText() const;
    bool Transferring() const { return transferring_; }
    void SetTransferring(bool running);
    void ShowProgress(bool visible);

    // Starts the transfer of data into the chosen storage, after the start request was answered.
    void StartTransfer(QByteArray data);
    // The download button while transferring: the transfer stops before its next block and the
    // printer may hold part of the file. No new start until the block under way has ended.
    void CancelTransfer();
    // The stored-file list as the printer has it now (the port acquired and released).
    void RefreshList();
    // The same after a transfer ended: a printer gone meanwhile leaves the list as it is, without
    // a message of its own beside the one that told of the transfer.
    void RefreshListQuietly();
    // The space query (RunSpaceQuery), its answers kept for the next download's check.
    void QuerySpace();
    // Whether a download of size bytes is refused for the free space: the printer's answer when
    // it was no amount of bytes (named), else "mNoSP" when the file is larger. Shown.
    bool RefusedForSpace(qint64 size);
    // Deletes the chosen stored file; askWhenNoneChosen says "choose one first" when none is,
    // requerySpace asks the free space again afterwards.
    void DeleteChosenFile(bool askWhenNoneChosen, bool requerySpace);
    // Deletes every listed file whose name can be sent; the others stay listed.
    void DeleteAllFiles(bool requerySpace);

    // The list of stored files of this window.
    virtual QTreeWidget* FileList() const = 0;
    // The name of the file being transferred, and the button that deletes one: both in the note
    // that the printer may hold part of the file.
    virtual QString PartialName() const = 0;
    virtual QPushButton* DeleteOneButton() const = 0;
    // Disables the controls that would talk to the printer while the worker holds the port.
    virtual void LockForTransfer(bool busy) = 0;

    std::shared_ptr<DownloadTransfer> transfer_ = std::make_shared<DownloadTransfer>();

private:
    void TransferEnded(const TransferCompletion& completion);
    void NotePartialFile();
    void WorkerIdle();

    QString listKey_;
    SpaceAnswer lastSpace_;  // the latest answers to the space query
    bool transferring_ = false;
    StepWorker worker_{this};
};
