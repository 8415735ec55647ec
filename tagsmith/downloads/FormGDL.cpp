#include "FormGDL.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "LanguageFont.h"
#include "PrinterCMD.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "FileAccess.h"
#include "PortAccess.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

TAGSMITH_REGISTER_DIALOG(TfrmGDL)

namespace {
// Column texts when the language file has none.
constexpr const char* ColumnDefaults[] = {"File Name", "File Size(Byte)", "Version", "Type"};
}  // namespace

TfrmGDL::TfrmGDL(QWidget* parent) : UpdateDialogBase(parent)
{
    setObjectName(QStringLiteral("TfrmGDL"));
    gpbSelectFile = new QGroupBox(this);
    CreateFileControls(gpbSelectFile, 360);
    lblImagesList = new QLabel(this);
    lvDetails = new QTreeWidget(this);
    lvDetails->setColumnCount(4);
    lvDetails->setRootIsDecorated(false);
    lvDetails->setSelectionMode(QAbstractItemView::SingleSelection);
    // By default Qt stretches the last column. With that off, the spare width goes to the file
    // name alone.
    lvDetails->header()->setStretchLastSection(false);
    lvDetails->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvDetails->setMinimumHeight(140);
    CreateTransferControls();

    auto* fileRow = new QHBoxLayout(gpbSelectFile);
    fileRow->addWidget(txtFilePath, 1);
    fileRow->addWidget(btnSelectFile);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gpbSelectFile);
    layout->addWidget(lblImagesList);
    layout->addWidget(lvDetails, 1);
    layout->addWidget(pbDownload);
    layout->addWidget(lblProgressInfo);
    layout->addLayout(NewButtonRow());
    ShowProgressControls(false);
}

QString TfrmGDL::DownloadText(bool sending) const
{
    return LangText(sending ? QStringLiteral("FormDownloadFile_TSPL_btnDownload1")
                            : QStringLiteral("FormDownloadFile_TSPL_btnDownload"));
}

void TfrmGDL::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormDownloadFile_TSPL_Cpation")));
    gpbSelectFile->setTitle(LangText(QStringLiteral("FormGDL_gpbSelectFile")));
    txtFilePath->setAccessibleName(gpbSelectFile->title());
    btnSelectFile->setAccessibleName(gpbSelectFile->title());
    // The entries of the chosen package, not pictures stored in the printer.
    ui::NameControl(lblImagesList, lvDetails, LangText(QStringLiteral("FormGDL_lblDetails")));
    QStringList columns;
    for (int i = 0; i < 4; ++i) {
        // The keys count from 1 and the array from 0: i = 0 reads FormGDL_lvDetails_Col1 and falls
        // back to ColumnDefaults[0].
        const QString text = LangText(QStringLiteral("FormGDL_lvDetails_Col%1").arg(i + 1));
        columns.append(text.isEmpty() ? QString::fromLatin1(ColumnDefaults[i]) : text);
    }
    lvDetails->setHeaderLabels(columns);
    btnDownload->setText(DownloadText(Sending()));
    btnClose->setText(LangText(QStringLiteral("_Close")));
    pbDownload->setAccessibleName(LangText(QStringLiteral("FormGDL_gpbSelectFile")));
}

void TfrmGDL::ShowProgressControls(bool visible)
{
    pbDownload->setVisible(visible);
    lblProgressInfo->setVisible(visible);
}

// Empties the bytes, the layout, the path and the list as one, so the window never lists entries
// of a package it does not hold.
void TfrmGDL::ClearPackage()
{
    package_.clear();
    layout_ = {};
    txtFilePath->clear();
    lvDetails->clear();
}

bool TfrmGDL::LoadPackage(const QString& path)
{
    // Comes before the read, so a file that is refused leaves no package chosen, not the earlier
    // one.
    ClearPackage();
    QString readError;
    QByteArray package = ReadFileBytes(path, &readError);
    // Goes by the error text, not by the size: an empty file passes here and is left to the
    // Sendable check.
    if (!readError.isEmpty()) {
        ShowError(readError);
        return false;
    }
    const PackageLayout layout = WalkPackage(package);
    if (!layout.Sendable()) {
        // A damaged package is never taken: nothing of it can be sent.
        ShowError(PackageDamageText(layout));
        return false;
    }
    txtFilePath->setText(path);
    for (const PackageEntryInfo& entry : layout.entries) {
        auto* row = new QTreeWidgetItem(lvDetails);
        row->setText(0, entry.name);
        row->setText(1, QString::number(entry.size));
        row->setText(2, entry.version);
        row->setText(3, QString::number(entry.type));
    }
    // Has to wait until the rows are in, as it measures their contents. Column 0 is left out
    // because it stretches.
    for (int column = 1; column < 4; ++column) lvDetails->resizeColumnToContents(column);
    // Stored last, once the package has been accepted. The walk and the list above still needed
    // the local copy.
    package_ = std::move(package);
    layout_ = layout;
    return true;
}

void TfrmGDL::btnSelectFileClick()
{
    const QString path = Ui().OpenFileDialog(gpbSelectFile->title(), QString());
    if (path.isEmpty()) return;
    LoadPackage(path);
    // Takes away the bar and text of an earlier run, whether or not the new package was accepted.
    // A cancelled dialog returns before this and changes nothing.
    ShowProgressControls(false);
}

void TfrmGDL::btnDownloadClick()
{
    if (!MayStart() || !FileThere(txtFilePath->text())) return;
    // The version before the update, to show beside the one after; a port that would not open
    // is told once, by the request that follows.
    QString before;
    int32_t openResult = 0;
    if (OpenPrinterPortSilently(openResult)) {
        before = ReadPrinterVersion();
        ClosePrinterPort();
    }
    if (KeyDo(QString::fromLatin1(Key_dfu)) != 0) {
        // The request did not reach the printer: it is not in its update mode.
        ShowError(LangText(QStringLiteral("FormGDL_ErrIO")));
        return;
    }
    // KeyDo has shown its open failure already and sent nothing.
    if (LastResult != 0) return;
    BeginSending();
    Run()->inUpdateMode = true;
    Run()->versionBefore = before;
    const int32_t opened = TsplBinding().Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        FailWith(OpenErrorText(opened, CurPortString));
        return;
    }
    update_ = std::make_shared<PackageUpdate>(package_, Link());
    ShowProgressControls(true);
    pbDownload->setRange(0, static_cast<int>(std::max<qint64>(layout_.stepCount, 1)));
    ShowProgress(0);
    timSend.start();
}

void TfrmGDL::timSendTimer()
{
    timSend.stop();
    const std::shared_ptr<PackageUpdate> update = update_;
    RunStep<PackageStep>(
        [run = Run(), update] {
            const PackageStep step = update->Step();
            // The printer took the package: what it reports now stands beside what it did before.
            if (step.outcome == PackageOutcome::Success) run->versionAfter = ReadPrinterVersion();
            return step;
        },
        [this](const PackageStep& step) { StepAnswered(step); });
}

void TfrmGDL::ShowProgress(qint64 stepsDone)
{
    // The bar stops at its maximum while the text shows the true count: at 13 steps done of 12,
    // the bar stands at 12 and the text gives 13.
    pbDownload->setValue(static_cast<int>(std::min<qint64>(stepsDone, pbDownload->maximum())));
    lblProgressInfo->setText(LangText(QStringLiteral("FormGDL_lblProgressInfo"))
                                 .replace(QLatin1String("{1}"), QString::number(layout_.stepCount))
                                 .replace(QLatin1String("{2}"), QString::number(stepsDone)));
}

void TfrmGDL::StepAnswered(const PackageStep& step)
{
    ShowProgress(update_->StepsDone());
    switch (step.outcome) {
        case PackageOutcome::Continue:
            timSend.start();
            return;
        case PackageOutcome::Success:
            Succeed(VersionChangeText(Run()->versionBefore, Run()->versionAfter));
            return;
        case PackageOutcome::WriteError:
            FailWith(LangText(QStringLiteral("FormGDL_ErrIO")));
            return;
        case PackageOutcome::NoStatus:
            FailWith(LangText(QStringLiteral("_Err_ReadData")));
            return;
        case PackageOutcome::Refused:
            FailWith(PackageStatusText(step.status));
            return;
        case PackageOutcome::Cancelled:
            // A cancel always stops the run first; nothing is left to do here.
            return;
    }
}
