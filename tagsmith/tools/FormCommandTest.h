// The command test window: raw commands typed or loaded on five pages, shown and sent as text
// or as hexadecimal bytes, once or repeatedly, with the printer's answers shown as hexadecimal
// bytes. It always talks through the ESC binding, whatever the printer's language. Every
// exchange runs on a worker (CommandExchange), so the window never waits for the printer.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPlainTextEdit>
#include <array>

#include "CommandExchange.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QWidget;

// A command page. While it holds hexadecimal bytes it takes only the characters of a
// hexadecimal command: a typed key that is none is dropped; pasted, dropped or composed text
// with any other character is refused whole, with a message naming the character.
class CommandPageEdit : public QPlainTextEdit {
public:
    explicit CommandPageEdit(QWidget* parent = nullptr);
    void SetHexadecimal(bool hexadecimal) { hexadecimal_ = hexadecimal; }
    bool Hexadecimal() const { return hexadecimal_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // The characters of text that a hexadecimal page takes.
    QString CheckImportNumber(const QString& text) const;
    // True when every character of text is one a hexadecimal page takes; else says which is not.
    bool TakesWhole(const QString& text) const;
    bool hexadecimal_ = false;
};

class T_frmCommandTest : public QDialog {
    Q_OBJECT

public:
    explicit T_frmCommandTest(QWidget* parent = nullptr);
    ~T_frmCommandTest() override;

    // Model name of the ESC printer object the window creates for itself.
    static constexpr const char* EscModelName = CommandTestModelName;
    static constexpr int PageCount = 5;

    void FormShow();
    void InitLanguage();
    // Always allows closing.
    bool FormCloseQuery();
    // Stops repeating, lets an exchange under way end, closes the ESC port.
    void FormClose();
    void btnCloseClick();
    void btnLoadFileClick();
    // Either radio button: converts the pages into the chosen view. A page that is not a sound
    // hexadecimal command, or whose bytes the text view cannot hold unchanged, is kept as typed
    // (and is read as text from then on); a message names it and says why.
    void CommandChange();
    void tabCommandPagesChange();
    void btnSendClick();
    // Shows the label the current page's command would print (FormLabelPreview).
    void btnPreviewClick();
    // The send buffer from the current command in the current view. False when a hexadecimal
    // piece is faulty: the message names it, and the buffer is empty, so nothing is sent.
    bool CreateSendByteArray();
    void timSendTimer();
    void timHintTipTimer();
    void btnReadDataClick();
    void btnClearCurTabClick();
    void btnClearAllTabClick();
    void chkRecycleClick();
    // Range corrections of txtSleepTime and txtReadLen when the user leaves either.
    void txtReadLenExit();
    // Copy and paste on the current page.
    void N1Click();
    void N2Click();

    // State, for the window's own use and for tests.
    bool PortOpen() const { return portOpen_; }
    bool Repeating() const { return repeating_; }
    bool ExchangeBusy() const { return exchange_->Busy(); }
    int RepeatCount() const { return repeatCounter_; }
    // The current page.
    CommandPageEdit* CurrentPage() const;
    // The command of the current page as the command text (line breaks CR LF).
    QString CurrentCommand() const;
    // The command of a page as the command text.
    static QString PageCommand(const CommandPageEdit* page);

    QTabWidget* tabCommandPages = nullptr;
    std::array<QWidget*, PageCount> P{};
    std::array<CommandPageEdit*, PageCount> RE{};
    QGroupBox* gpbDataType = nullptr;
    QRadioButton* rdoChar = nullptr;
    QRadioButton* rdoHex = nullptr;
    QLineEdit* txtLoadFileName = nullptr;
    QPushButton* btnLoadFile = nullptr;
    QPushButton* btnSend = nullptr;
    QCheckBox* chkRecycle = nullptr;
    QLineEdit* txtSleepTime = nullptr;
    QLabel* lblRecycleTimes = nullptr;
    QLabel* lblRecycleTerTime = nullptr;
    QCheckBox* chkSendAndRead = nullptr;
    QLineEdit* txtReadLen = nullptr;
    QLabel* lblReadDataLen = nullptr;
    QPushButton* btnReadData = nullptr;
    QPlainTextEdit* txtReadData = nullptr;
    QLabel* lblReadData = nullptr;
    QPushButton* btnClearCurTab = nullptr;
    QPushButton* btnClearAllTab = nullptr;
    QPushButton* btnPreview = nullptr;
    QLabel* lblSendTip = nullptr;
    QTimer* timHintTip = nullptr;
    QTimer* timSend = nullptr;
    QMenu* PopMenu = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QPushButton* btnClose = nullptr;

    static constexpr int HintTipMs = 3000;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void NewExchange();
    bool Hexadecimal() const;
    bool OpenPortIfClosed();
    void ClosePort();
    void StopRepeating();
    void ShowRepeatCount();
    void AppendReceived(const QByteArray& bytes);
    void ExchangeFinished(const CommandExchange::Result& result);

    CommandExchange* exchange_ = nullptr;
    QByteArray sendBuffer_;
    bool portOpen_ = false;
    bool repeating_ = false;
    bool closed_ = false;
    int readLength_ = 256;
    int repeatCounter_ = 0;
    QString sendCaption_;
    QString stopCaption_;
    QString counterSuffix_;
};
