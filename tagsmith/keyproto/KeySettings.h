// The settings of the key-protocol dialogs without a toolkit: each setting by its control's name
// with its entries and value, the reading in the dialog's getval (or numbered-key) order, and the
// writing in the order of the dialog's Set with its checks. The windows and tagsmith-cli both
// work on it, so both send the same bytes.
//
// A setting holds a value only when the printer reported one that the setting can show (a
// reply that is silent, empty, no number where a number belongs, or outside the list or range
// is not read), or when the user then chose one. A setting without a value is shown empty and
// never written.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "ChoiceBox.h"

// The input filters of the key-based dialogs (InputFilterValidator tests).
bool CheckImportBTN(QChar character);     // characters 33 to 127 without the double quote
bool CheckImportBTP(QChar character);     // digits
bool CheckImportSigned(QChar character);  // digits and "-"
bool CheckImportDigits(QChar character);  // digits

// Corrects the text of a number edit the user has left: empty or no number becomes "0", a
// number outside low..high becomes the nearer end (no range when high < low).
QString CorrectNumberText(const QString& text, int low, int high);

// The range of an address octet, as in the block dialogs' address edits.
inline constexpr int AddressOctetMaximum = 255;
// Four octets of 1 to 3 digits, each 0 to 255, with a dot between them.
bool IsAddressText(const QString& text);

// Where QA and QB differ.
struct KeyDialogModel {
    struct ProtocolRow {
        int codePageList;     // 1, 2 or 3: K1, K2, K3
        int densityTop;       // density entries "0" up to this
        int densitySelected;  // entry selected after the change
    };
    const char* className;
    bool ribbon;                            // "sw_ribbon" in gpbPrintType
    bool pplFirst;                          // "ppl" written before everything else
    QStringList wideDensityReplies;         // "ppl" replies that give density "0".."30" when shown
    std::vector<ProtocolRow> protocolRows;  // by cmbProtocol index; the last row for any other
    bool tearOffLimitByType;                // limit 90 for types in "IsTealOff90", else 120
    bool protocolFixedByType;               // cmbProtocol off for types in "ProtocolDisable"
};

extern const KeyDialogModel QAKeyModel;
extern const KeyDialogModel QBKeyModel;

// The language keys of the entries the QA and QB dialogs name by key.
extern const QStringList KeyPaperModeKeys;
extern const QStringList KeyPrintModeKeys;
extern const QStringList KeyOffOnKeys;
extern const QStringList KeyDisableEnableKeys;
extern const QStringList KeyPrintTypeKeys;
extern const QStringList KeySensorKeys;

enum class KeySettingKind {
    List,     // drop-down list
    Group,    // radio group
    Text,     // edit with a filter and a length
    Number,   // edit with a range
    Address,  // four octet edits; the text holds them with a dot between
};

struct KeySetting {
    QString control;  // an address row is named by its stem: txtIP for txtIP1 .. txtIP4
    QString name;     // the name on the command line
    KeySettingKind kind = KeySettingKind::List;
    ChoiceBox box;  // lists and groups: the entries (English where the window translates them)
    QString text;   // edits
    int low = 0;    // numbers: range (none when high < low)
    int high = -1;
    int maxLength = 0;  // texts and octets
    bool (*filter)(QChar) = nullptr;
    bool onOff = false;     // a group of Off/On or Disable/Enable
    bool readOnly = false;  // the window keeps it fixed
};

// Whether the setting holds a value (an entry selected, an edit not empty); one without is not
// read, shown empty and not written.
bool HasValue(const KeySetting& setting);

struct KeySettings {
    std::vector<KeySetting> settings;
    // QA and QB: where the dialogs differ, and what the reading found.
    const KeyDialogModel* model = nullptr;
    QString reportedProtocol;
    QString reportedCodePage;
    QString coverCloseKey = QStringLiteral("platenin_enter_pause");
    QString tearOffLimit = QStringLiteral("120");
    bool languageHidden = false;

    KeySetting* Find(const QString& control);
    const KeySetting* Find(const QString& control) const;
    // A setting the exchanges below name themselves. A name the type's table lacks gives an
    // empty stand-in (not read, so never written) and a warning naming it, instead of a crash.
    KeySetting& Require(const QString& control);
    const KeySetting& Require(const QString& control) const;

private:
    mutable KeySetting missing_;
};

enum class KeyReadResult {
    Done,
    PortError,  // the open error has been shown
    NoAnswer,   // nothing answered: the settings stay unknown
};

// QA and QB: the settings as the dialog holds them before reading (none holds a value), for the
// printer type.
KeySettings NewTextKeySettings(const KeyDialogModel& model, const QString& printerType);
// Every getval of the dialog when it is shown, in its order.
KeyReadResult ReadTextKeySettings(KeySettings& settings);
// The reading of only what the settings of controls need: the version and the language, which
// every reading asks, then the keys of those settings in the dialog's order. Every other setting
// stays unread, and no request is made for it (a slow printer pays for what is asked only).
KeyReadResult ReadNamedTextKeySettings(KeySettings& settings, const QStringList& controls);
// The settings a Set of named settings reads first: those, and what the dialog's checks of them
// look at (DHCP for an address).
QStringList TextKeyControlsToRead(const QStringList& named);
// The getvals after the version and the language, on the port the caller has opened.
void ReadTextKeyValues(KeySettings& settings);

// The replies of a text-key read, kept in the order asked, each with the code of its read.
struct KeyReplies {
    struct Entry {
        QString key;
        QString reply;
        int32_t result = 0;
    };
    bool opened = false;
    int32_t openResult = 0;
    std::vector<Entry> entries;
};
// ReadTextKeySettings with replies recorded earlier in place of the printer: the same settings
// and the same result; a failed open recorded is shown now.
KeyReadResult ReadTextKeySettings(KeySettings& settings, const KeyReplies& replies);

// The read of a QA or QB dialog started before the dialog is built, so the printer's answers
// and the building of the window overlap. It asks exactly what the dialog's showing asks, on a
// thread of its own, and shows nothing. No-op for other dialog classes.
void StartKeyReadAhead(const QString& dialogClass);
// The read started for this model, once: waits for its end. None when none was started (a read
// started for another model is waited for and dropped).
std::optional<KeyReplies> TakeKeyReadAhead(const KeyDialogModel& model);
// Waits for a read started and not taken (its dialog was never built or never shown) and drops
// it: the port is the window thread's again. No-op when none is pending.
void EndKeyReadAhead();
// What a change of the protocol list does: the density list and the code pages follow.
void ChangeKeyProtocol(KeySettings& settings);
// What a change of the paper mode does: the sensor group follows.
void ChangeKeyPaperMode(KeySettings& settings);
// The range of the tear-off edit and of the octets.
int KeyTearOffLimit(const KeySettings& settings);
// Set: false without sending anything when the PIN holds anything but four characters;
// otherwise a setval for every setting that holds a value, in the dialog's order, then the
// restart request.
bool WriteTextKeySettings(const KeySettings& settings);

// A Set that changes only what it is told (tagsmith-cli settings set): the settings of the
// controls named (an address row by its stem, txtIP), in the dialog's order and value forms, with
// the dialog's checks, then the restart the printer needs to take them. Nothing else is sent,
// not even a setting the dialog would change along with a named one.
enum class KeyWriteCheck {
    Ok,
    PinLength,                  // a PIN named that is not four characters
    AddressNeedsStaticAddress,  // an address named while DHCP is not OFF: the dialog sends none then
};
KeyWriteCheck CheckNamedTextKeySettings(const KeySettings& settings, const QStringList& controls);
// False when a check fails (nothing sent), the port did not open (its error shown) or a write
// failed (the write error shown; nothing after it is sent, nor the restart). beforeRestart runs
// after the writes, on the closed port, before the restart: a restarting printer answers
// nothing for a while, so a read-back goes there.
bool WriteNamedTextKeySettings(const KeySettings& settings, const QStringList& controls,
                               const std::function<void()>& beforeRestart = {});
// The controls among controls whose setting readBack (a fresh read of the printer) does not hold
// as written holds it: not read back, or another entry, number, address or text.
QStringList KeySettingsNotTaken(const KeySettings& written, const KeySettings& readBack, const QStringList& controls);

// The farthest K31P cutter position either way.
inline constexpr int CutterLimit = 99;
// The K31P cutter position on the wire: 0 to 99 as it is, a negative position P as the 16-bit
// pattern of P - 1 (-5 is 65530).
uint16_t CutterPositionToWire(int position);
// The position a stored value stands for: up to 99 itself, above that the value - 65535.
int CutterPositionFromWire(uint16_t stored);

// K31P: the settings before reading (none holds a value), the numbered-key reads, and the
// writes of the settings that hold a value with the restart request. A key that answers nothing,
// too few bytes or a value outside its list or range is not read; the reading ends with the
// read error shown (false) on a failed read, or when the first two keys both answer nothing.
KeySettings NewK31PSettings();
bool ReadK31PSettings(KeySettings& settings);
void WriteK31PSettings(const KeySettings& settings);
// WriteNamedTextKeySettings for the K31P's numbered keys.
bool WriteNamedK31PSettings(const KeySettings& settings, const QStringList& controls,
                            const std::function<void()>& beforeRestart = {});
