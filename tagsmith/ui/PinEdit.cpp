#include "PinEdit.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "IniTexts.h"

PinEdit::PinEdit(const QString& editName, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), reveal_(new QCheckBox(this))
{
    setObjectName(QStringLiteral("pin_") + editName);
    edit_->setObjectName(editName);
    edit_->setEchoMode(QLineEdit::Password);
    reveal_->setObjectName(QStringLiteral("chkShow_") + editName);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(edit_);
    line->addWidget(reveal_);
    setFocusProxy(edit_);
    connect(reveal_, &QCheckBox::toggled, this,
            [this](bool shown) { edit_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
    edit_->installEventFilter(this);
    retranslate();
}

void PinEdit::retranslate()
{
    const QString text = LangText(QString::fromLatin1(RevealTextKey));
    reveal_->setText(text);
    reveal_->setAccessibleName(text);
    // The caption label sits beside this widget, not beside the edit inside it, so the
    // accessibility tree would not find it for the edit: the edit takes its text as its name.
    for (const QLabel* label : window()->findChildren<QLabel*>()) {
        if (label->buddy() != this && label->buddy() != edit_) continue;
        QString caption = label->text();
        caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        edit_->setAccessibleName(caption);
        break;
    }
}

void PinEdit::showEvent(QShowEvent* event)
{
    retranslate();
    QWidget::showEvent(event);
}

bool PinEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A PIN that cannot be edited has nothing to show either.
    if (watched == edit_ && event->type() == QEvent::EnabledChange) reveal_->setEnabled(edit_->isEnabled());
    return QWidget::eventFilter(watched, event);
}
