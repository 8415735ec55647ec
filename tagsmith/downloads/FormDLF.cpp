#include "FormDLF.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "DialogTeardown.h"
#include "LanguageFont.h"
#include "PrinterCMD.h"
#include "SendableFile.h"
#include "StoredDownload.h"
#include "TypedText.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "FileAccess.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "TestPrintJobs.h"
#include "ValueLists.h"

TAGSMITH_REGISTER_DIALOG(TfrmDLF)

namespace {
constexpr int TestTextLength = 255;

// Digits only, whichever way the text comes in.
void DigitsOnly(QLineEdit* edit)
{
    // The pattern accepts an empty text as well, so editingFinished still fires for a cleared
    // field and the exit handlers get the chance to correct it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}
}  // namespace

// Qt's tab order follows the order of creation, so moving a widget here moves it for the keyboard
// too. CreateTransferControls() has to run before the layout, which places the controls it makes.
TfrmDLF::TfrmDLF(QWidget* parent) : StoredFileDialog(parent, Key_fonts)
{
    setObjectName(QStringLiteral("TfrmDLF"));
    lblSelectFont = new QLabel(this);
    txtFontPath = new QLineEdit(this);
    txtFontPath->setReadOnly(true);
    txtFontPath->setMinimumWidth(320);
    btnSelectFont = new QPushButton(this);
    CreateTransferControls();
    lblSpaceInfo->setVisible(false);
    lvFonts = new QTreeWidget(this);
    lvFonts->setColumnCount(2);
    lvFonts->setRootIsDecorated(false);
    // One selected row at most, because the test print works on the single current item.
    lvFonts->setSelectionMode(QAbstractItemView::SingleSelection);
    lvFonts->header()->setStretchLastSection(true);
    btnDeleteCurFont = new QPushButton(this);
    btnDeleteAllFont = new QPushButton(this);
    lblTestTextF = new QLabel(this);
    txtTestText = new QLineEdit(this);
    txtTestText->setMaxLength(TestTextLength);
    lblPrintableWidth = new QLabel(this);
    txtWidth = new QLineEdit(QStringLiteral("30"), this);
    lblWidthRange = new QLabel(this);
    lblPrintableHeight = new QLabel(this);
    txtHeight = new QLineEdit(QStringLiteral("30"), this);
    lblHeightRange = new QLabel(this);
    for (QLineEdit* edit : {txtWidth, txtHeight}) {
        DigitsOnly(edit);
        edit->setMaximumWidth(60);
    }
    btnTestFont = new QPushButton(this);
    // Stays off until a row is clicked; lvFontsClick() decides whether the current protocol has a
    // sample job.
    btnTestFont->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);  // never narrower than the texts
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(lblSelectFont);
    fileRow->addWidget(txtFontPath, 1);
    fileRow->addWidget(btnSelectFont);
    layout->addLayout(fileRow);
    auto* storageRow = new QHBoxLayout;
    storageRow->addWidget(lblCarPosi);
    storageRow->addWidget(cmbLakeBoart);
    storageRow->addStretch(1);
    storageRow->addWidget(btnDownload);
    layout->addLayout(storageRow);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(pbDownload, 1);
    progressRow->addWidget(lblProgressInfo);
    progressRow->addWidget(lblDLI);
    progressRow->addWidget(lblDLI2);
    layout->addLayout(progressRow);
    layout->addWidget(lblSpaceInfo);
    layout->addWidget(lvFonts, 1);
    auto* deleteRow = new QHBoxLayout;
    deleteRow->addStretch(1);
    deleteRow->addWidget(btnDeleteCurFont);
    deleteRow->addWidget(btnDeleteAllFont);
    layout->addLayout(deleteRow);
    auto* testGrid = new QGridLayout;
    testGrid->addWidget(lblTestTextF, 0, 0);
    testGrid->addWidget(txtTestText, 0, 1, 1, 3);
    testGrid->addWidget(lblPrintableWidth, 1, 0);
    testGrid->addWidget(txtWidth, 1, 1);
    testGrid->addWidget(lblWidthRange, 1, 2);
    testGrid->addWidget(lblPrintableHeight, 2, 0);
    testGrid->addWidget(txtHeight, 2, 1);
    testGrid->addWidget(lblHeightRange, 2, 2);
    testGrid->addWidget(btnTestFont, 2, 3, Qt::AlignRight);
    testGrid->setColumnStretch(2, 1);
    layout->addLayout(testGrid);

    connect(btnSelectFont, &QPushButton::clicked, this, &TfrmDLF::btnSelectFontClick);
    connect(btnDownload, &QPushButton::clicked, this, &TfrmDLF::btnDownloadClick);
    connect(lvFonts, &QTreeWidget::itemClicked, this, [this] { lvFontsClick(); });
    connect(btnDeleteCurFont, &QPushButton::clicked, this, &TfrmDLF::btnDeleteCurFontClick);
    connect(btnDeleteAllFont, &QPushButton::clicked, this, &TfrmDLF::btnDeleteAllFontClick);
    connect(btnTestFont, &QPushButton::clicked, this, &TfrmDLF::btnTestFontClick);
    connect(txtWidth, &QLineEdit::editingFinished, this, &TfrmDLF::txtWidthExit);
    connect(txtHeight, &QLineEdit::editingFinished, this, &TfrmDLF::txtHeightExit);
    ui::EnterNeverWrites(this);
    // Texts from the start, so the first layout already makes room for them.
    InitLanguage();
}

// The child edits are destroyed later, by the QWidget base, when the TfrmDLF part is already gone.
// An edit losing the focus then could still emit editingFinished, so its handlers are taken off
// while the object is whole.
TfrmDLF::~TfrmDLF() { ui::DetachEditHandlers(this); }

void TfrmDLF::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as a restore from the minimised
    // state; they must not start another round of printer queries.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

// toInt() gives 0 for a text that is not a whole number: "80" becomes 80, "72.5" becomes 0.
int TfrmDLF::MaxPrintableWidth() { return PaperWidth().toInt(); }

// Runs in the constructor and again at each FormShow(), so a language or paper width changed in
// between shows up the next time the window opens.
void TfrmDLF::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormDLF_Caption")));
    NameControl(lblSelectFont, txtFontPath, LangText(QStringLiteral("FormDLF_lblSelectFont")));
    btnSelectFont->setText(LangText(QStringLiteral("FormDLF_btnSelectFont")));
    // Takes its text from the label, so it has to come after the label got its text in this
    // language.
    btnSelectFont->setAccessibleName(lblSelectFont->text());
    InitTransferTexts();
    lvFonts->setHeaderLabels({LangText(QStringLiteral("FormDLF_lvFontsItem0")), LangText(QStringLiteral("FormDLF_lvFontsItem1"))});
    lvFonts->setAccessibleName(LangText(QStringLiteral("FormDLF_lvFontsItem1")));
    btnDeleteCurFont->setText(LangText(QStringLiteral("FormDLF_btnDeleteCurFont")));
    btnDeleteAllFont->setText(LangText(QStringLiteral("FormDLF_btnDeleteAllFont")));
    NameControl(lblTestTextF, txtTestText, LangText(QStringLiteral("FormDLF_lblTestTextF")));
    NameControl(lblPrintableWidth, txtWidth, LangText(QStringLiteral("FormPrintTextLabel_lblPrintableWidth")));
    NameControl(lblPrintableHeight, txtHeight, LangText(QStringLiteral("FormPrintTextLabel_lblPrintableHeight")));
    // The translated text carries a star where the limit belongs: with a paper width of 80, each
    // "*" turns into "80".
    lblWidthRange->setText(LangText(QStringLiteral("FormDLF_lblWidthRange")).replace(u'*', QString::number(MaxPrintableWidth())));
    lblHeightRange->setText(LangText(QStringLiteral("FormDLF_lblHeightRange")));
    btnTestFont->setText(LangText(QStringLiteral("FormDLF_btnTestFont")));
}

void TfrmDLF::FormShow()
{
    InitLanguage();
    ApplyLanguageFont(this);
    // Shown again while the last transfer still ends its block: the port is not the window's yet.
    if (WorkerBusy() || !AcquirePort()) return;
    FillStoredFileList(lvFonts, KeyGetVal(QString::fromLatin1(Key_fonts)), RamText(), FlashText());
    cmbLakeBoart->setCurrentIndex(StorageItemFlash);
    QuerySpace();
    ReleasePort();
}

void TfrmDLF::btnSelectFontClick()
{
    const QString path = Ui().OpenFileDialog(LangText(QStringLiteral("FormDLF_lblSelectFont")),
                                             QStringLiteral("*.ttf,*.prtf|*.ttf;*.prtf"));
    // A cancelled file dialog keeps the font chosen before.
    if (path.isEmpty()) return;
    txtFontPath->setText(path);
    targetName_ = QFileInfo(path).fileName();
    const QString refusal = CheckFileName(targetName_);
    if (!refusal.isEmpty()) {
        // The path stays to be seen; the name is never sent (the download refuses it again).
        targetName_.clear();
        ShowError(refusal);
    }
}

void TfrmDLF::LockForTransfer(bool busy)
{
    // The port belongs to the transfer worker until it ends: nothing else may talk to the printer.
    for (QWidget* control : std::initializer_list<QWidget*>{btnSelectFont, btnDeleteCurFont, btnDeleteAllFont, lvFonts})
        control->setEnabled(!busy);
    // Locked here but not released with the other controls: after a transfer the user has to click
    // a row again, and that click checks the protocol anew.
    if (busy) btnTestFont->setEnabled(false);
}

void TfrmDLF::btnDownloadClick()
{
    if (Transferring()) {
        CancelTransfer();
        return;
    }
    if (txtFontPath->text().isEmpty()) return;
    // The name the font is stored under is the one shown, and only when it is a name the
    // printer takes.
    const QString name = QFileInfo(txtFontPath->text()).fileName();
    const QString refusal = CheckFileName(name);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    targetName_ = name;
    // A cancelled transfer still finishing its block has the port: the button is back once it ends.
    if (WorkerBusy()) return;
    QString readError;
    QByteArray data = ReadFileBytes(txtFontPath->text(), &readError);
    if (data.isEmpty() && !readError.isEmpty()) {
        ShowError(readError);
        return;
    }
    // An empty file or a "font" that is none never reaches the printer.
    const QString unsendable = SendableFileRefusal(SendableKind::Font, txtFontPath->text(), data);
    if (!unsendable.isEmpty()) {
        ShowError(unsendable);
        return;
    }
    SetTransferring(true);
    // This open leaves the port-held flag clear, so the port stays open after the transfer.
    if (!OpenPrinterPort()) return;
    if (RefusedForSpace(data.size())) return;
    if (!BeginStoredDownload(QString::fromLatin1(Key_fonts), StoragePrefix(cmbLakeBoart->currentIndex() == StorageItemRam) + targetName_))
        return;
    StartTransfer(std::move(data));
}

void TfrmDLF::lvFontsClick()
{
    // These are the two protocols TestJob() builds a job for; with another one the job would be
    // empty.
    btnTestFont->setEnabled(!WorkerBusy() && (CurProtocol == ProtocolTspl || CurProtocol == ProtocolZpl));
}

void TfrmDLF::btnDeleteCurFontClick() { DeleteChosenFile(false, true); }

void TfrmDLF::btnDeleteAllFontClick() { DeleteAllFiles(true); }

QByteArray TfrmDLF::TestJob(int protocol, const QString& text, const QString& fontName, const QString& prefix,
                            const QString& width, const QString& height)
{
    return FontTestJob(protocol, text, fontName, prefix, width, height);
}

void TfrmDLF::btnTestFontClick()
{
    QTreeWidgetItem* row = lvFonts->currentItem();
    if (!row) return;
    // The font's name stands in quotes in the job as in a request.
    const QString prefix = StoragePrefix(row->text(0) == RamText());
    // The order matters: AcquirePort() comes last, so a refused name or text returns without a
    // port left held.
    if (!StoredNameSendable(prefix + row->text(1)) ||
        RefuseUnprintableText(CurProtocol, txtTestText->text(), AnsiCodePage()) || !AcquirePort())
        return;
    const QByteArray job = TestJob(CurProtocol, txtTestText->text(), row->text(1), prefix, txtWidth->text(), txtHeight->text());
    // A failed write gives the port back too: a port left held would serve the next request
    // with a dead link.
    const bool written = TsplBinding().Write(job.constData(), static_cast<int32_t>(job.size())) == 0;
    // Given back before the error is shown, so the port is not held while the message is open.
    ReleasePort();
    if (!written) ShowWriteError();
}

// Writing the corrected text back cannot loop, as setText() does not emit editingFinished.
void TfrmDLF::txtWidthExit() { txtWidth->setText(CorrectedLabelWidth(txtWidth->text(), PaperWidth())); }
void TfrmDLF::txtHeightExit() { txtHeight->setText(CorrectedLabelHeight(txtHeight->text())); }
