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
#include "SendableFile.h"
#include "StoredDownload.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "FileAccess.h"
#include "mdlGlobal.h"

TAGSMITH_REGISTER_DIALOG(TfrmDLFile)

namespace {
// StartDownload() turns the chosen text back into a number with toFloat(), which reads a dot as
// the decimal sign whatever the system's language, so "1.5" gives 1.5. A new entry must keep that
// form.
constexpr const char* ScaleFactors[] = {"1.0", "1.5", "2.0", "2.5", "3.0"};
constexpr const char* CommandSets[] = {"ZPL", "DPL", "EPL", "TSPL"};

// The three lists share this setup: one column for the storage, one for the name, and one selected
// row at most. The parent owns the list.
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

TfrmDLFile::TfrmDLFile(QWidget* parent) : StoredFileDialog(parent, Key_bitmaps)
{
    setObjectName(QStringLiteral("TfrmDLFile"));
    lblDFUType = new QLabel(this);
    cmbFileType = new QComboBox(this);
    // Disabled, so the type stays on the first entry, which FormShow() selects.
    cmbFileType->setEnabled(false);
    lblImageTimes = new QLabel(this);
    cmbImageTimes = new QComboBox(this);
    for (const char* factor : ScaleFactors) cmbImageTimes->addItem(QString::fromLatin1(factor));
    lblPPL_File = new QLabel(this);
    cmbPPL = new QComboBox(this);
    for (const char* set : CommandSets) cmbPPL->addItem(QString::fromLatin1(set));
    // The command set and its label are filled, translated and reset like the others, but hidden
    // from the user.
    lblPPL_File->setVisible(false);
    cmbPPL->setVisible(false);
    lblSelectFile = new QLabel(this);
    txtFilePath = new QLineEdit(this);
    txtFilePath->setReadOnly(true);
    txtFilePath->setMinimumWidth(320);
    btnSelectFile = new QPushButton(this);
    // The storage selector is disabled, so its place in the tab order after the file row
    // changes nothing for the keyboard.
    CreateTransferControls();
    // The lists and their buttons are children of the group box, which deletes them along with
    // itself.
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
    // LockForTransfer() leaves these out on purpose of its list: were they in it, the end of a
    // transfer would enable them.
    for (QWidget* idle : std::initializer_list<QWidget*>{lvTemplates, lvAutoTemplates, btnGetAllTmp, btnPrintTmp, btnDelCurTmp,
                                                         btnDelAllTmp, btnGetAutoTmp, btnPrintAutoTmp, btnDeleteAutoTmp,
                                                         btnSwitchAutoform})
        idle->setEnabled(false);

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
    // Fills one column from top to bottom: title in row 0, list in row 1, the buttons stacked in
    // row 2. The lambda copies only the layout pointer; the group box owns the layout.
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
    // Holds the window at its size hint: the user cannot resize it, and longer texts in another
    // language make it grow by themselves.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSelectFile, &QPushButton::clicked, this, &TfrmDLFile::btnSelectFileClick);
    connect(btnDownload, &QPushButton::clicked, this, &TfrmDLFile::btnDownloadClick);
    connect(btnGetAllImage, &QPushButton::clicked, this, &TfrmDLFile::btnGetAllImageClick);
    connect(btnPrintImage, &QPushButton::clicked, this, &TfrmDLFile::btnPrintImageClick);
    connect(btnDelCurImage, &QPushButton::clicked, this, &TfrmDLFile::btnDelCurImageClick);
    connect(btnDelAllImage, &QPushButton::clicked, this, &TfrmDLFile::btnDelAllImageClick);
    ui::EnterNeverWrites(this);
    // Texts from the start, so the first layout already makes room for them.
    InitLanguage();
}

void TfrmDLFile::showEvent(QShowEvent* event)
{
    // A restore from the minimised state arrives as a spontaneous event and must not reset the
    // selections or query the printer again.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

QString TfrmDLFile::ScratchBitmapPath() const
{
    const QString path = CurrentConfiguration()->cbtBitmapPath;
    // The configured path wins. The fallback adds the file name without a separator, so it relies
    // on ProgramFolder() ending with one.
    return path.isEmpty() ? ProgramFolder() + QStringLiteral("CBT.bmp") : path;
}

// The leading colons pick the free function; without them the name would find this member, and the
// call would recurse without end.
int TfrmDLFile::WidthLimitForDpi(const QString& dpiAnswer) { return ::WidthLimitForDpi(dpiAnswer); }

void TfrmDLFile::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormDLFile_Caption")));
    NameControl(lblDFUType, cmbFileType, LangText(QStringLiteral("FormDLFile_lblDFUType")));
    // Emptied first because this runs in the constructor and at each FormShow(): without it, the
    // second run would leave six entries instead of three.
    cmbFileType->clear();
    for (const char* key : {"FormDLFile_cmbFileType_1", "FormDLFile_cmbFileType_2", "FormDLFile_cmbFileType_3"})
        cmbFileType->addItem(LangText(QString::fromLatin1(key)));
    NameControl(lblImageTimes, cmbImageTimes, LangText(QStringLiteral("FormDLFile_lblImageTimes")));
    NameControl(lblPPL_File, cmbPPL, LangText(QStringLiteral("FormDLFile_lblPPL_File")));
    NameControl(lblSelectFile, txtFilePath, LangText(QStringLiteral("FormDLFile_lblSelectFile")));
    btnSelectFile->setText(LangText(QStringLiteral("FormDLFile_btnSelectFile")));
    btnSelectFile->setAccessibleName(lblSelectFile->text());
    InitTransferTexts();
    gpbDLFiles->setTitle(LangText(QStringLiteral("FormDLFile_gpbDLFiles")));
    const QString storageTitle = LangText(QStringLiteral("FormDLF_lvFontsItem0"));
    struct Column {
        QLabel* title;
        QTreeWidget* list;
        const char* titleKey;
        const char* nameKey;
    };
    // Both template lists use the same text for their name column; the title key is what tells
    // them apart.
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
    if (WorkerBusy()) return;
    // The port stays held after the query, for the commands that follow.
    QuerySpace();
}

void TfrmDLFile::btnSelectFileClick()
{
    const QString path = Ui().OpenFileDialog(LangText(QStringLiteral("FormDLFile_lblSelectFile")),
                                             QStringLiteral("*.bmp;*.jpg;*.gif;*.png|*.bmp;*.jpg;*.gif;*.png"));
    if (path.isEmpty()) return;
    const QString name = QFileInfo(path).fileName();
    // A refused name changes nothing: the path and name chosen before remain. Both are set
    // together below, so the path on show and targetName_ belong to the same file.
    const QString refusal = CheckFileName(name);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    targetName_ = name;
    txtFilePath->setText(path);
}

// The download button is not in this list, because a click on it during a transfer is the way to
// cancel.
void TfrmDLFile::LockForTransfer(bool busy)
{
    // The port belongs to the transfer worker until it ends: nothing else may talk to the printer.
    for (QWidget* control : std::initializer_list<QWidget*>{btnSelectFile, cmbImageTimes, lvImages, btnGetAllImage, btnPrintImage,
                                                            btnDelCurImage, btnDelAllImage})
        control->setEnabled(!busy);
}

void TfrmDLFile::btnDownloadClick()
{
    if (Transferring()) {
        ShowProgress(false);
        CancelTransfer();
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
    if (WorkerBusy()) return;
    const QString refusal = SendableFileRefusal(SendableKind::Picture, path);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    if (!AcquirePort()) return;
    SetTransferring(true);
    const auto stop = [this] {
        ReleasePort();
        SetTransferring(false);
    };
    QByteArray data = PrinterImageForStorage(path, cmbImageTimes->currentText().toFloat(), ScratchBitmapPath());
    if (data.isEmpty()) return stop();
    if (RefusedForSpace(data.size())) return stop();
    storedName_ = PrinterImageName(targetName_);
    if (!BeginStoredDownload(QString::fromLatin1(Key_bitmaps),
                             StoragePrefix(cmbLakeBoart->currentIndex() == StorageItemRam) + storedName_))
        return stop();
    StartTransfer(std::move(data));
}

void TfrmDLFile::btnGetAllImageClick()
{
    if (!AcquirePort()) return;
    const QString reply = KeyGetVal(QString::fromLatin1(Key_bitmaps));
    if (reply.isEmpty()) return;  // the port stays held, as the printer gave no list
    // The storage texts given here are what the rows show, and StoredFileName() is later handed
    // the same RamText() to name a row's file.
    FillStoredFileList(lvImages, reply, RamText(), FlashText());
    ReleasePort();
}

void TfrmDLFile::btnPrintImageClick()
{
    // Taken before the row is looked at, so each way out below has to release it.
    if (!AcquirePort()) return;
    QTreeWidgetItem* row = lvImages->currentItem();
    if (!row) {
        // Released before the message opens, so the port is not held while the user reads it.
        ReleasePort();
        Ui().ShowMessage(LangText(QStringLiteral("msgsi")), LangText(QStringLiteral("_MSG_Title_Warn")),
                         MessageIcon::Information, MessageButtons::Ok);
        return;
    }
    const QString name = StoredFileName(row, RamText());
    // A name that cannot be sent is passed over without a message, and the port is still given
    // back below.
    if (StoredNameSendable(name)) KeyDoArgs(QString::fromLatin1(Key_print), QString::fromLatin1(Key_bitmaps), name);
    ReleasePort();
}

void TfrmDLFile::btnDelCurImageClick() { DeleteChosenFile(true, false); }

void TfrmDLFile::btnDelAllImageClick() { DeleteAllFiles(false); }
