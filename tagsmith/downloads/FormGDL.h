// General download: sends an update package to printers that take their firmware and
// resources as a package of entries. Choosing a package lists its entries and refuses a damaged
// one at once; the download switches the printer into its update mode with do "dfu" and streams
// the package, one step per tick of the form timer, each step on a worker.
#pragma once

#include <memory>

#include "UpdateDialogBase.h"
#include "UpdatePackage.h"

class QGroupBox;
class QLabel;
class QTreeWidget;

class TfrmGDL : public UpdateDialogBase {
    Q_OBJECT

public:
    explicit TfrmGDL(QWidget* parent = nullptr);

    QGroupBox* gpbSelectFile = nullptr;
    QLabel* lblImagesList = nullptr;
    QTreeWidget* lvDetails = nullptr;

    void InitLanguage() override;
    void btnSelectFileClick() override;
    void btnDownloadClick() override;
    void timSendTimer() override;

protected:
    QString DownloadText(bool sending) const override;

private:
    // Takes the package at path, or refuses it with a message; false when refused.
    bool LoadPackage(const QString& path);
    void ClearPackage();
    void StepAnswered(const PackageStep& step);
    void ShowProgress(qint64 stepsDone);
    void ShowProgressControls(bool visible);

    QByteArray package_;
    PackageLayout layout_;
    std::shared_ptr<PackageUpdate> update_;
};
