/*
 * Lets the user type, load, preview and send raw printer commands and shows the replies in
 * hexadecimal. A click turns the current page into sendBuffer_, opens the port when needed and
 * starts an exchange on the worker; ExchangeFinished later shows the result and, for some kinds,
 * closes the port. The flags repeating_, portOpen_ and closed_ tie the buttons, the timer and the
 * worker together. The port must not be closed from here while an exchange is busy, so stopping
 * and closing leave that to whatever ends last.
 */
#include "FormCommandTest.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "CommandText.h"
#include "FormLabelPreview.h"
#include "DialogFactory.h"
#include "DialogTeardown.h"
#include "ToolWindowBuilders.h"
#include "LanguageFont.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

// ---- CommandPageEdit -------------------------------------------------------------------------

CommandPageEdit::CommandPageEdit(QWidget* parent) : QPlainTextEdit(parent) {}

// Unlike TakesWhole this drops single characters, which suits typing, where a key normally brings
// just one.
QString CommandPageEdit::CheckImportNumber(const QString& text) const
{
    QString kept;
    for (QChar c : text)
        if (IsHexPageCharacter(c)) kept += c;
    return kept;
}

// Pasted text and text from an input method both pass through here. The message names only the
// first refused character; an empty text is accepted.
bool CommandPageEdit::TakesWhole(const QString& text) const
{
    const auto refused = std::find_if(text.begin(), text.end(), [](QChar c) { return !IsHexPageCharacter(c); });
    if (refused == text.end()) return true;
    // Dropping the odd characters of a pasted command could join its pieces into other bytes
    // ("1BG40" would become 1B 40): the text comes in whole or not at all.
    ShowError(LangText(QStringLiteral("FormCommandTest_PasteRefused")).replace(QStringLiteral("%1"), QString(*refused)));
    return false;
}

void CommandPageEdit::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Shortcuts (Ctrl+C, Ctrl+V) and the editing keys (backspace, Enter, delete, Escape) pass;
    // typed characters are held to those of a hexadecimal command.
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool editing = text.size() == 1 && (text[0] == u'\b' || text[0] == u'\r' || text[0] == u'\n' ||
                                              text[0] == QChar(0x7F) || text[0] == QChar(0x1B));
    if (hexadecimal_ && !shortcut && !editing && !text.isEmpty()) {
        const QString kept = CheckImportNumber(text);
        // Text that passes unchanged goes on to the normal key handling below; only altered text
        // is inserted here, and a key with nothing left inserts nothing.
        if (kept != text) {
            if (!kept.isEmpty()) insertPlainText(kept);
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Pasting and dropping both arrive here. A hexadecimal page takes only the plain text of the
// source, and nothing when there is no text in it.
void CommandPageEdit::insertFromMimeData(const QMimeData* source)
{
    if (!hexadecimal_) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    if (source && source->hasText() && TakesWhole(source->text())) insertPlainText(source->text());
}

void CommandPageEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!hexadecimal_ || event->commitString().isEmpty() || TakesWhole(event->commitString())) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The replacement event carries the preedit text and its attributes but no commit string, so
    // the composition ends properly in the editor while the refused characters never reach the
    // page.
    QInputMethodEvent refused(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&refused);
}

// ---- T_frmCommandTest -----------------------------------------------------------------------

namespace {

// Zero digits satisfy the validator too, so editingFinished also comes for an empty edit and the
// correction can replace it with the minimum.
QLineEdit* NumberEdit(QWidget* parent, const char* name, int digits, const char* text)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(digits);
    // Digits only, however they come in; the range is corrected when the edit is left.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), edit));
    edit->setText(QString::fromLatin1(text));
    edit->setMaximumWidth(80);
    return edit;
}

QCheckBox* NewCheck(QWidget* parent, const char* name)
{
    auto* check = new QCheckBox(parent);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

}  // namespace

T_frmCommandTest::T_frmCommandTest(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmCommandTest"));
    NewExchange();

    // Pages.
    tabCommandPages = new QTabWidget(this);
    tabCommandPages->setObjectName(QStringLiteral("tabCommandPages"));
    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    N1 = PopMenu->addAction(QString());
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopMenu->addAction(QString());
    N2->setObjectName(QStringLiteral("N2"));
    for (int i = 0; i < PageCount; ++i) {
        const QString number = QString::number(i + 1);
        P[i] = new QWidget(tabCommandPages);
        P[i]->setObjectName(QStringLiteral("P") + number);
        RE[i] = new CommandPageEdit(P[i]);
        RE[i]->setObjectName(QStringLiteral("RE") + number);
        RE[i]->setAccessibleName(number);
        RE[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        RE[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        // This has to agree with rdoHex, which is checked below. CommandChange compares this flag
        // with the button to decide which pages still need converting.
        RE[i]->SetHexadecimal(true);
        // The index is captured by value because the loop variable is gone when the menu opens.
        // The position refers to the viewport of the scroll area, so that is what maps it to the
        // screen.
        connect(RE[i], &QWidget::customContextMenuRequested, this,
                [this, i](const QPoint& at) { PopMenu->exec(RE[i]->viewport()->mapToGlobal(at)); });
        auto* pageLayout = new QVBoxLayout(P[i]);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        pageLayout->addWidget(RE[i]);
        tabCommandPages->addTab(P[i], number);
    }
    tabCommandPages->setMinimumSize(420, 220);

    // Data type.
    gpbDataType = new QGroupBox(this);
    gpbDataType->setObjectName(QStringLiteral("gpbDataType"));
    rdoChar = new QRadioButton(gpbDataType);
    rdoChar->setObjectName(QStringLiteral("rdoChar"));
    rdoHex = new QRadioButton(gpbDataType);
    rdoHex->setObjectName(QStringLiteral("rdoHex"));
    // Checked before its toggled signal is connected, so no conversion runs while the window is
    // being built.
    rdoHex->setChecked(true);
    auto* dataTypes = new QButtonGroup(this);
    dataTypes->addButton(rdoChar);
    dataTypes->addButton(rdoHex);
    auto* dataTypeLayout = new QHBoxLayout(gpbDataType);
    dataTypeLayout->addWidget(rdoChar);
    dataTypeLayout->addWidget(rdoHex);

    // File, repetition, reading.
    btnLoadFile = tools::NewButton(this, "btnLoadFile");
    txtLoadFileName = new QLineEdit(this);
    txtLoadFileName->setObjectName(QStringLiteral("txtLoadFileName"));
    txtLoadFileName->setReadOnly(true);
    chkRecycle = NewCheck(this, "chkRecycle");
    txtSleepTime = NumberEdit(this, "txtSleepTime", 6, "1000");
    // Matches the unchecked chkRecycle; from then on chkRecycleClick and the repeat methods switch
    // this edit.
    txtSleepTime->setEnabled(false);
    lblRecycleTerTime = tools::NewLabel(this, "lblRecycleTerTime", txtSleepTime);
    lblRecycleTimes = tools::NewLabel(this, "lblRecycleTimes");
    chkSendAndRead = NewCheck(this, "chkSendAndRead");
    txtReadLen = NumberEdit(this, "txtReadLen", 3, "256");
    lblReadDataLen = tools::NewLabel(this, "lblReadDataLen", txtReadLen);
    btnSend = tools::NewButton(this, "btnSend");
    btnReadData = tools::NewButton(this, "btnReadData");
    btnClearCurTab = tools::NewButton(this, "btnClearCurTab");
    btnClearAllTab = tools::NewButton(this, "btnClearAllTab");
    btnPreview = tools::NewButton(this, "btnPreview");
    lblSendTip = tools::NewLabel(this, "lblSendTip");
    lblSendTip->setVisible(false);
    btnClose = tools::NewButton(this, "btnClose");

    txtReadData = new QPlainTextEdit(this);
    txtReadData->setObjectName(QStringLiteral("txtReadData"));
    txtReadData->setReadOnly(true);
    txtReadData->setMinimumHeight(110);
    lblReadData = tools::NewLabel(this, "lblReadData", txtReadData);

    timHintTip = new QTimer(this);
    timHintTip->setObjectName(QStringLiteral("timHintTip"));
    timHintTip->setInterval(HintTipMs);
    timHintTip->setSingleShot(true);
    // It gets its interval only when repeated sending starts.
    timSend = new QTimer(this);
    timSend->setObjectName(QStringLiteral("timSend"));

    auto* side = new QGridLayout;
    // An item placed with plain row shares its line with the next one; row++ ends the line. After
    // the last item row is one past the end, and that empty row takes the spare height.
    int row = 0;
    side->addWidget(gpbDataType, row++, 0, 1, 2);
    side->addWidget(btnLoadFile, row, 0);
    side->addWidget(txtLoadFileName, row++, 1);
    side->addWidget(chkRecycle, row, 0);
    side->addWidget(lblRecycleTimes, row++, 1);
    side->addWidget(lblRecycleTerTime, row, 0);
    side->addWidget(txtSleepTime, row++, 1);
    side->addWidget(chkSendAndRead, row++, 0, 1, 2);
    side->addWidget(lblReadDataLen, row, 0);
    side->addWidget(txtReadLen, row++, 1);
    side->addWidget(btnSend, row, 0);
    side->addWidget(btnReadData, row++, 1);
    side->addWidget(btnClearCurTab, row, 0);
    side->addWidget(btnClearAllTab, row++, 1);
    side->addWidget(btnPreview, row++, 0);
    side->addWidget(lblSendTip, row++, 0, 1, 2);
    side->setRowStretch(row, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(tabCommandPages, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(lblReadData);
    layout->addWidget(txtReadData);
    layout->addLayout(tools::ButtonRow({btnClose}));

    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnLoadFile, &QPushButton::clicked, this, [this] { btnLoadFileClick(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnReadData, &QPushButton::clicked, this, [this] { btnReadDataClick(); });
    connect(btnClearCurTab, &QPushButton::clicked, this, [this] { btnClearCurTabClick(); });
    connect(btnClearAllTab, &QPushButton::clicked, this, [this] { btnClearAllTabClick(); });
    connect(btnPreview, &QPushButton::clicked, this, [this] { btnPreviewClick(); });
    connect(chkRecycle, &QCheckBox::toggled, this, [this] { chkRecycleClick(); });
    // Switching the type makes both buttons emit toggled, one off and one on. Reacting only to the
    // one turned on runs the conversion once.
    connect(rdoChar, &QRadioButton::toggled, this, [this](bool on) { if (on) CommandChange(); });
    connect(rdoHex, &QRadioButton::toggled, this, [this](bool on) { if (on) CommandChange(); });
    connect(tabCommandPages, &QTabWidget::currentChanged, this, [this] { tabCommandPagesChange(); });
    // Leaving either number edit corrects both, so they share one handler.
    connect(txtSleepTime, &QLineEdit::editingFinished, this, [this] { txtReadLenExit(); });
    connect(txtReadLen, &QLineEdit::editingFinished, this, [this] { txtReadLenExit(); });
    connect(timSend, &QTimer::timeout, this, [this] { timSendTimer(); });
    connect(timHintTip, &QTimer::timeout, this, [this] { timHintTipTimer(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
}

T_frmCommandTest::~T_frmCommandTest()
{
    ui::DetachEditHandlers(this);
    // Destroyed without being closed (its parent went first): the port is still let go.
    FormClose();
}

void T_frmCommandTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Running FormShow for those would reset the counter and portOpen_ in the middle of
    // a session.
    if (!event->spontaneous()) FormShow();
}

void T_frmCommandTest::FormShow()
{
    tools::LoadWindowIcon(this);
    // Reset before InitLanguage, which writes the counter into its label.
    repeatCounter_ = 0;
    InitLanguage();
    ApplyLanguageFont(this);
    portOpen_ = false;
    if (closed_) {
        // Shown again after a close: exchanges start again, on the same worker, so none overlaps
        // an exchange of the last showing that is still ending.
        exchange_->Reopen();
        closed_ = false;
    }
    // A failure is only reported; the window stays open, so pages can still be edited, converted
    // and previewed.
    const int32_t created = EscBinding().Create(QString::fromLatin1(EscModelName));
    if (created != 0) ShowCreateError(created);
}

void T_frmCommandTest::InitLanguage()
{
    auto text = [](const char* key) { return LangText(QString::fromLatin1(key)); };
    setWindowTitle(text("FormCommandTest_Caption"));
    btnLoadFile->setText(text("FormCommandTest_btnLoadFilee"));
    txtLoadFileName->setAccessibleName(btnLoadFile->text());
    lblReadData->setText(text("FormCommandTest_lblReadData"));
    btnReadData->setText(text("FormCommandTest_btnReadData"));
    gpbDataType->setTitle(text("FormCommandTest_gpbDataType"));
    rdoChar->setText(text("FormCommandTest_rdoChar"));
    rdoHex->setText(text("FormCommandTest_rdoHex"));
    chkRecycle->setText(text("FormCommandTest_chkRecycle"));
    // ShowRepeatCount puts this suffix behind the number, so it has to be loaded before the call.
    counterSuffix_ = text("FormCommandTest_lblRecycleTimes");
    ShowRepeatCount();
    lblRecycleTerTime->setText(text("FormCommandTest_lblRecycleTerTime"));
    chkSendAndRead->setText(text("FormCommandTest_chkSendAndRead"));
    lblReadDataLen->setText(text("FormCommandTest_lblReadDataLen"));
    lblSendTip->setText(text("FormCommandTest_lblSendTip"));
    N1->setText(text("FormCommandTest_PopMenu_Copy"));
    N2->setText(text("FormCommandTest_PopMenu_Paste"));
    btnClearCurTab->setText(text("FormCommandTest_btnClearCurTab"));
    btnClearAllTab->setText(text("FormCommandTest_btnClearAllTab"));
    sendCaption_ = text("FormCommandTest_btnSend1");
    stopCaption_ = text("FormCommandTest_btnSend2");
    // The caption follows the current state, so loading the texts again during repeated sending
    // keeps the stop caption.
    btnSend->setText(repeating_ ? stopCaption_ : sendCaption_);
    btnClose->setText(SharedText(QStringLiteral("_Close")));
    btnPreview->setText(SharedText(QStringLiteral("_Preview")));
}

void T_frmCommandTest::NewExchange()
{
    exchange_ = new CommandExchange(this);
    connect(exchange_, &CommandExchange::Finished, this,
            [this](const CommandExchange::Result& result) { ExchangeFinished(result); });
}

bool T_frmCommandTest::FormCloseQuery() { return true; }

// Reached from done and from the destructor; closed_ makes the second call return at once. The
// timers stop before the exchange is shut down, so no tick follows.
void T_frmCommandTest::FormClose()
{
    if (closed_) return;
    closed_ = true;
    timSend->stop();
    timHintTip->stop();
    repeating_ = false;
    // An exchange under way ends on the worker, which then closes the port.
    exchange_->Shutdown([] { EscBinding().Close(); });
    portOpen_ = false;
}

// The close button, the window frame and Escape all end here, since QDialog turns them into reject
// and that into done. Cleaning up at this point covers each of these ways.
void T_frmCommandTest::done(int result)
{
    if (!FormCloseQuery()) return;
    FormClose();
    QDialog::done(result);
}

void T_frmCommandTest::btnCloseClick() { close(); }

bool T_frmCommandTest::Hexadecimal() const { return rdoHex->isChecked(); }

CommandPageEdit* T_frmCommandTest::CurrentPage() const
{
    // A tab widget without a current page reports -1, which becomes the first page.
    const int index = qBound(0, tabCommandPages->currentIndex(), PageCount - 1);
    return RE[index];
}

QString T_frmCommandTest::CurrentCommand() const { return PageCommand(CurrentPage()); }

QString T_frmCommandTest::PageCommand(const CommandPageEdit* page) { return CommandPageText(page->toPlainText()); }

void T_frmCommandTest::tabCommandPagesChange()
{
    // The command is taken from the current page whenever it is needed (CurrentCommand); a
    // page change only has to leave the focus on the page shown.
    CurrentPage()->setFocus();
}

// Converts the pages to the newly chosen view. Hexadecimal to text is accepted only if the text
// gives back the same bytes: "0A" becomes a line break, which would be sent as 0D 0A, so that page
// gets its typed characters back and the user is told why.
void T_frmCommandTest::CommandChange()
{
    const bool hexadecimal = Hexadecimal();
    const int codePage = AnsiCodePage();
    QStringList kept;
    // The view belongs to all pages: every page is converted, so none is read in the other view.
    for (int i = 0; i < PageCount; ++i) {
        CommandPageEdit* page = RE[i];
        // A page already in this view is left alone; converting it again would turn hexadecimal
        // digits into the codes of those digits.
        if (page->Hexadecimal() == hexadecimal) continue;
        const QString typed = page->toPlainText();
        const QString command = CommandPageText(typed);
        // The flag changes before the empty check, so empty pages switch their input rules too. It
        // also stays changed when the typed characters are put back below.
        page->SetHexadecimal(hexadecimal);
        if (command.isEmpty()) continue;
        if (hexadecimal) {
            page->setPlainText(CommandTextToHex(command, codePage));
            continue;
        }
        const HexCommand parsed = ParseHexCommand(command);
        QString reason = HexCommandFaultText(parsed);
        if (parsed.ok()) {
            page->setPlainText(PageTextOfCommand(BytesToCommandText(parsed.bytes, codePage)));
            // A lone line feed or carriage return, or a byte the code page has no character
            // for, would come back from the text as other bytes.
            if (CommandBytes(PageCommand(page), codePage) == parsed.bytes) continue;
            reason = LangText(QStringLiteral("FormCommandTest_BytesNotText")).replace(QStringLiteral("%1"), QString::number(codePage));
        }
        page->setPlainText(typed);
        kept.append(LangText(QStringLiteral("FormCommandTest_PageKeptAsTyped"))
                        .replace(QStringLiteral("%1"), QString::number(i + 1))
                        .replace(QStringLiteral("%2"), reason));
    }
    // The reasons are collected over the loop, so several kept pages give one message.
    if (!kept.isEmpty()) ShowError(kept.join(u'\n'));
}

// A single send leaves the port open, so the next one finds portOpen_ set and skips the opening.
// An answer of kPortAlreadyOpen counts as success; after any other error the flag stays false and
// the next click tries again.
bool T_frmCommandTest::OpenPortIfClosed()
{
    if (portOpen_) return true;
    const int32_t opened = EscBinding().Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return false;
    }
    portOpen_ = true;
    return true;
}

void T_frmCommandTest::ClosePort()
{
    EscBinding().Close();
    portOpen_ = false;
}

// On a fault sendBuffer_ ends up empty, as a faulty command carries no bytes, so an earlier
// command cannot be sent by mistake.
bool T_frmCommandTest::CreateSendByteArray()
{
    const HexCommand parsed = PageCommandBytes(CurrentCommand(), Hexadecimal(), AnsiCodePage());
    sendBuffer_ = parsed.bytes;
    if (parsed.ok()) return true;
    ShowError(HexCommandFaultText(parsed) + u' ' + LangText(QStringLiteral("_Err_NothingSent")));
    return false;
}

void T_frmCommandTest::btnPreviewClick()
{
    // The bytes Send would send now, drawn in the printer's language; the port stays as it is.
    const HexCommand command = PageCommandBytes(CurrentCommand(), Hexadecimal(), AnsiCodePage());
    if (!command.ok()) {
        ShowError(HexCommandFaultText(command));
        return;
    }
    if (command.bytes.isEmpty()) {
        ShowError(SharedText(QStringLiteral("_Err_ImportNull")));
        return;
    }
    ShowLabelPreview(this, PreviewCurrentLanguage(command.bytes));
}

// Starts a single send or a repetition, or ends a running repetition. The checks go from cheap to
// costly: the port is opened only once there are bytes to send. The buffer and read length are
// fixed here, so editing the page during a repetition does not change what is sent.
void T_frmCommandTest::btnSendClick()
{
    if (repeating_) {
        StopRepeating();
        return;
    }
    // A single send still waiting for its answer: one exchange at a time.
    if (exchange_->Busy()) return;
    if (CurrentCommand().isEmpty()) return;
    // A malformed hexadecimal command sends nothing, so the port is not even opened for it.
    if (!CreateSendByteArray() || sendBuffer_.isEmpty()) return;
    if (!OpenPortIfClosed()) return;
    // Corrected here as well, so the numbers shown are the ones used even if the edit has not been
    // left yet.
    txtReadLenExit();
    readLength_ = CorrectedReadLength(txtReadLen->text());
    if (chkRecycle->isChecked()) {
        repeating_ = true;
        btnSend->setText(stopCaption_);
        txtSleepTime->setEnabled(false);
        btnReadData->setEnabled(false);
        timSend->setInterval(CorrectedSendInterval(txtSleepTime->text()));
        // The first command goes out after one full interval, not at the click.
        timSend->start();
        return;
    }
    exchange_->Start(CommandExchange::Kind::Send, sendBuffer_, chkSendAndRead->isChecked(), readLength_);
}

void T_frmCommandTest::timSendTimer()
{
    // The printer is still answering the last step: this tick is left out rather than queued.
    if (!repeating_ || exchange_->Busy()) return;
    // With an interval of 100 ms and an exchange of 250 ms begun at 100, the ticks at 200 and 300
    // are dropped and the next step starts at 400. The read box is looked at on each tick, so it
    // can be switched during the repetition.
    exchange_->Start(CommandExchange::Kind::Repeat, sendBuffer_, chkSendAndRead->isChecked(), readLength_);
}

void T_frmCommandTest::StopRepeating()
{
    // Cleared first, because ExchangeFinished reads it to learn whether the step that just ended
    // was the last and the port has to be closed.
    repeating_ = false;
    btnSend->setText(sendCaption_);
    timSend->stop();
    txtSleepTime->setEnabled(chkRecycle->isChecked());
    btnReadData->setEnabled(true);
    // A step under way closes the port when it reports back.
    if (!exchange_->Busy()) ClosePort();
}

void T_frmCommandTest::ShowRepeatCount()
{
    lblRecycleTimes->setText(QString::number(repeatCounter_) + u' ' + counterSuffix_);
}

// Replies appear in hexadecimal whichever view the pages use, each added below the earlier ones.
void T_frmCommandTest::AppendReceived(const QByteArray& bytes)
{
    QString hex;
    BytesToHex(bytes, hex);
    txtReadData->appendPlainText(hex);
}

void T_frmCommandTest::ExchangeFinished(const CommandExchange::Result& result)
{
    switch (result.kind) {
        case CommandExchange::Kind::Send:
            lblSendTip->setVisible(true);
            // Starting a running timer restarts it, so a second send keeps the tip visible for a
            // full period again.
            timHintTip->start();
            if (!result.readAsked) break;
            // A failed read and a silent printer both arrive as an empty reply and give the same
            // message.
            if (result.received.isEmpty())
                ShowReadError();
            else
                AppendReceived(result.received);
            break;
        case CommandExchange::Kind::Repeat:
            ++repeatCounter_;
            ShowRepeatCount();
            // A missing reply is passed over silently here, as a message at each step would hold
            // up the repetition.
            if (result.readAsked && !result.received.isEmpty()) AppendReceived(result.received);
            // The repetition was stopped while this step was under way, so StopRepeating left the
            // port open for it.
            if (!repeating_) ClosePort();
            break;
        case CommandExchange::Kind::ReadOnly:
            // Appended without a check for an empty reply, and no error is shown; the port is
            // closed either way.
            AppendReceived(result.received);
            ClosePort();
            break;
    }
}

void T_frmCommandTest::timHintTipTimer()
{
    timHintTip->stop();
    lblSendTip->setVisible(false);
}

// Reads without sending first. The port is closed again when the result arrives, so a later send
// has to open it anew.
void T_frmCommandTest::btnReadDataClick()
{
    if (repeating_ || exchange_->Busy()) return;
    if (!OpenPortIfClosed()) return;
    txtReadLenExit();
    readLength_ = CorrectedReadLength(txtReadLen->text());
    exchange_->Start(CommandExchange::Kind::ReadOnly, {}, true, readLength_);
}

void T_frmCommandTest::btnLoadFileClick()
{
    const QString path = Ui().OpenFileDialog(btnLoadFile->text(), LangText(QStringLiteral("FormCommandTest_dlgOpen_Filter")));
    if (path.isEmpty()) return;
    // The path is shown before loading, so it stays visible after a failure, while the page keeps
    // its old content.
    txtLoadFileName->setText(path);
    QString command;
    QString error;
    if (!LoadCommandFile(path, Hexadecimal(), AnsiCodePage(), command, error)) {
        ShowInformation(error);
        return;
    }
    // Setting the text directly bypasses the page's input checks; in hexadecimal view the text was
    // built from the file's bytes.
    CurrentPage()->setPlainText(PageTextOfCommand(command));
}

void T_frmCommandTest::btnClearCurTabClick()
{
    CurrentPage()->clear();
    txtReadData->clear();
}

void T_frmCommandTest::btnClearAllTabClick()
{
    for (CommandPageEdit* page : RE) page->clear();
    txtReadData->clear();
}

// During a repetition the edit stays disabled whatever the box says; StopRepeating then sets it
// from the box.
void T_frmCommandTest::chkRecycleClick() { txtSleepTime->setEnabled(chkRecycle->isChecked() && !repeating_); }

void T_frmCommandTest::txtReadLenExit()
{
    // Both texts are rewritten in normal form: "0050" becomes 100 as an interval and 50 as a read
    // length.
    txtSleepTime->setText(QString::number(CorrectedSendInterval(txtSleepTime->text())));
    txtReadLen->setText(QString::number(CorrectedReadLength(txtReadLen->text())));
}

void T_frmCommandTest::N1Click() { CurrentPage()->copy(); }

// The menu's paste also runs through insertFromMimeData, so a hexadecimal page refuses the same
// text as with the keyboard shortcut.
void T_frmCommandTest::N2Click() { CurrentPage()->paste(); }

TAGSMITH_REGISTER_DIALOG(T_frmCommandTest)
