#include "FormDLFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "ImageConversion.h"
#include "LanguageFont.h"
#include "PrinterCMD.h"
#include "StoredDownload.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "FileAccess.h"
#include "mdlGlobal.h"

TAGSMITH_REGISTER_DIALOG(TfrmDLFile)

namespace {
constexpr const char* ScaleFactors[] = {"1.0", "1.5", "2.0", "2.5", "3.0"};
constexpr const char* CommandSets[] = {"ZPL", "DPL", "EPL", "TSPL"};

QTreeWidget* NewFileList(QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setStretchLastSection(true);
    return list;
}
}  // namespace

TfrmDLFile::TfrmDLFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDLFile"));
    lblDFUType = new QLabel(this);
    cmbFileType = new QComboBox(this);
    cmbFileType->setEnabled(false);
    lblImageTimes = new QLabel(this);
    cmbImageTimes = new QComboBox(this);
    for (const char* factor : ScaleFactors) cmbImageTimes->addItem(QString::fromLatin1(factor));
    lblPPL_File = new QLabel(this);
    cmbPPL = new QComboBox(this);
    for (const char* set : CommandSets) cmbPPL->addItem(QString::fromLatin1(set));
    lblPPL_File->setVisible(false);
    cmbPPL->setVisible(false);
    lblCarPosi = new QLabel(this);
    cmbLakeBoart = new QComboBox(this);
    cmbLakeBoart->setEnabled(false);
    lblSelectFile = new QLabel(this);
    txtFilePath = new QLineEdit(this);
    txtFilePath->setReadOnly(true);
    txtFilePath->setMinimumWidth(320);
    btnSelectFile = new QPushButton(this);
    btnDownload = new QPushButton(this);
    pbDownload = new QProgressBar(this);
    pbDownload->setTextVisible(false);
    lblProgressInfo = new QLabel(this);
    lblDLI = new QLabel(this);
    lblDLI2 = new QLabel(this);
    lblSpaceInfo = new QLabel(this);
    gpbDLFiles = new QGroupBox(this);
    lblImages = new QLabel(gpbDLFiles);
    lvImages = NewFileList(gpbDLFiles);
    btnGetAllImage = new QPushButton(gpbDLFiles);
    btnPrintImage = new QPushButton(gpbDLFiles);
    btnDelCurImage = new QPushButton(gpbDLFiles);
    btnDelAllImage = new QPushButton(gpbDLFiles);
    lblTemplates = new QLabel(gpbDLFiles);
    lvTemplates = NewFileList(gpbDLFiles);
    lblAutoTemplates = new QLabel(gpbDLFiles);
    lvAutoTemplates = NewFileList(gpbDLFiles);
    btnGetAllTmp = new QPushButton(gpbDLFiles);
    btnPrintTmp = new QPushButton(gpbDLFiles);
    btnDelCurTmp = new QPushButton(gpbDLFiles);
    btnDelAllTmp = new QPushButton(gpbDLFiles);
    btnGetAutoTmp = new QPushButton(gpbDLFiles);
    btnPrintAutoTmp = new QPushButton(gpbDLFiles);
    btnDeleteAutoTmp = new QPushButton(gpbDLFiles);
    btnSwitchAutoform = new QPushButton(gpbDLFiles);
    for (QWidget* idle : std::initializer_list<QWidget*>{lvTemplates, lvAutoTemplates, btnGetAllTmp, btnPrintTmp, btnDelCurTmp,
                                                         btnDelAllTmp, btnGetAutoTmp, btnPrintAutoTmp, btnDeleteAutoTmp,
                                                         btnSwitchAutoform})
        idle->setEnabled(false);
    ShowProgress(false);

    auto* settings = new QGridLayout;
    settings->addWidget(lblDFUType, 0, 0);
    settings->addWidget(cmbFileType, 0, 1);
    settings->addWidget(lblImageTimes, 0, 2);
    settings->addWidget(cmbImageTimes, 0, 3);
    settings->addWidget(lblCarPosi, 0, 4);
    settings->addWidget(cmbLakeBoart, 0, 5);
    settings->addWidget(lblPPL_File, 0, 6);
    settings->addWidget(cmbPPL, 0, 7);
    settings->addWidget(lblSelectFile, 1, 0);
    settings->addWidget(txtFilePath, 1, 1, 1, 4);
    settings->addWidget(btnSelectFile, 1, 5);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(pbDownload, 1);
    progressRow->addWidget(lblProgressInfo);
    progressRow->addWidget(lblDLI);
    progressRow->addWidget(lblDLI2);
    progressRow->addWidget(btnDownload);

    auto* columns = new QGridLayout(gpbDLFiles);
    const auto column = [columns](int at, QLabel* title, QTreeWidget* list, std::initializer_list<QPushButton*> buttons) {
        columns->addWidget(title, 0, at);
        columns->addWidget(list, 1, at);
        auto* stack = new QVBoxLayout;
        for (QPushButton* button : buttons) stack->addWidget(button);
        columns->addLayout(stack, 2, at);
    };
    column(0, lblImages, lvImages, {btnGetAllImage, btnPrintImage, btnDelCurImage, btnDelAllImage});
    column(1, lblTemplates, lvTemplates, {btnGetAllTmp, btnPrintTmp, btnDelCurTmp, btnDelAllTmp});
    column(2, lblAutoTemplates, lvAutoTemplates, {btnGetAutoTmp, btnPrintAutoTmp, btnDeleteAutoTmp, btnSwitchAutoform});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addLayout(progressRow);
    layout->addWidget(lblSpaceInfo);
    layout->addWidget(gpbDLFiles, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSelectFile, &QPushButton::clicked, this, &TfrmDLFile::btnSelectFileClick);
    connect(btnDownload, &QPushButton::clicked, this, &TfrmDLFile::btnDownloadClick);
    connect(btnGetAllImage, &QPushButton::clicked, this, &TfrmDLFile::btnGetAllImageClick);
    connect(btnPrintImage, &QPushButton::clicked, this, &TfrmDLFile::btnPrintImageClick);
    connect(btnDelCurImage, &QPushButton::clicked, this, &TfrmDLFile::btnDelCurImageClick);
    connect(btnDelAllImage, &QPushButton::clicked, this, &TfrmDLFile::btnDelAllImageClick);
    DisableDefaultButtons(this);
    transfer_->listKey = QString::fromLatin1(Key_bitmaps);
    worker_.SetIdleHandler([this] { WorkerIdle(); });
    // Texts from the start, so the first layout already makes room for them.
    InitLanguage();
}

TfrmDLFile::~TfrmDLFile()
{
    // A transfer under way stops at its next block and gives the port back on its own.
    if (worker_.Busy()) transfer_->cancel = -1;
}

void TfrmDLFile::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TfrmDLFile::reject()
{
    // Close, Escape and the window's close button alike: a running transfer is cancelled and
    // ends on its own at its next block, giving the port back; the window does not wait for it.
    const bool running = worker_.Busy();
    if (running) transfer_->cancel = -1;
    worker_.EndRun();
    if (running && transferring_) NotePartialImage();
    SetTransferring(false);
    LockForTransfer(running);
    if (running) btnDownload->setEnabled(false);
    QDialog::reject();
}

void TfrmDLFile::WorkerIdle()
{
    btnDownload->setEnabled(true);
    LockForTransfer(false);
}

void TfrmDLFile::NotePartialImage()
{
    Ui().ShowMessage(PartialStoredFileNote(storedName_, btnDelCurImage->text()), LangText(QStringLiteral("_MSG_Title_Warn")),
                     MessageIcon::Warning, MessageButtons::Ok);
}

void TfrmDLFile::RefreshImageList()
{
    if (!AcquirePort()) return;
    FillStoredFileList(lvImages, KeyGetVal(QString::fromLatin1(Key_bitmaps)), RamText(), FlashText());
    ReleasePort();
}

QString TfrmDLFile::RamText() const { return LangText(QStringLiteral("FormDLFile_cmbLakeBoart1")); }
QString TfrmDLFile::FlashText() const { return LangText(QStringLiteral("FormDLFile_cmbLakeBoart2")); }

QString TfrmDLFile::ScratchBitmapPath() const
{
    const QString path = CurrentConfiguration()->cbtBitmapPath;
    return path.isEmpty() ? ProgramFolder() + QStringLiteral("CBT.bmp") : path;
}

int TfrmDLFile::WidthLimitForDpi(const QString& dpiAnswer) { return ::WidthLimitForDpi(dpiAnswer); }

void TfrmDLFile::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormDLFile_Caption")));
    NameControl(lblDFUType, cmbFileType, LangText(QStringLiteral("FormDLFile_lblDFUType")));
    cmbFileType->clear();
    for (const char* key : {"FormDLFile_cmbFileType_1", "FormDLFile_cmbFileType_2", "FormDLFile_cmbFileType_3"})
        cmbFileType->addItem(LangText(QString::fromLatin1(key)));
    NameControl(lblImageTimes, cmbImageTimes, LangText(QStringLiteral("FormDLFile_lblImageTimes")));
    NameControl(lblPPL_File, cmbPPL, LangText(QStringLiteral("FormDLFile_lblPPL_File")));
    NameControl(lblCarPosi, cmbLakeBoart, LangText(QStringLiteral("FormDLFile_lblCarPosi")));
    cmbLakeBoart->clear();
    cmbLakeBoart->addItems({RamText(), FlashText()});
    NameControl(lblSelectFile, txtFilePath, LangText(QStringLiteral("FormDLFile_lblSelectFile")));
    btnSelectFile->setText(LangText(QStringLiteral("FormDLFile_btnSelectFile")));
    btnSelectFile->setAccessibleName(lblSelectFile->text());
    btnDownload->setText(LangText(transferring_ ? QStringLiteral("msgCC") : QStringLiteral("msgDL")));
    lblProgressInfo->setText(LangText(QStringLiteral("FormDLF_ProgressInfo")));
    pbDownload->setAccessibleName(lblProgressInfo->text());
    lblDLI->setText(QStringLiteral("0"));
    lblDLI2->setText(LangText(QStringLiteral("FormDLF_DLI2")));
    gpbDLFiles->setTitle(LangText(QStringLiteral("FormDLFile_gpbDLFiles")));
    const QString storageTitle = LangText(QStringLiteral("FormDLF_lvFontsItem0"));
    struct Column {
        QLabel* title;
        QTreeWidget* list;
        const char* titleKey;
        const char* nameKey;
    };
    for (const Column& c : {Column{lblImages, lvImages, "FormDLFile_cmbFileType_1", "FormDLFile_lvImagesItem1"},
                            Column{lblTemplates, lvTemplates, "FormDLFile_cmbFileType_2", "FormDLFile_lvModulItem1"},
                            Column{lblAutoTemplates, lvAutoTemplates, "FormDLFile_cmbFileType_3", "FormDLFile_lvModulItem1"}}) {
        NameControl(c.title, c.list, LangText(QString::fromLatin1(c.titleKey)));
        c.list->setHeaderLabels({storageTitle, LangText(QString::fromLatin1(c.nameKey))});
    }
    struct Caption {
        QPushButton* button;
        const char* key;
    };
    for (const Caption& c : {Caption{btnGetAllImage, "FormDLFile_btnGetAllImage"}, Caption{btnPrintImage, "FormDLFile_btnPrintImage"},
                             Caption{btnDelCurImage, "FormDLFile_btnDelCurImage"}, Caption{btnDelAllImage, "FormDLFile_btnDelAllImage"},
                             Caption{btnGetAllTmp, "FormDLFile_btnGetAllTmp"}, Caption{btnPrintTmp, "FormDLFile_btnPrintTmp"},
                             Caption{btnDelCurTmp, "FormDLFile_btnDelCurTmp"}, Caption{btnDelAllTmp, "FormDLFile_btnDelAllTmp"},
                             Caption{btnGetAutoTmp, "FormDLFile_btnGetAutoTmp"}, Caption{btnPrintAutoTmp, "FormDLFile_btnPrintAutoTmp"},
                             Caption{btnDeleteAutoTmp, "FormDLFile_btnDeleteAutoTmp"},
                             Caption{btnSwitchAutoform, "FormDLFile_btnSwitchAutoform"}})
        c.button->setText(LangText(QString::fromLatin1(c.key)));
}

void TfrmDLFile::FormShow()
{
    InitLanguage();
    ApplyLanguageFont(this);
    cmbLakeBoart->setCurrentIndex(StorageItemFlash);
    cmbImageTimes->setCurrentIndex(0);
    cmbPPL->setCurrentIndex(0);
    cmbFileType->setCurrentIndex(0);
    // Shown again while the last transfer still ends its block: the port is not the window's yet.
    if (worker_.Busy()) return;
    // The port stays held after the query, for the commands that follow.
    RunSpaceQuery(cmbLakeBoart->currentIndex(), *transfer_, lblSpaceInfo);
}

void TfrmDLFile::btnSelectFileClick()
{
    const QString path = Ui().OpenFileDialog(LangText(QStringLiteral("FormDLFile_lblSelectFile")),
                                             QStringLiteral("*.bmp;*.jpg;*.gif;*.png|*.bmp;*.jpg;*.gif;*.png"));
    if (path.isEmpty()) return;
    const QString name = QFileInfo(path).fileName();
    const QString refusal = CheckFileName(name);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    targetName_ = name;
    txtFilePath->setText(path);
}

void TfrmDLFile::SetTransferring(bool running)
{
    transferring_ = running;
    btnDownload->setText(LangText(running ? QStringLiteral("msgCC") : QStringLiteral("msgDL")));
}

void TfrmDLFile::LockForTransfer(bool busy)
{
    // The port belongs to the transfer worker until it ends: nothing else may talk to the printer.
    for (QWidget* control : std::initializer_list<QWidget*>{btnSelectFile, cmbImageTimes, lvImages, btnGetAllImage, btnPrintImage,
                                                            btnDelCurImage, btnDelAllImage})
        control->setEnabled(!busy);
}

void TfrmDLFile::ShowProgress(bool visible)
{
    for (QWidget* progress : std::initializer_list<QWidget*>{pbDownload, lblProgressInfo, lblDLI, lblDLI2})
        progress->setVisible(visible);
}

void TfrmDLFile::btnDownloadClick()
{
    if (transferring_) {
        const bool running = worker_.Busy();
        transfer_->cancel = -1;
        // No new start until the block under way has come back.
        if (running) btnDownload->setEnabled(false);
        transferring_ = false;
        btnDownload->setText(LangText(QStringLiteral("msgDL")));
        ShowProgress(false);
        if (running) NotePartialImage();
        return;
    }
    StartDownload();
}

void TfrmDLFile::StartDownload()
{
    const QString path = txtFilePath->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ShowError(LangText(QStringLiteral("_Err_FileNotExist")));
        return;
    }
    // A cancelled transfer still finishing its block has the port: the button is back once it ends.
    if (worker_.Busy()) return;
    if (!AcquirePort()) return;
    SetTransferring(true);
    const auto stop = [this] {
        ReleasePort();
        SetTransferring(false);
    };
    QByteArray data = PrinterImageForStorage(path, cmbImageTimes->currentText().toFloat(), ScratchBitmapPath());
    if (data.isEmpty()) return stop();
    if (data.size() > transfer_->freeSpace) {
        ShowNoSpace();
        return stop();
    }
    storedName_ = PrinterImageName(targetName_);
    if (!BeginStoredDownload(QString::fromLatin1(Key_bitmaps),
                             StoragePrefix(cmbLakeBoart->currentIndex() == StorageItemRam) + storedName_))
        return stop();
    // Each download has its own transfer, so a late word from a cancelled one is told apart.
    transfer_ = NextTransfer(*transfer_, std::move(data), cmbLakeBoart->currentIndex());
    const std::shared_ptr<DownloadTransfer> transfer = transfer_;
    pbDownload->setRange(0, std::max(transfer_->blockCount, 1));
    pbDownload->setValue(0);
    lblDLI->setText(QStringLiteral("0"));
    lblDLI2->setText(LangText(QStringLiteral("FormDLF_DLI2")).replace(QLatin1String("{1}"), QString::number(transfer_->blockCount)));
    ShowProgress(true);
    StartThreadedTransfer(
        worker_, transfer,
        [this](int kilobytes) {
            pbDownload->setValue(kilobytes / DownloadKilobytesPerBlock);
            lblDLI->setText(QString::number(kilobytes));
        },
        [this](const TransferCompletion& completion) { TransferEnded(completion); });
    LockForTransfer(true);
}

void TfrmDLFile::TransferEnded(const TransferCompletion& completion)
{
    SetTransferring(false);
    LockForTransfer(false);
    switch (completion.outcome) {
        case TransferOutcome::Completed:
            FillStoredFileList(lvImages, completion.listReply, RamText(), FlashText());
            ShowSpaceInfo(lblSpaceInfo, completion.space);
            ShowInformation(LangText(QStringLiteral("_DownloadSuccess")));
            break;
        case TransferOutcome::Cancelled:
            // The cancel has told of the partial picture; the list shows whether the printer kept it.
            if (isVisible()) RefreshImageList();
            break;
        default:
            if (!isVisible()) break;  // closed meanwhile: the close has told of it
            RefreshImageList();
            ShowError(WithPartialNote(ThreadedTransferErrorText(completion.outcome),
                                      PartialStoredFileNote(storedName_, btnDelCurImage->text())));
            break;
    }
}

void TfrmDLFile::btnGetAllImageClick()
{
    if (!AcquirePort()) return;
    const QString reply = KeyGetVal(QString::fromLatin1(Key_bitmaps));
    if (reply.isEmpty()) return;  // the port stays held, as the printer gave no list
    FillStoredFileList(lvImages, reply, RamText(), FlashText());
    ReleasePort();
}

void TfrmDLFile::btnPrintImageClick()
{
    if (!AcquirePort()) return;
    QTreeWidgetItem* row = lvImages->currentItem();
    if (!row) {
        ReleasePort();
        Ui().ShowMessage(LangText(QStringLiteral("msgsi")), LangText(QStringLiteral("_MSG_Title_Warn")),
                         MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    const QString name = StoredFileName(row, RamText());
    if (StoredNameSendable(name)) KeyDoArgs(QString::fromLatin1(Key_print), QString::fromLatin1(Key_bitmaps), name);
    ReleasePort();
}

void TfrmDLFile::btnDelCurImageClick()
{
    if (!AcquirePort()) return;
    QTreeWidgetItem* row = lvImages->currentItem();
    if (!row) {
        ReleasePort();
        Ui().ShowMessage(LangText(QStringLiteral("msgsi")), LangText(QStringLiteral("_MSG_Title_Warn")),
                         MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    const QString name = StoredFileName(row, RamText());
    if (StoredNameSendable(name)) {
        DeleteStoredFile(QString::fromLatin1(Key_bitmaps), name);
        delete row;
    }
    ReleasePort();
}

void TfrmDLFile::btnDelAllImageClick()
{
    if (!AcquirePort()) return;
    // A picture whose name cannot be sent stays, and stays listed.
    QList<QTreeWidgetItem*> deleted;
    for (int i = 0; i < lvImages->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvImages->topLevelItem(i);
        const QString name = StoredFileName(row, RamText());
        if (!StoredNameSendable(name)) continue;
        DeleteStoredFile(QString::fromLatin1(Key_bitmaps), name);
        deleted.append(row);
    }
    qDeleteAll(deleted);
    ReleasePort();
}
