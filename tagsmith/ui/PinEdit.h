// A masked edit for a PIN or password with a show toggle beside it, so a technician can read
// the secret a printer holds when needed and keep it hidden from onlookers otherwise.
//
//     auto* pin = new PinEdit(QStringLiteral("txtBTPWD"), parent);
//     layout->addWidget(pin);          // the edit and its toggle side by side
//     QLineEdit* edit = pin->edit();   // findChild<QLineEdit*>("txtBTPWD") finds it too
//
// The edit starts masked (QLineEdit::Password). The toggle is a check box named
// "chkShow_" + edit name; ticked shows the text, unticked masks it again. Its caption and
// accessible name are the language text of RevealTextKey, taken again whenever the widget is
// shown, so a dialog's language follows. The toggle is enabled exactly when the edit is. The
// widget hands its focus to the edit; the text of the QLabel whose buddy is the widget (or
// edit()) becomes the edit's accessible name in retranslate(), since the accessibility tree
// looks for a caption only among a control's siblings: call it once the captions are set.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;

class PinEdit : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* RevealTextKey = "_ShowPIN";

    explicit PinEdit(const QString& editName, QWidget* parent = nullptr);

    QLineEdit* edit() const { return edit_; }
    // Takes the toggle's caption from the language file and names the edit by its caption label.
    void retranslate();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QCheckBox* reveal_;
};
