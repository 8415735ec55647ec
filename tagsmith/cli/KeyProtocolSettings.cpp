#include "KeyProtocolSettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "BlockFields.h"
#include "CliSupport.h"
#include "CommandSupport.h"
#include "KeySettings.h"
#include "ParameterDialogChoice.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "IniTexts.h"

namespace cli {

namespace {

const QString K31PDialog = QStringLiteral("T_frmParaSet_K31P");

bool IsK31P() { return ParameterDialogClassForCurrentPrinter() == K31PDialog; }

// Null for a K31P too, as it has neither text model, which is why callers test IsK31P first.
const KeyDialogModel* FrameModel()
{
    const QString dialog = ParameterDialogClassForCurrentPrinter();
    if (dialog == QLatin1String(QAKeyModel.className)) return &QAKeyModel;
    if (dialog == QLatin1String(QBKeyModel.className)) return &QBKeyModel;
    return nullptr;
}

// Dereferences FrameModel for anything but a K31P, so the current printer must have one of the
// three dialogs.
KeySettings NewSettings() { return IsK31P() ? NewK31PSettings() : NewTextKeySettings(*FrameModel(), CurPrinterType); }

// Whether any setting holds a value: a printer of which nothing could be read is no printer
// whose settings are known, even when it answered the version.
bool AnyRead(const KeySettings& settings)
{
    return std::any_of(settings.settings.begin(), settings.settings.end(), HasValue);
}

// Reads the printer's settings into settings as the dialog does when it is shown, or for text
// keys only what the settings of controls need: false when the reading failed (the read error
// shown for the numbered keys; cause is the failure in words for the text keys, whose model
// shows none).
bool ReadInto(KeySettings& settings, QString& cause, const QStringList& controls)
{
    settings = NewSettings();
    if (IsK31P()) return ReadK31PSettings(settings);
    const KeyReadResult read =
        controls.isEmpty() ? ReadTextKeySettings(settings) : ReadNamedTextKeySettings(settings, controls);
    if (read == KeyReadResult::NoAnswer) cause = ReadFailureText(CurPortString);
    return read == KeyReadResult::Done;
}

// The printer's settings as its dialog shows them after reading (only those of controls, when
// named); an exit status. Some settings may be unread (a printer may lack a key); a printer that
// answers nothing, or of which no setting at all could be read, is an error.
int ReadSettings(KeySettings& settings, const QStringList& controls = {})
{
    const int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    QString cause;
    const bool read = ReadInto(settings, cause, controls);
    if (read && (!controls.isEmpty() || AnyRead(settings))) return ExitDone;
    // A failed open has been shown already, and so has a numbered key's read error.
    if (read || !cause.isEmpty())
        Out().Error(Text("Cli_ErrNoSettingRead",
                         {CurPortString, cause.isEmpty() ? ReadFailureText(CurPortString) : cause}));
    return ExitPortError;
}

// Ignores case and gives null for an unknown name. The pointer leads into settings.settings, so it
// must not outlive that model.
const KeySetting* FindByName(const KeySettings& settings, const QString& name)
{
    for (const KeySetting& setting : settings.settings)
        if (setting.name.compare(name, Qt::CaseInsensitive) == 0) return &setting;
    return nullptr;
}

int UnknownSetting(const KeySettings& model, const QString& name)
{
    QStringList names;
    for (const KeySetting& setting : model.settings) names.append(setting.name);
    return UsageError(WithSuggestion(Text("Cli_ErrUnknownSetting", {name, CurPrinterType}), name, names));
}

// True for the kinds that keep their value in text; List and Group keep theirs as an index in box.
bool IsEdit(const KeySetting& setting) { return setting.kind != KeySettingKind::List && setting.kind != KeySettingKind::Group; }

// The position is the stored value: 0 is off and 1 is on, so an index found here can go straight
// into box.itemIndex.
const QStringList OffOn = {QStringLiteral("off"), QStringLiteral("on")};

// The value as the window shows it; a setting the printer did not report has none (HasValue).
QString ValueText(const KeySetting& setting, bool showPin)
{
    // The PIN is masked as in the window unless asked for, as its show toggle does.
    if (setting.control == u"txtBTPWD" && !showPin) return QString(setting.text.size(), u'*');
    if (IsEdit(setting)) return setting.text;
    // An index past 1 gives an empty string, as QList::value does not fail; a negative one goes on
    // to SelectedText.
    if (setting.onOff && setting.box.itemIndex >= 0) return OffOn.value(setting.box.itemIndex);
    return setting.box.SelectedText();
}

// NAME=VALUE, or for a setting that was not read a line that says so and holds no value.
QString SettingLine(const KeySetting& setting, bool showPin)
{
    if (!HasValue(setting)) return Text("Cli_SettingNotRead", {setting.name});
    return setting.name + u'=' + ValueText(setting, showPin);
}

QJsonObject SettingObject(const KeySetting& setting, bool showPin)
{
    QJsonObject object{{QStringLiteral("name"), setting.name},
                       {QStringLiteral("control"), setting.control},
                       {QStringLiteral("value"), HasValue(setting) ? QJsonValue(ValueText(setting, showPin)) : QJsonValue()},
                       {QStringLiteral("read"), HasValue(setting)}};
    if (setting.readOnly) object.insert(QStringLiteral("readOnly"), true);
    if (setting.kind == KeySettingKind::Number || (setting.kind == KeySettingKind::Address && setting.low <= setting.high)) {
        object.insert(QStringLiteral("minimum"), setting.low);
        object.insert(QStringLiteral("maximum"), setting.high);
    } else if (IsEdit(setting)) {
        object.insert(QStringLiteral("maxLength"), setting.maxLength);
    } else {
        object.insert(QStringLiteral("allowed"), QJsonArray::fromStringList(setting.onOff ? OffOn : setting.box.items));
    }
    return object;
}

// An empty text never fits, and maxLength itself is still allowed: with a limit of 4, "1234" goes
// on to the filter and "12345" is refused.
bool Fits(const KeySetting& setting, const QString& text)
{
    bool fits = !text.isEmpty() && text.size() <= setting.maxLength;
    for (const QChar c : text) fits = fits && setting.filter(c);
    return fits;
}

// Applies a typed value to the setting; false with the reason when the setting cannot hold it.
bool ApplyValue(KeySetting& setting, const QString& value, QString& reason)
{
    // The edit kinds return from inside the switch; List and Group leave it for the index search
    // below.
    switch (setting.kind) {
        case KeySettingKind::Number: {
            int number = 0;
            if (!ParseInteger(value, number) || number < setting.low || number > setting.high) {
                reason = Text("Cli_ErrRange",
                              {setting.name, value, QString::number(setting.low), QString::number(setting.high)});
                return false;
            }
            // Rebuilt from the parsed number, so the setting holds one plain decimal form whatever
            // spelling ParseInteger accepted.
            setting.text = QString::number(number);
            return true;
        }
        case KeySettingKind::Text:
            if (!Fits(setting, value)) {
                reason = Text("Cli_ErrSettingText", {setting.name, value, QString::number(setting.maxLength)});
                return false;
            }
            setting.text = value;
            return true;
        case KeySettingKind::Address:
            // The octets as the window's edits take them, each 0 to 255.
            if (!IsAddressText(value)) {
                reason = Text("Cli_ErrAddress", {setting.name, value});
                return false;
            }
            setting.text = value;
            return true;
        case KeySettingKind::List:
        case KeySettingKind::Group:
            break;
    }
    int index = -1;
    // Any other word gives -1 here, so the item labels still get their turn.
    if (setting.onOff) index = OffOn.indexOf(value.toLower());
    for (int i = 0; index < 0 && i < setting.box.Count(); ++i)
        if (setting.box.items[i].compare(value, Qt::CaseInsensitive) == 0) index = i;
    // Labels come first, so an item that is itself named "#1" wins over the position. Positions
    // count from 0: with three items, #0 to #2 choose one and #3 is refused.
    if (index < 0 && value.startsWith(u'#')) {
        bool ok = false;
        index = value.mid(1).toInt(&ok);
        if (!ok || index >= setting.box.Count()) index = -1;
    }
    // Also catches a typed negative such as #-1, and refuses an empty value even if an item with
    // an empty label matched it.
    if (index < 0 || value.isEmpty()) {
        reason = Text("Cli_ErrSettingChoice",
                      {setting.name, value, (setting.onOff ? OffOn : setting.box.items).join(u'|')});
        return false;
    }
    setting.box.itemIndex = index;
    return true;
}

}  // namespace

bool HasKeyProtocolSettings() { return IsK31P() || FrameModel(); }

QStringList KeyProtocolSettingNames()
{
    QStringList names;
    for (const KeySetting& setting : NewSettings().settings) names.append(setting.name);
    return names;
}

int KeyProtocolSettingsGet(const QStringList& names, bool showPin)
{
    // Names are checked before the printer is asked.
    const KeySettings model = NewSettings();
    for (const QString& name : names)
        if (!FindByName(model, name)) return UnknownSetting(model, name);
    QStringList controls;
    for (const QString& name : names) controls.append(FindByName(model, name)->control);
    KeySettings settings;
    const int status = ReadSettings(settings, controls);
    if (status != ExitDone) return status;
    QJsonArray list;
    auto show = [&list, showPin](const KeySetting& setting) {
        Out().Line(SettingLine(setting, showPin));
        list.append(SettingObject(setting, showPin));
    };
    for (const QString& name : names) show(*FindByName(settings, name));
    if (names.isEmpty())
        for (const KeySetting& setting : settings.settings) show(setting);
    Out().Object().insert(QStringLiteral("settings"), list);
    return ExitDone;
}

int KeyProtocolSettingsSet(const QStringList& pairs)
{
    if (pairs.isEmpty()) return UsageError(Text("Cli_ErrSettingsUsage"));
    // Every name checked before anything is read; every value before anything is written.
    const KeySettings model = NewSettings();
    std::vector<std::pair<QString, QString>> changes;
    for (const QString& pair : pairs) {
        if (!pair.contains(u'=')) return UsageError(Text("Cli_ErrKeyValue", {pair}));
        const KeySetting* setting = FindByName(model, pair.section(u'=', 0, 0));
        if (!setting) return UnknownSetting(model, pair.section(u'=', 0, 0));
        if (setting->readOnly) {
            Out().Error(Text("Cli_ErrSettingDerived", {setting->name}));
            return ExitRefused;
        }
        changes.emplace_back(setting->control, pair.section(u'=', 1));
    }
    QStringList controls;
    for (const auto& [control, value] : changes)
        if (!controls.contains(control)) controls.append(control);
    // What the named settings need is read first: the lists they choose from, what the dialog's
    // checks of them look at.
    KeySettings settings;
    const int status = ReadSettings(settings, TextKeyControlsToRead(controls));
    if (status != ExitDone) return status;
    // The language and the paper mode first: the lists and the group that follow them are
    // changed as the window changes them, then any value given for those as well.
    const QStringList leading = {QStringLiteral("cmbProtocol"), QStringLiteral("cmbJudgePaperMode")};
    std::stable_sort(changes.begin(), changes.end(), [&leading](const auto& a, const auto& b) {
        const auto rank = [&leading](const QString& control) {
            const qsizetype index = leading.indexOf(control);
            return index < 0 ? leading.size() : index;
        };
        return rank(a.first) < rank(b.first);
    });
    for (const auto& [control, value] : changes) {
        QString reason;
        if (!ApplyValue(*settings.Find(control), value, reason)) return UsageError(reason);
        if (control == u"cmbProtocol") ChangeKeyProtocol(settings);
        if (control == u"cmbJudgePaperMode") ChangeKeyPaperMode(settings);
    }
    if (!IsK31P()) {
        switch (CheckNamedTextKeySettings(settings, controls)) {
            case KeyWriteCheck::Ok:
                break;
            case KeyWriteCheck::PinLength:
                Out().Error(SharedText(QStringLiteral("_Err_BTPWD_Len")));
                return ExitRefused;
            case KeyWriteCheck::AddressNeedsStaticAddress: {
                QStringList names;
                for (const QString& control : controls)
                    if (control == u"txtIP" || control == u"txtSubnet" || control == u"txtGateway")
                        names.append(settings.Find(control)->name);
                return UsageError(Text("Cli_ErrAddressNeedsDhcpOff", {names.join(QStringLiteral(", "))}));
            }
        }
    }
    // The settings are read back after the writes and before the restart, which leaves the
    // printer deaf for a while.
    KeySettings back;
    QString cause;
    bool readBack = false;
    const auto verify = [&] { readBack = ReadInto(back, cause, controls); };
    const bool sent = IsK31P() ? WriteNamedK31PSettings(settings, controls, verify)
                               : WriteNamedTextKeySettings(settings, controls, verify);
    if (!sent) return ExitPortError;
    if (!readBack) {
        // Nothing is known about a write whose read-back got no answer.
        if (!cause.isEmpty()) Out().Error(cause);
        Out().Error(Text("Cli_ErrNotVerified", {CurPortString}));
        return ExitPortError;
    }
    const QStringList untaken = KeySettingsNotTaken(settings, back, controls);
    // The values written, as get shows them, in the shape get gives.
    QJsonArray written;
    QJsonArray notTaken;
    for (const QString& control : controls) {
        const KeySetting& setting = *settings.Find(control);
        Out().Line(SettingLine(setting, false));
        QJsonObject object = SettingObject(setting, false);
        // What was written holds the user's value whether or not it had been read.
        object.remove(QStringLiteral("read"));
        object.insert(QStringLiteral("verified"), !untaken.contains(control));
        written.append(object);
        if (!untaken.contains(control)) continue;
        const KeySetting* held = back.Find(control);
        Out().Error(held && HasValue(*held)
                        ? Text("Cli_ErrKeyVerify", {setting.name, ValueText(setting, false), ValueText(*held, false)})
                        : Text("Cli_ErrNotReadBack", {setting.name, ValueText(setting, false)}));
        notTaken.append(setting.name);
    }
    Out().Object().insert(QStringLiteral("settings"), written);
    Out().Object().insert(QStringLiteral("not_taken"), notTaken);
    if (!untaken.isEmpty()) return ExitRefused;
    Out().Line(Text("Cli_SetVerifiedRestart"));
    return ExitDone;
}

}  // namespace cli
