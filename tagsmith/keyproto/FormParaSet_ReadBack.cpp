/*
 * Turns the control names of a setting dialog into captions the user knows, and reports how a
 * write to the printer turned out. After Set, WrittenKeyControls picks the settings that go out,
 * CompareKeySettings sorts those that did not come back as written into differing and unread,
 * OutcomeOf reduces that to a verdict, and ShowReadBackOutcome puts it into a message. The
 * functions keep no state of their own; control names are the key that links settings, findings
 * and captions.
 */
#include "FormParaSet_ReadBack.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

#include "IniTexts.h"
#include "UiServices.h"

namespace {

QString CleanCaption(QString text)
{
    // The second trim is needed because a space can stand before the colon: "&Density :" loses the
    // mark, then the colon, which leaves "Density " to be trimmed to "Density". The loop takes the
    // full-width colon as well.
    text.remove(u'&');
    text = text.trimmed();
    while (text.endsWith(u':') || text.endsWith(u'\uFF1A')) text.chop(1);
    return text.trimmed();
}

// The label whose buddy is widget (or the widget its focus goes to).
const QLabel* LabelOf(const QWidget* dialog, const QWidget* widget)
{
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        const QWidget* buddy = label->buddy();
        if (buddy && (buddy == widget || buddy == widget->focusProxy())) return label;
    }
    return nullptr;
}

}  // namespace

QString SettingCaption(const QWidget* dialog, const QString& controlName)
{
    const QWidget* control = dialog ? dialog->findChild<QWidget*>(controlName) : nullptr;
    // A null dialog and a name that matches no control both end in the name itself, so a message
    // can still point to the setting.
    if (!control) return controlName;
    if (const auto* group = qobject_cast<const QGroupBox*>(control); group && !group->title().isEmpty())
        return CleanCaption(group->title());
    // An octet edit sits in its address row; the row's label names it.
    for (const QWidget* widget = control; widget && widget != dialog; widget = widget->parentWidget())
        if (const QLabel* label = LabelOf(dialog, widget); label && !label->text().isEmpty())
            return CleanCaption(label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(control); button && !button->text().isEmpty())
        return CleanCaption(button->text());
    if (!control->accessibleName().isEmpty()) return CleanCaption(control->accessibleName());
    return controlName;
}

QStringList SettingCaptions(const QWidget* dialog, const QStringList& controlNames)
{
    QStringList captions;
    for (const QString& name : controlNames) {
        const QString caption = SettingCaption(dialog, name);
        // The octets of one address row share the row's label, so txtIP1 and txtIP2 would
        // otherwise name it twice.
        if (!captions.contains(caption)) captions.append(caption);
    }
    return captions;
}

QStringList WrittenKeyControls(const KeySettings& settings)
{
    const KeySetting* dhcp = settings.Find(QStringLiteral("cmbDHCP"));
    // A model without a DHCP setting counts as having fixed addresses, so its addresses go out.
    const bool addressesSent = !dhcp || dhcp->box.SelectedText() == QLatin1String("OFF");
    QStringList controls;
    for (const KeySetting& setting : settings.settings) {
        if (!HasValue(setting)) continue;
        if (setting.kind == KeySettingKind::Address && (!addressesSent || !IsAddressText(setting.text))) continue;
        controls.append(setting.control);
    }
    return controls;
}

ReadBackFindings CompareKeySettings(const KeySettings& written, const KeySettings& readBack,
                                    const QStringList& controls)
{
    ReadBackFindings findings;
    for (const QString& control : KeySettingsNotTaken(written, readBack, controls)) {
        // A setting missing from readBack and one present without a value are treated alike, as
        // unread; null must be ruled out before HasValue gets the reference.
        const KeySetting* held = readBack.Find(control);
        if (held && HasValue(*held))
            findings.differ.append(control);
        else
            findings.unread.append(control);
    }
    return findings;
}

ReadBackOutcome OutcomeOf(const ReadBackFindings& findings)
{
    return findings.Empty() ? ReadBackOutcome::Verified : ReadBackOutcome::NotTaken;
}

void ShowReadBackOutcome(const QWidget* dialog, ReadBackOutcome outcome, const ReadBackFindings& findings,
                         const QString& readError, bool restarts)
{
    switch (outcome) {
        case ReadBackOutcome::Verified:
            ShowInformation(LangText(restarts ? QStringLiteral("_ParaSet_VerifiedRestart")
                                              : QStringLiteral("_ParaSet_Verified")));
            return;
        case ReadBackOutcome::NotTaken: {
            QStringList parts;
            const QString separator = QStringLiteral(", ");
            // Both lists can hold names at once; the message then has two lines, the differing
            // settings first.
            if (!findings.differ.isEmpty())
                parts.append(LangTextWith(QStringLiteral("_ParaSet_NotTaken"),
                                          SettingCaptions(dialog, findings.differ).join(separator)));
            if (!findings.unread.isEmpty())
                parts.append(LangTextWith(QStringLiteral("_ParaSet_NotReadBack"),
                                          SettingCaptions(dialog, findings.unread).join(separator)));
            ShowError(parts.join(u'\n'));
            return;
        }
        case ReadBackOutcome::NotAnswered:
            ShowError(LangTextWith(QStringLiteral("_ParaSet_NotVerified"), readError).trimmed());
            return;
    }
}

QStringList ReadBackLanguageKeys()
{
    return {QStringLiteral("_ParaSet_Verified"), QStringLiteral("_ParaSet_VerifiedRestart"),
            QStringLiteral("_ParaSet_NotTaken"), QStringLiteral("_ParaSet_NotReadBack"),
            QStringLiteral("_ParaSet_NotVerified")};
}
