// What the setting dialogs (block and key) share after Set: the printer is read again and what
// it holds is compared with what was written, setting by setting; the user learns "set and
// verified", the settings the printer did not take (by their captions), or that the read-back
// got no answer, so a write to a printer that did not answer is never reported as set.
#pragma once

#include <QString>
#include <QStringList>

#include "KeySettings.h"

class QWidget;

// The caption a user knows a control by: its label's text (also for an octet edit of an address
// row, whose label names the row), a group's title, else its accessible name, else its object
// name; without mnemonic marks and the closing colon.
QString SettingCaption(const QWidget* dialog, const QString& controlName);
// The captions of those controls, each once, in their order.
QStringList SettingCaptions(const QWidget* dialog, const QStringList& controlNames);

// What a read-back found for the settings that were written, by control name.
struct ReadBackFindings {
    QStringList differ;  // the printer holds another value
    QStringList unread;  // the printer gave no value for it
    bool Empty() const { return differ.isEmpty() && unread.isEmpty(); }
};
// The controls of the settings a window's Set sends: every setting that holds a value, the
// addresses only while DHCP is off and the address is whole (the dialogs send none otherwise).
QStringList WrittenKeyControls(const KeySettings& settings);
// Those settings of written compared with readBack, a fresh read of the printer
// (KeySettingsNotTaken), split into those read back otherwise and those not read back.
ReadBackFindings CompareKeySettings(const KeySettings& written, const KeySettings& readBack,
                                    const QStringList& controls);

enum class ReadBackOutcome {
    Verified,     // every setting as written
    NotTaken,     // the printer answered and holds other values for some settings
    NotAnswered,  // the read-back failed: nothing is known about the write
};

// The outcome of findings: Verified when they are empty.
ReadBackOutcome OutcomeOf(const ReadBackFindings& findings);
// The message of the outcome. restarts: the printer restarts to take the settings (said after
// "set and verified"). findings name the settings for NotTaken; readError is the read-back's
// failure in words for NotAnswered (empty when that has been shown already).
void ShowReadBackOutcome(const QWidget* dialog, ReadBackOutcome outcome, const ReadBackFindings& findings,
                         const QString& readError, bool restarts);

// The language keys of those messages.
QStringList ReadBackLanguageKeys();
