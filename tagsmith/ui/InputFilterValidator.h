// An input filter for a QLineEdit that holds whichever way the user puts text in: typing, paste,
// drag and drop, committed input-method text, keys with Ctrl or AltGr. It replaces key-press
// filters and QLineEdit::setMaxLength in every dialog.
//
//     InputFilterValidator::Install(edit, InputFilterValidator::Digits, 4);
//
// What the user inserts is reduced to the characters the test lets through, and the edit never
// grows past maxLength characters through the user. Text the program sets (QLineEdit::setText,
// for example a value read from a printer) is never filtered or cut: a stored value wider than
// the edit, or holding characters the user could not type, is shown and kept whole. The user
// may shorten such a value but not lengthen it, and characters of it that the user did not
// type are left as they are.
//
// An insertion with nothing left after filtering is refused (the edit keeps its text and its
// undo history). The validator tells program from user by QLineEdit::isModified(), which is
// false while setText runs; a dialog that wants to know whether the user changed a value
// compares the text with what it set.
#pragma once

#include <QPointer>
#include <QString>
#include <QValidator>
#include <functional>

class QLineEdit;

class InputFilterValidator : public QValidator {
    Q_OBJECT

public:
    // True for a character the user may insert.
    using CharacterTest = std::function<bool(QChar)>;

    // Makes a validator owned by edit and sets it as the edit's validator. A null test lets
    // every character through; maxLength <= 0 means no limit.
    static InputFilterValidator* Install(QLineEdit* edit, CharacterTest allowed, int maxLength = 0);

    // Ready tests.
    static bool Digits(QChar character);  // 0 to 9

    int maxLength() const { return maxLength_; }

    State validate(QString& input, int& position) const override;

private:
    InputFilterValidator(QLineEdit* edit, CharacterTest allowed, int maxLength);

    QPointer<QLineEdit> edit_;
    CharacterTest allowed_;
    int maxLength_;
    // The edit's text before the change being validated.
    mutable QString before_;
};
