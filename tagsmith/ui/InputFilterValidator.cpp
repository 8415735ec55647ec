#include "InputFilterValidator.h"

#include <QLineEdit>
#include <algorithm>

InputFilterValidator::InputFilterValidator(QLineEdit* edit, CharacterTest allowed, int maxLength)
    : QValidator(edit), edit_(edit), allowed_(std::move(allowed)), maxLength_(maxLength), before_(edit->text())
{
    // Every change ends here, also one made while the validator had nothing to say.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { before_ = text; });
}

InputFilterValidator* InputFilterValidator::Install(QLineEdit* edit, CharacterTest allowed, int maxLength)
{
    if (!edit) return nullptr;
    auto* validator = new InputFilterValidator(edit, std::move(allowed), maxLength);
    edit->setValidator(validator);
    return validator;
}

bool InputFilterValidator::Digits(QChar character) { return character >= u'0' && character <= u'9'; }

QValidator::State InputFilterValidator::validate(QString& input, int& position) const
{
    // The program set the text: it stands as it is.
    if (!edit_ || !edit_->isModified()) {
        before_ = input;
        return Acceptable;
    }
    const QString before = before_;
    // The inserted stretch lies between what the old and the new text share at their start and
    // at their end.
    const qsizetype shorter = std::min(before.size(), input.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == input[head]) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == input[input.size() - 1 - tail]) ++tail;
    const QString inserted = input.mid(head, input.size() - head - tail);
    if (inserted.isEmpty()) {
        before_ = input;
        return Acceptable;
    }

    QString kept;
    for (const QChar character : inserted)
        if (!allowed_ || allowed_(character)) kept.append(character);
    if (maxLength_ > 0) {
        // A value longer than the limit came from the program; it may stay that long, no longer.
        const qsizetype limit = std::max<qsizetype>(maxLength_, before.size());
        const qsizetype room = std::max<qsizetype>(0, limit - (input.size() - inserted.size()));
        if (kept.size() > room) kept.truncate(room);
        if (!kept.isEmpty() && kept.back().isHighSurrogate()) kept.chop(1);
    }
    if (kept == inserted) {
        before_ = input;
        return Acceptable;
    }

    const QString result = input.left(head) + kept + input.right(tail);
    if (result == before) return Invalid;  // nothing of the insertion is left: refused
    const qsizetype dropped = inserted.size() - kept.size();
    if (position >= input.size() - tail)
        position -= static_cast<int>(dropped);
    else if (position > head)
        position = static_cast<int>(head + std::min<qsizetype>(position - head, kept.size()));
    input = result;
    before_ = result;
    return Acceptable;
}
