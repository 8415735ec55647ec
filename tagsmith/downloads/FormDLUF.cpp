#include "FormDLUF.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "DownloadDialogSupport.h"
#include "StoredDownload.h"
#include "TransferPacing.h"
#include "LanguageFont.h"
#include "PrinterCMD.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "FileAccess.h"
#include "PrinterBinding.h"
#include "SendableFile.h"
#include "mdlGlobal.h"

TAGSMITH_REGISTER_DIALOG(TfrmDLUF)

namespace {
// The order is the order in the combo box, and the first entry is what Shown selects. The texts
// also go to the printer in lower case as part of the download request, so they are more than
// labels.
constexpr const char* Encodings[] = {"GBK", "BIG5", "JIS", "EUC", "ASCII"};
}  // namespace

TfrmDLUF::TfrmDLUF(QWidget* parent) : UpdateDialogBase(parent)
{
    setObjectName(QStringLiteral("TfrmDLUF"));
    lblSelectFile = new QLabel(this);
    CreateFileControls(this, 320);
    lblLanguage = new QLabel(this);
    cmbLanguage = new QComboBox(this);
    for (const char* encoding : Encodings) cmbLanguage->addItem(QString::fromLatin1(encoding));
    CreateTransferControls();
    lblProgressInfo->setVisible(false);  // filled by the first block

    auto* grid = new QGridLayout;
    grid->addWidget(lblSelectFile, 0, 0);
    grid->addWidget(txtFilePath, 0, 1);
    grid->addWidget(btnSelectFile, 0, 2);
    grid->addWidget(lblLanguage, 1, 0);
    grid->addWidget(cmbLanguage, 1, 1, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);  // never narrower than the texts
    layout->addLayout(grid);
    layout->addWidget(pbDownload);
    layout->addWidget(lblProgressInfo);
    layout->addLayout(NewButtonRow());
    // Texts from the start, so the first layout already makes room for them.
    InitLanguage();
}

QString TfrmDLUF::DownloadText(bool sending) const
{
    return LangText(sending ? QStringLiteral("FormDownloadFont_btnDownload1") : QStringLiteral("FormDownloadFont_btnDownload"));
}

// Called by the constructor and open to later calls, so nothing here may assume an idle window.
// The button text follows Sending(), which keeps the right caption when the texts are set during a
// run.
void TfrmDLUF::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormDownloadFont_Caption")));
    NameControl(lblSelectFile, txtFilePath, LangText(QStringLiteral("FormDownloadFont_lblSelectFile")));
    btnSelectFile->setText(LangText(QStringLiteral("FormDownloadFont_btnSelectFile")));
    // Reads the label back, so it has to follow the NameControl call for that label.
    btnSelectFile->setAccessibleName(lblSelectFile->text());
    NameControl(lblLanguage, cmbLanguage, LangText(QStringLiteral("FormParaSet_TMR_lblLanguage")));
    btnDownload->setText(DownloadText(Sending()));
    btnClose->setText(LangText(QStringLiteral("_Close")));
    pbDownload->setAccessibleName(LangText(QStringLiteral("FormDownloadFont_btnDownload")));
}

void TfrmDLUF::Shown() { cmbLanguage->setCurrentIndex(0); }

// A cancelled dialog or a refused file leaves the path chosen earlier in place.
void TfrmDLUF::btnSelectFileClick()
{
    const QString path = Ui().OpenFileDialog(LangText(QStringLiteral("FormDownloadFont_lblSelectFile")), QString());
    if (path.isEmpty()) return;
    // The limit itself is already refused: 3133440 bytes (3060 × 1024) pass, 3133441 do not.
    if (QFileInfo(path).size() >= FontLibraryLimit) {
        ShowError(LangText(QStringLiteral("_Err_FileToBig")));
        return;
    }
    txtFilePath->setText(path);
}

void TfrmDLUF::btnDownloadClick()
{
    if (!MayStart()) return;
    const QString path = txtFilePath->text();
    if (path.isEmpty() || !FileThere(path)) return;
    QString readError;
    QByteArray data = ReadFileBytes(path, &readError);
    if (data.isEmpty() && !readError.isEmpty()) {
        ShowError(readError);
        return;
    }
    const QString refusal = SendableFileRefusal(SendableKind::FontLibrary, path, data);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    if (!OpenPrinter()) return;
    data_ = std::move(data);
    encoding_ = cmbLanguage->currentText();
    if (KeyRequestOpenFailed(KeyDoQuoted(QString::fromLatin1(Key_userfont_download), encoding_.toLower()))) return;
    if (!AwaitDownloadStart()) {
        ShowError(LangText(QStringLiteral("FormDownloadFont_ErrIO")));
        return;
    }
    blocksSent_ = 0;
    blockCount_ = DownloadBlockCount(data_.size());
    partialNoted_ = false;
    BeginSending();
    pbDownload->setRange(0, std::max(blockCount_, 1));
    pbDownload->setValue(0);
    timSend.start();
}

void TfrmDLUF::timSendTimer()
{
    // Makes each tick a single shot. The next one is set by BlockAnswered, so the timer cannot
    // queue a second block while one is still unanswered.
    timSend.stop();
    if (blocksSent_ >= blockCount_) {
        // An empty library has no block to send.
        BlockAnswered(BlockResult::Accepted);
        return;
    }
    // The copy shares its bytes with data_ and costs little. It keeps them alive for the worker
    // even if the window goes or a new run loads another file.
    const QByteArray data = data_;
    const uint32_t sequence = static_cast<uint32_t>(blocksSent_);
    RunStep<BlockResult>(
        [this, post = Post(), data, sequence] {
            // this only travels in the posted call, which runs while the window lives.
            return SendDownloadBlock(data, sequence, DownloadDriver::Timer, [this, &post, sequence] {
                post([this, sequence] { BlockWritten(static_cast<int>(sequence) + 1); });
            });
        },
        [this](const BlockResult& result) { BlockAnswered(result); });
}

// Posted from inside the step, so it is queued ahead of the step's own answer and blocksSent_ is
// up to date when BlockAnswered compares it. With 3 blocks the last has sequence 2, this sets 3,
// and BlockAnswered finds nothing left to send.
void TfrmDLUF::BlockWritten(int blocks)
{
    blocksSent_ = blocks;
    pbDownload->setValue(blocksSent_);
    lblProgressInfo->setVisible(true);
    // Rounded up to whole kilobytes: 1024 bytes give 1, 1025 give 2. The sent figure below counts
    // whole blocks instead.
    const qint64 kilobytes = (data_.size() + 1023) / 1024;
    lblProgressInfo->setText(LangText(QStringLiteral("FormDownloadFont_lblProgressInfo"))
                                 .replace(QLatin1String("{1}"), QString::number(kilobytes))
                                 .replace(QLatin1String("{2}"), QString::number(blocksSent_ * DownloadKilobytesPerBlock)));
}

void TfrmDLUF::BlockAnswered(BlockResult result)
{
    if (result == BlockResult::Accepted && blocksSent_ < blockCount_) {
        timSend.start();
        return;
    }
    if (result != BlockResult::Accepted) {
        // The printer may keep what it has taken so far; the port stays open until the cancel.
        const QString text = LangText(result == BlockResult::ChecksumError ? QStringLiteral("_Err_CheckSum")
                                                                           : QStringLiteral("FormDownloadFont_ErrIO"));
        // Set before FailWith because the error text already carries the note. When the user then
        // ends the run, NotePartialLibrary stays silent instead of saying it twice.
        partialNoted_ = true;
        FailWith(WithPartialNote(text, PartialNote()));
        return;
    }
    Succeed();
}

QString TfrmDLUF::PartialNote() const { return PartialFontLibraryNote(encoding_); }

void TfrmDLUF::NotePartialLibrary()
{
    if (partialNoted_) return;
    partialNoted_ = true;
    Ui().ShowMessage(PartialNote(), LangText(QStringLiteral("_MSG_Title_Warn")), MessageIcon::Warning, MessageButtons::Ok);
}
