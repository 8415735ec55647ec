#include "Settings.h"

#include <QJsonArray>
#include <QJsonObject>

#include "AnswerTiming.h"
#include "CommandSupport.h"
#include "Configuration.h"
#include "Detection.h"
#include "IniTexts.h"
#include "KeyProtocolSettings.h"
#include "ParameterBlock.h"
#include "ParameterDialogChoice.h"
#include "PrinterBinding.h"
#include "ValueLists.h"
#include "mdlGlobal.h"

namespace cli {

// Looks in the table first, then cuts the leading lower-case letters. ComboBox1 starts with a
// capital, so without its table entry it would keep that name. Users type these names, so a
// changed rule or entry changes what get and set accept.
QString SettingName(const char* control)
{
    static const struct {
        const char* control;
        const char* name;
    } readable[] = {{"RadioGroup1", "PowerProtect"}, {"ComboBox1", "SensorThreshold"}};
    for (const auto& entry : readable)
        if (qstrcmp(control, entry.control) == 0) return QString::fromLatin1(entry.name);
    const QString name = QString::fromLatin1(control);
    int prefix = 0;
    while (prefix < name.size() && name[prefix].isLower()) ++prefix;
    return name.mid(prefix);
}

namespace {

// A setting of the printer's dialog: its row and what it may hold.
struct Setting {
    // A copy of the layout row, so a Setting does not depend on the vector of rows it was made
    // from.
    BlockFieldRow row;
    QString name;
    QStringList items;   // lists and two-item groups (English texts)
    // At most one of onOff, number and text is set, because each belongs to different encodings.
    // When none is, the setting is a list and its value is an index into items.
    bool onOff = false;  // radio groups of two entries and check boxes
    bool number = false;
    bool text = false;
    // The dialog derives another byte from it in code of its own (the paper type's code byte):
    // shown, but changed only in the window.
    bool derivedFrom = false;
};

// The section is fixed, so value words stay the same whatever language the messages use. A key
// without a text stands for itself.
QString EnglishText(const QString& key)
{
    const QString text = ReadIniValue(LanguageFileName, QStringLiteral("1033"), key);
    return text.isEmpty() ? key : text;
}

// The order matters: an entry's position is the index that ValueText and ParseValue use. The
// speeds depend on CurPrinterType, so that must already name the right printer.
QStringList Entries(const BlockFieldRow& row)
{
    ChoiceBox box;
    switch (row.entries) {
        case EntrySource::Texts:
            return row.items;
        case EntrySource::CaptionKeys: {
            QStringList texts;
            for (const QString& key : row.items) texts.append(EnglishText(key));
            return texts;
        }
        case EntrySource::EscCodePages:
            FillEscCodePages(box, QString());
            return box.items;
        case EntrySource::Speeds:
            FillSpeeds(box, CurPrinterType);
            return box.items;
        case EntrySource::SignedAdjustment:
            return SignedAdjustmentEntries;
        case EntrySource::CharacterSets:
            return CharacterSetEntries;
        case EntrySource::None:
            break;
    }
    return {};
}

// Whether a row of a dialog's layout is a setting of its own: bytes the dialog derives or handles
// itself are not, nor the Bluetooth rows of a dialog without Bluetooth.
bool IsSettingRow(const BlockFieldRow& row, bool bluetooth)
{
    // A row without a control would also get an empty name from SettingName.
    if (row.encoding == FieldEncoding::Custom || QLatin1String(row.control).isEmpty()) return false;
    return !row.bluetoothOnly || bluetooth;
}

// The settings of the current printer's dialog; false (error shown, status set) when it has none.
// A family whose layout depends on the firmware version asks it: confirmed is false when the
// version reply was lost or did not fit, and the settings are then those of the layout the
// dialog would read with, which the printer has not confirmed.
bool DialogSettings(std::vector<Setting>& settings, int& status, bool& confirmed)
{
    ForgetVersionGateOpenFailure();
    const ParameterDialogChoice choice = ChooseParameterDialogForCurrentPrinter();
    const QString& dialog = choice.dialog;
    confirmed = !choice.LayoutUnconfirmed();
    // A gate that could not open the port has said so; the block read would say it again.
    if (VersionGateOpenFailure() != 0) {
        status = ExitPortError;
        return false;
    }
    const std::optional<std::vector<BlockFieldRow>> rows = BlockLayoutOfDialog(dialog);
    if (!rows) {
        Out().Error(Text("Cli_ErrNoBlockLayout", {CurPrinterType}));
        status = ExitRefused;
        return false;
    }
    const bool bluetooth = BluetoothRowsApply(dialog);
    bool derivedByte = false;
    for (const BlockFieldRow& row : *rows) derivedByte = derivedByte || (row.encoding == FieldEncoding::Custom && QLatin1String(row.control).isEmpty());
    for (const BlockFieldRow& row : *rows) {
        if (!IsSettingRow(row, bluetooth)) continue;
        Setting setting{row, SettingName(row.control), Entries(row)};
        setting.onOff = row.encoding == FieldEncoding::OnOff || row.encoding == FieldEncoding::Tick;
        setting.number = row.encoding == FieldEncoding::ByteNumber || row.encoding == FieldEncoding::Millimetres ||
                         row.encoding == FieldEncoding::AddressOctet;
        setting.text = row.encoding == FieldEncoding::TextField || row.encoding == FieldEncoding::PinField;
        setting.derivedFrom = derivedByte && setting.name == QLatin1String("JudgePaperMode");
        settings.push_back(std::move(setting));
    }
    return true;
}

// Gives the text that get prints. An index outside the list, or one whose entry is empty, is shown
// by number: with three entries, index 5 gives #5.
QString ValueText(const Setting& setting, const FieldState& state, bool showPin)
{
    // The PIN is masked as in the window unless asked for, as its show toggle does.
    if (setting.row.encoding == FieldEncoding::PinField && !showPin) return QString(state.text.size(), u'*');
    // Index 1 is on; any other index reads as off.
    if (setting.onOff) return state.box.itemIndex == 1 ? QStringLiteral("on") : QStringLiteral("off");
    if (setting.number || setting.text) return state.text;
    if (state.box.itemIndex < 0 || state.box.itemIndex >= setting.items.size()) return QStringLiteral("#%1").arg(state.box.itemIndex);
    const QString item = setting.items[state.box.itemIndex];
    return item.isEmpty() ? QStringLiteral("#%1").arg(state.box.itemIndex) : item;
}

// The box gets the same entries as in ParseValue, so an index means the same when read and when
// written.
FieldState SplitSettingField(const Setting& setting, const ParameterBlock& block)
{
    FieldState state;
    state.box.items = setting.onOff ? QStringList{QStringLiteral("off"), QStringLiteral("on")} : setting.items;
    SplitField(setting.row.encoding, block, setting.row.offset, setting.row.width, state);
    return state;
}

// The field state a typed value stands for; false with the reason when the setting cannot hold it.
bool ParseValue(const Setting& setting, const QString& value, FieldState& state, QString& reason)
{
    state.box.items = setting.onOff ? QStringList{QStringLiteral("off"), QStringLiteral("on")} : setting.items;
    if (setting.onOff) {
        // on/off, or the group's own two entries.
        int index = QStringList{QStringLiteral("off"), QStringLiteral("on")}.indexOf(value.toLower());
        // Position decides here too: the group's first entry means off and its second means on.
        // Case counts for these texts, while on and off are taken in any case.
        if (index < 0 && setting.items.size() == 2) index = setting.items.indexOf(value);
        if (index < 0) {
            reason = Text("Cli_ErrSettingChoice", {setting.name, value, QStringLiteral("on|off")});
            return false;
        }
        state.box.itemIndex = index;
        return true;
    }
    if (setting.number) {
        int number = 0;
        const BlockFieldRow& row = setting.row;
        // A minimum above the maximum marks a row without limits of its own.
        const bool ranged = row.minimum <= row.maximum;
        if (!ParseInteger(value, number) || number < 0 || (ranged && (number < row.minimum || number > row.maximum)) ||
            (!ranged && number > 255 && row.encoding != FieldEncoding::Millimetres)) {
            reason = Text("Cli_ErrRange", {setting.name, value, QString::number(ranged ? row.minimum : 0),
                                           QString::number(ranged ? row.maximum : 255)});
            return false;
        }
        // Made from the parsed number rather than the typed text, so the field gets plain digits.
        state.text = QString::number(number);
        return true;
    }
    if (setting.text) {
        // Without a maximum length the field's width in the block is the limit. An empty value
        // passes, since it is never too long and has no character to filter.
        const int limit = setting.row.maxLength > 0 ? setting.row.maxLength : setting.row.width;
        bool allowed = value.size() <= limit;
        for (const QChar c : value) allowed = allowed && KeyPassesFilter(setting.row.filter, c);
        if (!allowed) {
            reason = Text("Cli_ErrSettingText", {setting.name, value, QString::number(limit)});
            return false;
        }
        state.text = value;
        return true;
    }
    // A list: the entry's text, or #index.
    int index = setting.items.indexOf(value);
    // The entry texts are tried first, so an entry that itself starts with # is still found. With
    // three entries #0 to #2 are accepted; #3, #-1 and #x are refused.
    if (index < 0 && value.startsWith(u'#')) {
        bool ok = false;
        index = value.mid(1).toInt(&ok);
        if (!ok || index >= setting.items.size()) index = -1;
    }
    // An empty value is refused even if the list has an empty entry; that one is reached by its
    // #index, which is also how ValueText shows it.
    if (index < 0 || value.isEmpty()) {
        reason = Text("Cli_ErrSettingChoice", {setting.name, value, setting.items.join(u'|')});
        return false;
    }
    state.box.itemIndex = index;
    return true;
}

// A block is read whole or not at all: every setting shown was read.
QJsonObject SettingObject(const Setting& setting, const QString& value)
{
    QJsonObject object{{QStringLiteral("name"), setting.name},
                       {QStringLiteral("control"), QString::fromLatin1(setting.row.control)},
                       {QStringLiteral("value"), value},
                       {QStringLiteral("read"), true}};
    if (setting.derivedFrom) object.insert(QStringLiteral("readOnly"), true);
    if (setting.onOff) {
        object.insert(QStringLiteral("allowed"), QJsonArray{QStringLiteral("off"), QStringLiteral("on")});
    } else if (setting.number) {
        const bool ranged = setting.row.minimum <= setting.row.maximum;
        object.insert(QStringLiteral("minimum"), ranged ? setting.row.minimum : 0);
        object.insert(QStringLiteral("maximum"), ranged ? setting.row.maximum : 255);
    } else if (setting.text) {
        object.insert(QStringLiteral("maxLength"), setting.row.maxLength > 0 ? setting.row.maxLength : setting.row.width);
    } else {
        object.insert(QStringLiteral("allowed"), QJsonArray::fromStringList(setting.items));
    }
    return object;
}

// Ignores case and returns a pointer into the vector, which must neither grow nor go away while
// the pointer is in use.
const Setting* FindSetting(const std::vector<Setting>& settings, const QString& name)
{
    for (const Setting& setting : settings)
        if (setting.name.compare(name, Qt::CaseInsensitive) == 0) return &setting;
    return nullptr;
}

// The suggestion is drawn from this dialog's own names, so it cannot offer a setting the printer
// lacks.
int UnknownSetting(const std::vector<Setting>& settings, const QString& name)
{
    QStringList names;
    for (const Setting& setting : settings) names.append(setting.name);
    return UsageError(WithSuggestion(Text("Cli_ErrUnknownSetting", {name, CurPrinterType}), name, names));
}

int ReadBlock(ParameterBlock& block)
{
    QString resultText;
    if (ReadParameterBlock(block, resultText)) return ExitDone;
    Out().Error(WithNoAnswerWords(resultText));
    return resultText == SharedText(QStringLiteral("_Err_CheckSum")) ? ExitRefused : ExitPortError;
}

int SettingsGet(const QStringList& names, bool showPin)
{
    int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    std::vector<Setting> settings;
    bool confirmed = true;
    if (!DialogSettings(settings, status, confirmed)) return status;
    std::vector<const Setting*> chosen;
    for (const QString& name : names) {
        const Setting* setting = FindSetting(settings, name);
        if (!setting) return UnknownSetting(settings, name);
        chosen.push_back(setting);
    }
    if (names.isEmpty())
        for (const Setting& setting : settings) chosen.push_back(&setting);
    ParameterBlock block{};
    status = ReadBlock(block);
    if (status != ExitDone) return status;
    // Reading may go on without the version: said, so that nobody takes it for the printer's word.
    if (!confirmed) Out().Note(Text("Cli_LayoutUnconfirmed", {CurPortString}));
    Out().Object().insert(QStringLiteral("layout_confirmed"), confirmed);
    QJsonArray list;
    for (const Setting* setting : chosen) {
        const QString value = ValueText(*setting, SplitSettingField(*setting, block), showPin);
        Out().Line(setting->name + u'=' + value);
        list.append(SettingObject(*setting, value));
    }
    Out().Object().insert(QStringLiteral("settings"), list);
    return ExitDone;
}

// Whether the printer holds the bytes the row owns as written has them.
bool RowHolds(const BlockFieldRow& row, const ParameterBlock& written, const ParameterBlock& held)
{
    for (int i = row.offset; i < row.offset + row.width && i < BlockChecksumOffset; ++i)
        if (written[i] != held[i]) return false;
    return true;
}

int SettingsSet(const QStringList& pairs)
{
    if (pairs.isEmpty()) return UsageError(Text("Cli_ErrSettingsUsage"));
    int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    std::vector<Setting> settings;
    bool confirmed = true;
    if (!DialogSettings(settings, status, confirmed)) return status;
    // Every name and value checked before anything is read or written.
    std::vector<std::pair<const Setting*, FieldState>> changes;
    for (const QString& pair : pairs) {
        if (!pair.contains(u'=')) return UsageError(Text("Cli_ErrKeyValue", {pair}));
        const QString name = pair.section(u'=', 0, 0);
        const Setting* setting = FindSetting(settings, name);
        if (!setting) return UnknownSetting(settings, name);
        if (setting->derivedFrom) {
            Out().Error(Text("Cli_ErrSettingDerived", {setting->name}));
            return ExitRefused;
        }
        FieldState state;
        QString reason;
        if (!ParseValue(*setting, pair.section(u'=', 1), state, reason)) return UsageError(reason);
        changes.emplace_back(setting, state);
    }
    // Where the settings sit depends on the firmware version, which did not answer: a write
    // through a guessed layout would change other settings than the ones named.
    if (!confirmed) {
        RefuseUnconfirmedLayout();
        Out().Object().insert(QStringLiteral("layout_confirmed"), false);
        return ExitPortError;
    }
    ParameterBlock block{};
    status = ReadBlock(block);
    if (status != ExitDone) return status;
    // Untouched settings keep the bytes the printer gave.
    for (const auto& [setting, state] : changes) {
        QString errorText;
        if (!ReplaceField(setting->row.encoding, block, setting->row.offset, setting->row.width, state, errorText))
            return UsageError(errorText);
    }
    QString resultText;
    if (!WriteParameterBlock(block, resultText)) {
        Out().Error(resultText);
        return ExitPortError;
    }
    // Read back: the printer holds what it took, byte for byte, in the bytes of each setting.
    ParameterBlock held{};
    if (!ReadParameterBlock(held, resultText)) {
        Out().Error(WithNoAnswerWords(resultText));
        Out().Error(Text("Cli_ErrNotVerified", {CurPortString}));
        return ExitPortError;
    }
    // The values written, as get shows them, in the shape get gives.
    QJsonArray written;
    QJsonArray notTaken;
    for (const auto& [setting, state] : changes) {
        const QString value = ValueText(*setting, SplitSettingField(*setting, block), false);
        const bool taken = RowHolds(setting->row, block, held);
        Out().Line(setting->name + u'=' + value);
        QJsonObject object = SettingObject(*setting, value);
        object.remove(QStringLiteral("read"));
        object.insert(QStringLiteral("verified"), taken);
        written.append(object);
        if (taken || notTaken.contains(setting->name)) continue;
        Out().Error(Text("Cli_ErrKeyVerify", {setting->name, value, ValueText(*setting, SplitSettingField(*setting, held), false)}));
        notTaken.append(setting->name);
    }
    Out().Object().insert(QStringLiteral("layout_confirmed"), true);
    Out().Object().insert(QStringLiteral("settings"), written);
    Out().Object().insert(QStringLiteral("not_taken"), notTaken);
    if (!notTaken.isEmpty()) return ExitRefused;
    Out().Line(Text("Cli_SetVerified"));
    return ExitDone;
}

}  // namespace

QString WithNoAnswerWords(const QString& readError)
{
    if (SilentRequests(CurPortString) == 0) return readError;
    const QString words = NoAnswerWords(LastSilentWaitMs(CurPortString));
    return readError.contains(words) ? readError : readError + QStringLiteral(": ") + words;
}

void RefuseUnconfirmedLayout()
{
    // The version went unanswered because the printer answers nothing: that is said first.
    if (SilentRequests(CurPortString) > 0) Out().Error(ReadFailureText(CurPortString));
    Out().Error(Text("Cli_ErrLayoutUnconfirmed", {CurPortString}));
}

QList<int> BlockBytesNotHeld(const ParameterBlock& written, const ParameterBlock& held)
{
    QList<int> offsets;
    for (int i = 0; i < BlockChecksumOffset; ++i)
        if (written[i] != held[i]) offsets.append(i);
    return offsets;
}

// Follows the same split as Settings: a block layout gives its rows' names, otherwise the
// key-protocol names are used, and a type with neither gives an empty list.
QStringList SettingNamesOfType(const QString& type)
{
    const QString family = ParameterDialogFamilyOfType(type);
    QStringList names;
    if (const std::optional<std::vector<BlockFieldRow>> rows = BlockLayoutOfDialog(family)) {
        const bool bluetooth = BluetoothRowsApply(family);
        for (const BlockFieldRow& row : *rows)
            if (IsSettingRow(row, bluetooth)) names.append(SettingName(row.control));
        return names;
    }
    // The key-protocol functions take no type and go by CurPrinterType, so it is switched for the
    // two calls and put back. Nothing between may return early, or the wrong type would stay
    // current.
    const QString current = CurPrinterType;
    CurPrinterType = type;
    if (HasKeyProtocolSettings()) names = KeyProtocolSettingNames();
    CurPrinterType = current;
    return names;
}

int Settings(const Options& options)
{
    QStringList arguments = options.arguments;
    // Taken out before the check for leftover options, which would otherwise meet it.
    const bool showPin = TakeFlag(arguments, QStringLiteral("--show-pin"));
    if (!NoOptionsLeft(arguments)) return ExitUsage;
    // Without a verb the command is get, and with no names left that lists all settings.
    const QString verb = arguments.isEmpty() ? QStringLiteral("get") : arguments.takeFirst();
    if (showPin && verb != u"get") return UsageError(Text("Cli_ErrSettingsUsage"));
    // Key-protocol dialogs keep their settings in keys: their own model reads and writes them.
    // The dialog's family decides without the printer: a family gated on the firmware version
    // keeps its settings in a block either way, and its gate comes once, after the port opened.
    const bool keys = !BlockLayoutOfDialog(ParameterDialogFamilyOfType(CurPrinterType)) && HasKeyProtocolSettings();
    if (verb == u"get" && keys) return KeyProtocolSettingsGet(arguments, showPin);
    if (verb == u"set" && keys) return KeyProtocolSettingsSet(arguments);
    // A type with neither a block layout nor keys also ends up here and below; DialogSettings then
    // reports that there is no layout.
    if (verb == u"get") return SettingsGet(arguments, showPin);
    if (verb == u"set") return SettingsSet(arguments);
    return UsageError(Text("Cli_ErrSettingsUsage"));
}

}  // namespace cli
