/*
 * Carries out the commands of the command line and holds the table that ties their names,
 * functions, help, options and completion together. SelectPrinter fills CurPrinterType,
 * CurSdkModel and CurPortString and creates the TSPL object; the printer commands work on these
 * globals, so it has to run before them. The printer commands defined here check their words
 * before they touch the port, so a mistyped command line sends nothing. Results go to Out() twice,
 * as text lines and as fields of a JSON object, and a command answers with an exit status.
 */
#include "Commands.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "BlockLayouts.h"
#include "CodePageText.h"
#include "CommandExchange.h"
#include "CommandSupport.h"
#include "TypedText.h"
#include "CommandText.h"
#include "Configuration.h"
#include "Detection.h"
#include "Downloads.h"
#include "FileAccess.h"
#include "IniTexts.h"
#include "mdlGlobal.h"
#include "Numbers.h"
#include "ParameterBlock.h"
#include "ParameterDialogChoice.h"
#include "Settings.h"
#include "PortAccess.h"
#include "Preview.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "PrinterFunctions.h"
#include "PrinterInformation.h"
#include "PrinterList.h"
#include "PrinterStatus.h"
#include "TestPrintJobs.h"
#include "TypeFunctions.h"
#include "ValueLists.h"

namespace cli {

namespace {

// The names appear in the output of detect and types and in their JSON, so they are fixed and not
// translated. A protocol outside the five gives "?" and not a null pointer, as callers turn the
// answer straight into a QString.
const char* LanguageName(int32_t protocol)
{
    switch (protocol) {
        case ProtocolEsc:
            return "ESC";
        case ProtocolTspl:
            return "TSPL";
        case ProtocolCpcl:
            return "CPCL";
        case ProtocolZpl:
            return "ZPL";
        case ProtocolEpl:
            return "EPL";
        default:
            return "?";
    }
}

// ---- ports, list ---------------------------------------------------------------------------------

int Ports(const Options& options)
{
    if (!NoArguments(options)) return ExitUsage;
    QJsonArray ports;
    for (const FoundPort& port : FindPrinterPorts()) {
        // Three columns apart by tabs, five for a USB port, which adds vendor:product and the
        // device id. The JSON object has the id fields for the other kinds too.
        QString line = port.kind + u'\t' + port.portString + u'\t' + port.node;
        if (port.kind == QLatin1String("USB")) line += u'\t' + port.vendorId + u':' + port.productId + u'\t' + port.deviceId;
        Out().Line(line);
        QJsonObject found{{QStringLiteral("kind"), port.kind},
                          {QStringLiteral("port"), port.portString},
                          {QStringLiteral("node"), port.node},
                          {QStringLiteral("vendorId"), port.vendorId},
                          {QStringLiteral("productId"), port.productId},
                          {QStringLiteral("deviceId"), port.deviceId},
                          {QStringLiteral("description"), port.description}};
        // A port this user may not open gets its remedy: the installed rule, or the rule to write.
        const QString hint = PortAccessHint(DiagnosePortAccess(port.portString));
        // accessHint is there only when there is something to say, so a script tests for the key
        // and not for an empty text.
        if (!hint.isEmpty()) {
            Out().Note(hint);
            found.insert(QStringLiteral("accessHint"), hint);
        }
        ports.append(found);
    }
    Out().Object().insert(QStringLiteral("ports"), ports);
    return ExitDone;
}

// The printer list's rows as scripts name them: a number, or a port string of exactly one row.
// -1 (error shown) when it names none, or several.
int ListRowIndex(const QList<PrinterListEntry>& entries, const QString& name)
{
    bool number = false;
    const int row = name.toInt(&number);
    // A text that reads as a number is a row and is not tried as a port string. Rows count from 1
    // and the answer from 0: "3" gives 2, while "0" or a row past the end is an error that names
    // the length of the list.
    if (number) {
        if (row >= 1 && row <= entries.size()) return row - 1;
        UsageError(Text("Cli_ErrRow", {name, QString::number(entries.size())}));
        return -1;
    }
    // Several rows may name the same port, so all matches are gathered. One is the answer; more
    // are refused with their row numbers, as a change must not hit whichever row happens to come
    // first.
    QList<int> found;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].portString.compare(name, Qt::CaseInsensitive) == 0) found.append(i);
    if (found.size() == 1) return found.first();
    if (found.isEmpty()) {
        UsageError(Text("Cli_ErrRow", {name, QString::number(entries.size())}));
    } else {
        QStringList rows;
        for (int i : found) rows.append(QString::number(i + 1));
        UsageError(Text("Cli_ErrRowAmbiguous", {name, rows.join(QStringLiteral(", "))}));
    }
    return -1;
}

// The port type the printer manager stores beside a port string.
QString PortTypeOf(const QString& port)
{
    // The order of the tests decides. "/dev/ttyUSB0,BAUDRATE_115200" does not begin with USB and
    // becomes COM through its ",BAUDRATE_" part, "COM1" through its start; what matches nothing,
    // such as "LPT1", is LPT.
    const QString upper = port.toUpper();
    if (upper.startsWith(QLatin1String("USB"))) return QStringLiteral("USB");
    if (upper.startsWith(QLatin1String("NET,"))) return QStringLiteral("NET");
    if (upper.startsWith(QLatin1String("COM")) || upper.contains(QLatin1String(",BAUDRATE_"))) return QStringLiteral("COM");
    return QStringLiteral("LPT");
}

// A row as the printer manager would store it: a known type (as the list writes it), a port
// string the port library reads, no "|" in any field. An exit status.
int CheckedEntry(const QString& type, const QString& port, PrinterListEntry& entry)
{
    const QString known = KnownPrinterType(type);
    if (known.isEmpty())
        return UsageError(WithSuggestion(Text("Cli_ErrUnknownType", {type}), type, CurrentConfiguration()->companyPrinterTypes));
    // entry is filled before the last two checks, so it counts only when the answer is ExitDone.
    // The port is kept as typed, while the type takes the spelling of the list.
    entry = {known, PortTypeOf(port), port};
    if (!PrinterListFieldsAreStorable(entry)) return UsageError(LangText(QStringLiteral("FormPrinterManage_MSGSeparator")));
    // Zero means that the port string can be read; another code is put into words, with the
    // accepted forms on a line of their own.
    const int32_t portCheck = CheckPortString(port);
    if (portCheck != 0) return UsageError(Text("Cli_ErrPortString", {port, PortCauseText(portCheck, port)}) + u'\n' + Text("Cli_PortForms"));
    return ExitDone;
}

// The three texts go in with one arg call, which fills its places in a single pass, so a "%3"
// inside a type is printed as it stands.
void ShowRow(int row, const PrinterListEntry& entry)
{
    Out().Line(QStringLiteral("%1\t%2\t%3\t%4").arg(row).arg(entry.printerType, entry.portType, entry.portString));
}

// One shape for listed, added, removed and edited rows, so a script reads them alike. row counts
// from 1, which is the number that -p and the other list verbs take.
QJsonObject RowObject(int row, const PrinterListEntry& entry)
{
    return QJsonObject{{QStringLiteral("row"), row},
                       {QStringLiteral("type"), entry.printerType},
                       {QStringLiteral("portType"), entry.portType},
                       {QStringLiteral("port"), entry.portString}};
}

// add TYPE PORT, remove ROW, edit ROW [--type TYPE] [--port PORT]: through the printer list
// file's own writes, which keep its encoding and replace it whole or not at all.
int ListChange(const QString& verb, QStringList arguments)
{
    QString newType, newPort;
    bool typeGiven = false, portGiven = false;
    // Only edit has options of its own; for add and remove a --type stays in the words and
    // NoOptionsLeft refuses it.
    if (verb == u"edit" && (!TakeOption(arguments, QStringLiteral("--type"), newType, typeGiven) ||
                            !TakeOption(arguments, QStringLiteral("--port"), newPort, portGiven)))
        return ExitUsage;
    if (!NoOptionsLeft(arguments)) return ExitUsage;
    // add needs a type and a port, remove and edit need a row. An edit that names neither a new
    // type nor a new port would change nothing and is a usage error as well.
    const qsizetype words = verb == u"add" ? 2 : 1;
    if (arguments.size() < words || (verb == u"edit" && !typeGiven && !portGiven)) return UsageError(Text("Cli_ErrListUsage"));
    if (!NoExtraArguments(arguments, words)) return ExitUsage;
    const QString path = PrinterListPath();
    const bool exists = QFileInfo::exists(path);
    // Read before any write: the number of an added row is the old length plus one, and remove and
    // edit look up their row here.
    QList<PrinterListEntry> entries = ReadPrinterList(path);
    QString errorText;
    PrinterListEntry entry;
    int row = 0;
    if (verb == u"add") {
        const int checked = CheckedEntry(arguments[0], arguments[1], entry);
        if (checked != ExitDone) return checked;
        if (!AppendPrinterListLine(ComposePrinterListLine(entry), &errorText, path)) {
            Out().Error(Text("Cli_ErrWriteFile", {path, errorText}));
            return ExitPortError;
        }
        row = static_cast<int>(entries.size()) + 1;
        Out().Object().insert(QStringLiteral("added"), RowObject(row, entry));
        ShowRow(row, entry);
        return ExitDone;
    }
    // Checked only after add has left: add goes on without a list, while remove and edit need a
    // row of an existing one.
    if (!exists) return UsageError(Text("Cli_ErrNoList", {path}));
    const int index = ListRowIndex(entries, arguments[0]);
    if (index < 0) return ExitUsage;
    row = index + 1;
    if (verb == u"remove") {
        // index counts the entries of ReadPrinterList but is applied to raw lines here, and again
        // in ReplacePrinterListLine below, so both ways of reading have to number the rows alike.
        // The other lines go back as read, without a round through ComposePrinterListLine.
        const QStringList lines = ReadPrinterListLines(path);
        QStringList kept = lines;
        kept.removeAt(index);
        if (!WritePrinterListLines(kept, &errorText, path)) {
            Out().Error(Text("Cli_ErrWriteFile", {path, errorText}));
            return ExitPortError;
        }
        // entries still holds the row as it was read, so the report can name what is gone.
        Out().Object().insert(QStringLiteral("removed"), RowObject(row, entries[index]));
        Out().Line(Text("Cli_RowRemoved", {QString::number(row), entries[index].printerType, entries[index].portString}));
        return ExitDone;
    }
    const PrinterListEntry& old = entries[index];
    // A field that was not given is taken from the row and checked again with the rest. A row
    // whose stored type is no longer in the company's list therefore cannot get a new port unless
    // --type is given too.
    const int checked = CheckedEntry(typeGiven ? newType : old.printerType, portGiven ? newPort : old.portString, entry);
    if (checked != ExitDone) return checked;
    // A port type the manager stored for the same port stays as it is.
    if (!portGiven) entry.portType = old.portType;
    if (!ReplacePrinterListLine(index, ComposePrinterListLine(entry), &errorText, path)) {
        Out().Error(Text("Cli_ErrWriteFile", {path, errorText}));
        return ExitPortError;
    }
    Out().Object().insert(QStringLiteral("edited"), RowObject(row, entry));
    ShowRow(row, entry);
    return ExitDone;
}

int List(const Options& options)
{
    // The verb has to be the first word. Any other first word falls through to NoArguments, which
    // refuses it, so "list foo" is a usage error and not a plain listing.
    QStringList arguments = options.arguments;
    const QString verb = arguments.value(0);
    if (verb == u"add" || verb == u"remove" || verb == u"edit") return ListChange(verb, arguments.mid(1));
    if (!NoArguments(options)) return ExitUsage;
    // A missing list is said, not shown as an empty one.
    if (!QFileInfo::exists(PrinterListPath())) return UsageError(Text("Cli_ErrNoList", {PrinterListPath()}));
    QJsonArray rows;
    int row = 0;
    for (const PrinterListEntry& entry : ReadPrinterList()) {
        ShowRow(++row, entry);
        rows.append(RowObject(row, entry));
    }
    Out().Object().insert(QStringLiteral("printers"), rows);
    return ExitDone;
}

// ---- test, detect, info, status ---------------------------------------------------------------------

// Connected only when the printer answered a question after the open; a parallel port, which
// cannot answer, says so and is not an error.
int Test(const Options& options)
{
    if (!NoArguments(options)) return ExitUsage;
    const ConnectionTest test = TestCurrentConnection();
    LastResult = test.code;
    const bool connected = test.answer == ConnectionAnswer::Answered;
    QJsonObject& json = Out().Object();
    json.insert(QStringLiteral("connected"), connected);
    // Silence counts as opened: the port did open, and only the question stayed without an answer.
    json.insert(QStringLiteral("opened"), test.answer != ConnectionAnswer::OpenFailed);
    // null where no answer can come (a parallel port) or nothing was opened to ask.
    const bool couldAnswer = test.answer == ConnectionAnswer::Answered || test.answer == ConnectionAnswer::Silent;
    // So answered has three values: true, false after silence, and null for OpenFailed and
    // WriteOnly, where connected is false all the same.
    json.insert(QStringLiteral("answered"), couldAnswer ? QJsonValue(connected) : QJsonValue());
    switch (test.answer) {
        case ConnectionAnswer::OpenFailed:
            ShowOpenError(test.code);
            return ExitPortError;
        case ConnectionAnswer::Silent:
            Out().Error(ConnectionTestText(test, CurPortString));
            return ExitPortError;
        // WriteOnly ends with status 0 although connected is false, so a script that has to tell a
        // parallel port from an answering printer reads the answered field and not the status
        // alone.
        case ConnectionAnswer::Answered:
        case ConnectionAnswer::WriteOnly:
            Out().Line(ConnectionTestText(test, CurPortString));
            return ExitDone;
    }
    // Each case above returns; a value that matches none of them counts as a failure.
    return ExitPortError;
}

// A language only as the printer answered it; a single-language type is not asked and says so.
int Detect(const Options& options)
{
    if (!NoArguments(options)) return ExitUsage;
    // One shape for every outcome: null where the printer gave nothing.
    QJsonObject& json = Out().Object();
    // A value means that the table settles the language for this type; an empty optional means
    // that the printer has to be asked.
    const std::optional<int32_t> table = TableProtocolOfType(CurPrinterType);
    json.insert(QStringLiteral("asked"), !table);
    // Null goes in first and a later insert replaces it, so the early returns below already leave
    // a complete object.
    json.insert(QStringLiteral("protocol"), QJsonValue());
    json.insert(QStringLiteral("language"), QJsonValue());
    json.insert(QStringLiteral("reply"), QJsonValue());
    if (table) {
        const QString language = QString::fromLatin1(LanguageName(*table));
        Out().Line(Text("Cli_DetectNotAsked", {language, CurPrinterType}));
        json.insert(QStringLiteral("protocol"), int(*table));
        json.insert(QStringLiteral("language"), language);
        return ExitDone;
    }
    const int32_t opened = TsplBinding().Open(CurPortString);
    LastResult = opened;
    // kPortAlreadyOpen is no failure: the port can be used, so the question can go out.
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return ExitPortError;
    }
    // The question travels as the windows send it: through the TSPL library.
    CurProtocol = ProtocolTspl;
    const DetectedProtocol detected = DetectProtocolAnswer();
    // Set whatever the source is; the status answered below, and not CurProtocol, tells whether
    // the printer named its language.
    CurProtocol = detected.protocol;
    // Closed once for every outcome before one of them is reported, so no branch below has to do
    // it.
    TsplBinding().Close();
    // Also stored for an answer that was not recognised, so the raw bytes are there to look at.
    if (!detected.reply.isEmpty()) json.insert(QStringLiteral("reply"), HexText(detected.reply));
    switch (detected.source) {
        case ProtocolSource::Answered:
        // NotAsked is reported like an answer: the detection settled the language without a
        // question, so there is no silence to complain about.
        case ProtocolSource::NotAsked: {
            const QString language = QString::fromLatin1(LanguageName(detected.protocol));
            Out().Line(language);
            json.insert(QStringLiteral("protocol"), int(detected.protocol));
            json.insert(QStringLiteral("language"), language);
            return ExitDone;
        }
        case ProtocolSource::NoAnswer:
            Out().Error(Text("Cli_ErrDetectNoAnswer", {CurPortString, SilenceWords(CurPortString)}));
            return ExitPortError;
        case ProtocolSource::Unrecognised: {
            // A key answers in text, the probe in bytes.
            const bool text = TypeListedEnclosed(CurPrinterType, ParameterSetValue(QStringLiteral("GDS")));
            const QString shown = text ? u'"' + QString::fromUtf8(detected.reply) + u'"' : HexText(detected.reply);
            Out().Error(Text("Cli_ErrDetectUnrecognised", {CurPortString, shown}));
            return ExitPortError;
        }
    }
    return ExitPortError;
}

int Info(const Options& options)
{
    if (!NoArguments(options)) return ExitUsage;
    const int status = OpenAndDetect();
    // Closed after a failure as well as after success. The open served only to settle CurProtocol,
    // and ReadPrinterInformation below starts with the port closed.
    TsplBinding().Close();
    if (status != ExitDone) return status;
    // Refused before anything is read, with status 3: the port works, but the function is not
    // there in this language.
    if (CurProtocol == ProtocolEsc) {
        ShowError(SharedText(QStringLiteral("_Err_ProtocolFunction")));
        return ExitRefused;
    }
    PrinterInformationTexts texts;
    if (!ReadPrinterInformation(texts)) return ExitPortError;
    // A field that could not be read is known by carrying this very text, so both have to come
    // from the same language entry.
    const QString readError = SharedText(QStringLiteral("_Err_ReadData"));
    // Ties each shown text to its label and its JSON key; a further text needs a row here and no
    // change in the loop.
    const struct {
        const char* label;
        const char* field;
        QString value;
    } rows[] = {
        {"FormPrinterInformation_lblProduceDate", "productionDate", texts.productionDate},
        {"FormPrinterInformation_lblPrintLength", "printLength", texts.printLength},
        {"FormPrinterInformation_lblFirmwareVer", "firmwareVersion", texts.firmwareVersion},
    };
    int result = ExitDone;
    for (const auto& row : rows) {
        Out().Line(LangText(QString::fromLatin1(row.label)) + QStringLiteral(": ") + row.value);
        // A failed field is shown with its error text and stored as null, and the loop goes on:
        // one unread field gives status 1 but does not hide the others.
        const bool failed = row.value == readError;
        Out().Object().insert(QString::fromLatin1(row.field), failed ? QJsonValue() : QJsonValue(row.value));
        if (failed) result = ExitPortError;
    }
    // Beside the texts, the facts as values: metres as a number, the date in ISO 8601, the
    // version bytes as numbers; null where the printer gave none.
    QJsonArray versionBytes;
    for (int byte : texts.firmwareVersionBytes) versionBytes.append(byte);
    QJsonObject& json = Out().Object();
    json.insert(QStringLiteral("productionDateIso"),
                texts.productionDay.isValid() ? QJsonValue(texts.productionDay.toString(Qt::ISODate)) : QJsonValue());
    json.insert(QStringLiteral("printLengthMetres"),
                texts.printLengthMetres ? QJsonValue(*texts.printLengthMetres) : QJsonValue());
    // null and not an empty array when there are no bytes, so an unread version looks like the
    // other unread fields.
    json.insert(QStringLiteral("firmwareVersionBytes"), versionBytes.isEmpty() ? QJsonValue() : QJsonValue(versionBytes));
    // Said once after the loop, however many of the fields failed.
    if (result != ExitDone) Out().Error(readError);
    return result;
}

// Conditions that stop the printer until someone sees to it; the others (ready, printing, a
// label waiting to be taken ...) are its work.
bool IsFaultCode(const QString& code)
{
    // The codes are fixed words and not texts of the current language, so the check holds whatever
    // language is set. A fault code missing here passes as ordinary work with status 0.
    static const QStringList faults = {QStringLiteral("head_too_hot"), QStringLiteral("top_of_form_error"),
                                       QStringLiteral("paper_out"), QStringLiteral("ribbon_out"),
                                       QStringLiteral("cutter_error"), QStringLiteral("paper_jam"),
                                       QStringLiteral("memory_write_error"), QStringLiteral("illegal_command"),
                                       QStringLiteral("cover_open")};
    return faults.contains(code);
}

// One reading: the same fields whether it is read or not (null then), and the time of it. A
// fault condition is exit status 3, so monitoring scripts see it.
int StatusOnce()
{
    QStringList lines;
    QStringList codes;
    QJsonObject& json = Out().Object();
    json.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate));
    json.insert(QStringLiteral("conditions"), QJsonValue());
    json.insert(QStringLiteral("conditionCodes"), QJsonValue());
    json.insert(QStringLiteral("fault"), QJsonValue());
    // An early return leaves the nulls above in place; only a successful read replaces them, so a
    // script can tell "no conditions" (an empty list) from "not read" (null).
    switch (ReadPrinterStatus(lines, &codes)) {
        case StatusReadResult::OpenFailed:
            return ExitPortError;
        case StatusReadResult::ReadFailed:
            ShowReadError();
            return ExitPortError;
        case StatusReadResult::Read:
            break;
    }
    for (const QString& line : lines) Out().Line(line);
    json.insert(QStringLiteral("conditions"), QJsonArray::fromStringList(lines));
    // The same conditions by code, for scripts that must not depend on the language.
    json.insert(QStringLiteral("conditionCodes"), QJsonArray::fromStringList(codes));
    // One fault among several conditions is enough: "paper_out" beside an ordinary code gives
    // status 3. An empty list has no fault and gives 0.
    const bool fault = std::any_of(codes.begin(), codes.end(), IsFaultCode);
    json.insert(QStringLiteral("fault"), fault);
    return fault ? ExitRefused : ExitDone;
}

int Status(const Options& options)
{
    QStringList arguments = options.arguments;
    QString watchText;
    bool watch = false;
    if (!TakeOption(arguments, QStringLiteral("--watch"), watchText, watch) || !NoOptionsLeft(arguments)) return ExitUsage;
    if (!NoExtraArguments(arguments, 0)) return ExitUsage;
    int seconds = 0;
    // From one second to one day (86400 seconds). Zero is refused, as the rounds would then follow
    // each other without a pause.
    if (watch && !ParseNumber(watchText, QStringLiteral("--watch"), 1, 86400, seconds)) return ExitUsage;
    if (!watch) return StatusOnce();
    // Until Ctrl-C: a round per interval, each a block of lines (or a JSON object) of its own,
    // of the same shape as a single reading.
    int status = ExitDone;
    // The flag is looked at between rounds and during the pause, so a reading under way is
    // finished and written first. The status of the last reading is the answer, or ExitDone when
    // not one round ran.
    while (!Interrupted()) {
        Out().Line(QStringLiteral("-- ") + QDateTime::currentDateTime().toString(Qt::ISODate));
        status = StatusOnce();
        // Writes the round at once and starts a new object, so StatusOnce does not fill the next
        // round into the fields of this one.
        Out().Flush(status);
        // The pause is cut into steps of 100 ms so that Ctrl-C is noticed soon: 5 seconds are 50
        // steps. It begins after the reading, so two rounds lie the interval plus the time of a
        // reading apart.
        for (int waited = 0; waited < seconds * 10 && !Interrupted(); ++waited) QThread::msleep(100);
    }
    return status;
}

// ---- function ---------------------------------------------------------------------------------------

int Function(const Options& options)
{
    // The same names stand in the grammar string of the command table below; the two have to
    // agree, or completion offers a name that this loop does not find.
    static const struct {
        const char* name;
        PrinterFunction function;
    } functions[] = {
        {"config-page", PrinterFunction::ConfigPage},
        {"label-learning", PrinterFunction::LabelLearning},
        {"module-test", PrinterFunction::ModuleTest},
        {"factory-reset", PrinterFunction::FactoryReset},
    };
    QStringList arguments = options.arguments;
    if (!NoOptionsLeft(arguments)) return ExitUsage;
    if (arguments.isEmpty()) return UsageError(Text("Cli_ErrFunction"));
    if (!NoExtraArguments(arguments, 1)) return ExitUsage;
    QStringList names;
    for (const auto& row : functions) names.append(QString::fromLatin1(row.name));
    for (const auto& row : functions) {
        if (arguments.first() != QLatin1String(row.name)) continue;
        // A factory reset was confirmed (--yes) before the port opened, and the type offers the
        // function (CheckRequest).
        const int status = OpenAndDetect();
        if (status != ExitDone) return status;
        // The cast holds only while the installed services are a CliUiServices. The count of
        // errors shown is one of the two signs of failure used here, LastResult is the other.
        auto& ui = static_cast<CliUiServices&>(Ui());
        const int errorsBefore = ui.errorsShown;
        // Cleared after the open, or a code left from there, such as kPortAlreadyOpen, could pass
        // for a failure of the function.
        LastResult = 0;
        RunPrinterFunction(row.function, CurProtocol);
        if (LastResult != 0 || ui.errorsShown != errorsBefore) {
            // Only when the function failed without a message of its own, so the user does not see
            // two for one failure.
            if (ui.errorsShown == errorsBefore) ShowWriteError();
            return ExitPortError;
        }
        Out().Line(Text("Cli_Sent"));
        Out().Object().insert(QStringLiteral("function"), QString::fromLatin1(row.name));
        return ExitDone;
    }
    // No row matched and the port has not been touched. "factory-rest" is one edit away from
    // "factory-reset" and brings a suggestion.
    return UsageError(WithSuggestion(Text("Cli_ErrFunction"), arguments.first(), names));
}

// ---- send ------------------------------------------------------------------------------------------

int Send(const Options& options)
{
    QStringList arguments = options.arguments;
    const bool hex = TakeFlag(arguments, QStringLiteral("--hex"));
    QString file, readText, waitText;
    // fromFile decides below that there is exactly one source of data: a file together with words
    // is an error, and so is neither of them.
    bool fromFile = false, read = false, waitGiven = false;
    if (!TakeOption(arguments, QStringLiteral("--file"), file, fromFile) ||
        !TakeOption(arguments, QStringLiteral("--read"), readText, read) ||
        !TakeOption(arguments, QStringLiteral("--wait"), waitText, waitGiven) || !NoOptionsLeft(arguments))
        return ExitUsage;
    // Hexadecimal data may come as several arguments ("1B 40" unquoted).
    if (fromFile == !arguments.isEmpty() || (!hex && arguments.size() > 1)) return UsageError(Text("Cli_ErrSendData"));
    // The default pause stands unless --wait replaces it. A --wait without --read is still checked
    // for its range, but nothing waits then, as only the read uses it.
    int readLength = 0, waitMs = CommandReplyPauseMs;
    if (read && !ParseNumber(readText, QStringLiteral("--read"), MinimumReadLength, MaximumReadLength, readLength)) return ExitUsage;
    if (waitGiven && !ParseNumber(waitText, QStringLiteral("--wait"), 0, 600000, waitMs)) return ExitUsage;

    // Holds the contents of a file or the hexadecimal pieces joined by blanks, so that 1B 40 as
    // two words equals "1B 40" as one. DATA given as text does not pass through it but goes
    // straight from the argument to EscapedCommandBytes.
    QString commandText;
    if (fromFile) {
        QString error;
        if (!LoadCommandFile(file, hex, AnsiCodePage(), commandText, error))
            return UsageError(Text("Cli_ErrFile", {file, error}));
        if (!hex) commandText = CommandPageText(commandText);
    } else {
        if (hex) commandText = arguments.join(u' ');
    }
    // The window's parser and escapes: a faulty piece or escape sends nothing at all.
    QByteArray bytes;
    if (hex) {
        const HexCommand command = ParseHexCommand(commandText);
        if (!command.ok()) return UsageError(HexCommandFaultText(command) + u' ' + Text("_Err_NothingSent"));
        bytes = command.bytes;
    } else if (fromFile) {
        bytes = CommandBytes(commandText, AnsiCodePage());
    } else {
        QString badEscape;
        if (!EscapedCommandBytes(arguments.first(), AnsiCodePage(), bytes, badEscape))
            return UsageError(Text("Cli_ErrEscape", {badEscape}));
    }
    // Input that passed the parsers but comes to no bytes at all ends here, while the printer is
    // still untouched.
    if (bytes.isEmpty()) return UsageError(Text("Cli_ErrSendData"));

    // The command test's own printer object, on the ESC library whatever the printer speaks.
    const int32_t created = EscBinding().Create(QString::fromLatin1(CommandTestModelName));
    if (created != 0) {
        ShowCreateError(created);
        return ExitPortError;
    }
    // No OpenAndDetect before this: the bytes go out as given, so the command does not depend on
    // the printer naming its language.
    const int32_t opened = EscBinding().Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return ExitPortError;
    }
    int status = ExitDone;
    const int32_t written = EscBinding().Write(bytes.constData(), static_cast<int32_t>(bytes.size()));
    QByteArray received;
    // After a failed write nothing is read, as no answer can be expected to bytes that did not go
    // out.
    if (written != 0) {
        ShowWriteError();
        status = ExitPortError;
    } else if (read) {
        // The buffer gets its full length before the call, since ReadAfter writes into its memory;
        // it is cut to what arrived afterwards.
        received.resize(readLength);
        int32_t count = 0;
        // As the command test window: the wait ends as soon as the bytes asked for are there.
        const int32_t result = EscBinding().ReadAfter(waitMs, received.data(), readLength, &count);
        // Only count bytes are an answer, the rest is filler: of 16 asked for and 3 received,
        // three are kept. A failed read keeps none, and a negative count is taken as zero.
        received.truncate(result == 0 ? qMax(0, count) : 0);
        if (result != 0) {
            ShowReadError();
            status = ExitPortError;
        }
    }
    // Every path after a successful open meets here, so the port is released after a failed write
    // or read too.
    EscBinding().Close();
    // The bytes as they were handed to the port, with escapes and hexadecimal resolved. The field
    // is there after a failed write as well, so the status has to be read with it.
    Out().Object().insert(QStringLiteral("sent"), QString::fromLatin1(bytes.toHex()));
    // With --read the field received is present after a failure too, and is then empty.
    if (read) {
        Out().Line(HexText(received));
        Out().Object().insert(QStringLiteral("received"), QString::fromLatin1(received.toHex()));
    }
    return status;
}

// ---- key --------------------------------------------------------------------------------------------

// The quoted key constant of a name of the printer's vocabulary; empty when it has none.
QString QuotedKey(const QString& name)
{
    // The table holds its names together with their quotes, and the key calls below get them in
    // that form. The comparison minds letter case, so a name in other letters is unknown and ends
    // in a suggestion.
    const QString quoted = u'"' + name + u'"';
    for (const char* key : KeyNameTable)
        if (quoted == QLatin1String(key)) return quoted;
    return {};
}

// The names of the printer's vocabulary, unquoted.
QStringList KeyNames()
{
    QStringList names;
    // The quotes come off for people: these are the candidates of the suggestion, which has to
    // show a name as it would be typed.
    for (const char* key : KeyNameTable) names.append(QString::fromLatin1(key).remove(u'"'));
    return names;
}

// Called only before the port is opened, so there is nothing to close on this way out.
int UnknownKey(const QString& name)
{
    return UsageError(WithSuggestion(Text("Cli_ErrUnknownKey", {name}), name, KeyNames()));
}

// The first open, through the TSPL binding, only settles CurProtocol and is closed again; the
// second, by OpenPrinterPort, is the one the key calls use. After ExitDone the caller has to call
// ClosePrinterPort on each way out.
int OpenKeyPort()
{
    const int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    return OpenPrinterPort() ? ExitDone : ExitPortError;
}

int Key(const Options& options)
{
    QStringList arguments = options.arguments;
    // Accepted as before; set reads back what it wrote with or without it.
    const bool verify = TakeFlag(arguments, QStringLiteral("--verify"));
    if (!NoOptionsLeft(arguments)) return ExitUsage;
    // With the verb taken off, arguments begins with the key: "do KEY WORD ARG" leaves three
    // words, which is what the size checks below count.
    const QString verb = arguments.isEmpty() ? QString() : arguments.takeFirst();
    // A verb without a key is not enough, and --verify beside get or do is refused, not ignored.
    if ((verb != u"get" && verb != u"set" && verb != u"do") || arguments.isEmpty() || (verify && verb != u"set"))
        return UsageError(Text("Cli_ErrKeyUsage"));

    // Every name and pair checked before anything is sent.
    QList<QPair<QString, QString>> pairs;
    // For do only the first word has to be a key here; what follows is its argument, or a word
    // checked further down. For get and set each word stands for a key.
    const QStringList names = verb == u"do" ? arguments.mid(0, 1) : arguments;
    for (const QString& argument : names) {
        const QString name = verb == u"set" ? argument.section(u'=', 0, 0) : argument;
        if (verb == u"set" && !argument.contains(u'=')) return UsageError(Text("Cli_ErrKeyValue", {argument}));
        const QString key = QuotedKey(name);
        if (key.isEmpty()) return UnknownKey(name);
        // The value begins after the first "=" and may hold more of them: "KEY=a=b" gives "a=b",
        // and "KEY=" gives an empty value. For get and do this half is not used.
        pairs.append({key, argument.section(u'=', 1)});
    }
    if (verb == u"do" && arguments.size() > 3) return UsageError(Text("Cli_ErrKeyUsage"));
    QString word;
    if (verb == u"do" && arguments.size() == 3) {
        // In the form with three words the middle one is a name of the vocabulary too and is
        // checked like the key; the last is passed on as given.
        word = QuotedKey(arguments[1]);
        if (word.isEmpty()) return UnknownKey(arguments[1]);
    }

    const int opened = OpenKeyPort();
    if (opened != ExitDone) return opened;
    int status = ExitDone;
    QJsonObject values;
    if (verb == u"get") {
        for (const auto& [key, unused] : pairs) {
            // One key without an answer does not stop the others: it gets an error line and null,
            // and the run ends with status 1.
            const QString value = KeyGetVal(key);
            // Takes the two quotes off again, since output and JSON use the name as typed.
            const QString name = key.mid(1, key.size() - 2);
            if (value.isEmpty()) {
                Out().Error(name + QStringLiteral(": ") + SharedText(QStringLiteral("_Err_ReadData")));
                status = ExitPortError;
                values.insert(name, QJsonValue());
                continue;
            }
            Out().Line(name + u'=' + value);
            values.insert(name, value);
        }
        Out().Object().insert(QStringLiteral("keys"), values);
    } else if (verb == u"set") {
        // Every value is read back after the writes (--verify is what set always does now): a
        // printer stores only values its firmware takes.
        for (const auto& [key, value] : pairs) {
            // Writing stops at the first failure. The pairs before it have been sent and are not
            // taken back, and the port has to be closed here because the common close at the end
            // is not reached.
            if (KeySetVal(key, value) == 0) continue;
            ShowWriteError();
            ClosePrinterPort();
            return ExitPortError;
        }
        QStringList backs;
        bool anyBack = false;
        // A second round after all writes, so a value changed by a later write shows up here.
        // backs has the same index as pairs, which the loop below relies on.
        for (const auto& [key, value] : pairs) {
            backs.append(KeyGetVal(key));
            anyBack = anyBack || !backs.last().isEmpty();
        }
        // If no key answered, the outcome is unknown and the status is 1. If even one value came
        // back the printer is answering, and the missing ones are counted below as not taken, with
        // status 3.
        if (!anyBack) {
            // Nothing came back: nothing is known about the writes.
            Out().Error(ReadFailureText(CurPortString));
            Out().Error(Text("Cli_ErrNotVerified", {CurPortString}));
            ClosePrinterPort();
            return ExitPortError;
        }
        QJsonArray notTaken;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const auto& [key, value] = pairs[i];
            const QString name = key.mid(1, key.size() - 2);
            const QString& back = backs[i];
            // Compared as text, not as numbers: a printer that answers "05" after "5" was written
            // counts as not having taken it.
            const bool taken = back == value;
            // Under keys, set stores an object for each name, with what was written, what came
            // back and whether they agree, where get stores the plain value.
            QJsonObject written{{QStringLiteral("value"), value},
                                {QStringLiteral("readBack"), back.isEmpty() ? QJsonValue() : QJsonValue(back)},
                                {QStringLiteral("verified"), taken}};
            if (!taken) {
                Out().Error(back.isEmpty() ? Text("Cli_ErrNotReadBack", {name, value})
                                           : Text("Cli_ErrKeyVerify", {name, value, back}));
                notTaken.append(name);
                status = ExitRefused;
            }
            Out().Line(name + u'=' + value);
            values.insert(name, written);
        }
        Out().Object().insert(QStringLiteral("keys"), values);
        Out().Object().insert(QStringLiteral("not_taken"), notTaken);
        if (status == ExitDone) Out().Line(Text("Cli_SetVerified"));
    } else {
        // The number of words picks the call: the key alone, the key with one argument, or key,
        // word and argument. More than three were refused before the port was opened.
        int result = 0;
        const QString key = pairs.first().first;
        if (arguments.size() == 1)
            result = KeyDoOpen(key);
        else if (arguments.size() == 2)
            result = KeyDoQuoted(key, arguments[1]);
        else
            result = KeyDoArgs(key, word, arguments[2]);
        if (result != 0) {
            ShowWriteError();
            status = ExitPortError;
        } else {
            Out().Line(Text("Cli_Sent"));
        }
    }
    // Closes the port for get, for do and for a set that was read back; the two early exits of set
    // close it themselves.
    ClosePrinterPort();
    return status;
}

// ---- block ------------------------------------------------------------------------------------------

// Reads a block file and checks it: 256 bytes, magic, checksum. An exit status.
int LoadBlockFile(const QString& path, ParameterBlock& block)
{
    QString error;
    const QByteArray bytes = ReadFileBytes(path, &error);
    // Existence is tested as well, so a missing file is an error even if the read reported none. A
    // file that cannot be read is a usage error (2), while wrong contents are a failed check (3).
    if (!error.isEmpty() || !QFile::exists(path)) {
        Out().Error(Text("Cli_ErrFile", {path, error}));
        return ExitUsage;
    }
    // Has to come before the copy, which writes as many bytes as the file holds into an array of
    // fixed size.
    if (bytes.size() != static_cast<qsizetype>(block.size())) {
        Out().Error(Text("Cli_ErrBlockSize", {path, QString::number(bytes.size())}));
        return ExitRefused;
    }
    std::copy(bytes.begin(), bytes.end(), block.begin());
    switch (CheckParameterBlock(block)) {
        case ParameterBlockCheck::Ok:
            return ExitDone;
        case ParameterBlockCheck::WrongMagic:
            Out().Error(Text("Cli_ErrBlockMagic", {path}));
            return ExitRefused;
        case ParameterBlockCheck::WrongChecksum:
            Out().Error(Text("Cli_ErrBlockChecksum", {path}));
            return ExitRefused;
    }
    return ExitRefused;
}

// Puts the target's own identity into block: the bytes of the rows its dialog's layout marks as
// identity (IP address, mask, gateway, Bluetooth name and PIN), read from the printer now.
int KeepIdentity(ParameterBlock& block)
{
    // Clears what an earlier version query may have left, so that a failure seen after the choice
    // belongs to this one.
    ForgetVersionGateOpenFailure();
    const ParameterDialogChoice choice = ChooseParameterDialogForCurrentPrinter();
    // A gate that could not open the port has said so; the block read would say it again.
    if (VersionGateOpenFailure() != 0) return ExitPortError;
    // The bytes kept are where the layout says; without the version the layout is a guess.
    if (choice.LayoutUnconfirmed()) {
        RefuseUnconfirmedLayout();
        return ExitPortError;
    }
    // Without a layout nobody knows where the identity bytes lie, so the whole write is refused
    // and the printer keeps its block.
    const std::optional<std::vector<BlockFieldRow>> rows = BlockLayoutOfDialog(choice.dialog);
    if (!rows) {
        Out().Error(Text("Cli_ErrNoBlockLayout", {CurPrinterType}));
        return ExitRefused;
    }
    ParameterBlock own{};
    QString resultText;
    if (!ReadParameterBlock(own, resultText)) {
        Out().Error(resultText);
        // A block that came with a wrong checksum is a failed check (3), any other failure is the
        // port's (1). The text is all there is to tell them apart, so it is compared with the same
        // language entry.
        return resultText == SharedText(QStringLiteral("_Err_CheckSum")) ? ExitRefused : ExitPortError;
    }
    QJsonArray kept;
    for (const BlockFieldRow& row : *rows) {
        if (!IsIdentityRow(row)) continue;
        // A row covers width bytes from offset: offset 10 and width 4 copy bytes 10 to 13. The
        // second bound leaves bytes 254 and 255, the last two of the 256, as they came from the
        // file.
        for (int i = row.offset; i < row.offset + row.width && i < 254; ++i) block[i] = own[i];
        // The JSON list names a kept row by its control without the first three letters.
        kept.append(QString::fromLatin1(row.control).mid(3));
    }
    Out().Object().insert(QStringLiteral("kept"), kept);
    return ExitDone;
}

// The record of the type a backup came from: "<file>.type" beside the 256-byte file.
QString BlockOriginPath(const QString& path) { return path + QStringLiteral(".type"); }

// Writes one line, "type=" and the type in UTF-8, which is the form CheckBlockOrigin looks for. An
// older record of the same file is overwritten, as it has to describe the backup just made.
bool WriteBlockOrigin(const QString& path)
{
    QFile file(BlockOriginPath(path));
    const QByteArray record = "type=" + CurPrinterType.toUtf8() + '\n';
    // A short write or a failed flush, as on a full disk, counts as a failure, so a record cut off
    // in the middle is not reported as saved.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(record) == record.size() && file.flush()) return true;
    Out().Error(Text("Cli_ErrWriteFile", {file.fileName(), file.errorString()}));
    return false;
}

// A backup goes only into printers of the type it came from, unless forced. One without a record
// (made before backups kept it, or by hand) is written with a note: its type cannot be told.
int CheckBlockOrigin(const QString& path, bool force)
{
    QFile file(BlockOriginPath(path));
    if (!file.exists()) {
        Out().Note(Text("Cli_BlockTypeUnknown", {path, CurPrinterType}));
        return ExitDone;
    }
    QString type;
    // If the record cannot be opened type stays empty, matches no printer and is shown as "?". So
    // a record that exists but says nothing is refused without --force, while a missing one only
    // brings a note.
    if (file.open(QIODevice::ReadOnly)) {
        // Blanks and a carriage return around the line are cut off, so a record edited by hand
        // still matches. With several type lines the last one counts.
        for (const QByteArray& line : file.readAll().split('\n'))
            if (line.trimmed().startsWith("type=")) type = QString::fromUtf8(line.trimmed().mid(5)).trimmed();
    }
    // Letter case counts. That works because SelectPrinter gives CurPrinterType the spelling of
    // the company's list, both when the backup is made and when it is written.
    if (type == CurPrinterType) return ExitDone;
    const QString shown = type.isEmpty() ? QStringLiteral("?") : type;
    if (force) {
        Out().Note(Text("Cli_BlockTypeForced", {path, shown, CurPrinterType}));
        return ExitDone;
    }
    Out().Error(Text("Cli_ErrBlockType", {path, shown, CurPrinterType}));
    return ExitRefused;
}

int BlockRead(QStringList arguments)
{
    QString path;
    bool toFile = false;
    if (!TakeOption(arguments, QStringLiteral("-o"), path, toFile) || !NoOptionsLeft(arguments)) return ExitUsage;
    if (!arguments.isEmpty()) return UsageError(Text("Cli_ErrExtraArgument", {arguments.first()}));
    const int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    ParameterBlock block{};
    QString resultText;
    if (!ReadParameterBlock(block, resultText)) {
        Out().Error(resultText);
        return resultText == SharedText(QStringLiteral("_Err_CheckSum")) ? ExitRefused : ExitPortError;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    if (toFile) {
        // Opened only after the block was read and checked: opening cuts the file to nothing, so a
        // failed read must not get here and destroy an older backup.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
            Out().Error(Text("Cli_ErrWriteFile", {path, file.errorString()}));
            return ExitPortError;
        }
        // The type goes beside the file, which stays byte for byte what the printer holds.
        if (!WriteBlockOrigin(path)) return ExitPortError;
        // Reached only when both files are written. If the type record fails, the run ends with
        // status 1 although the block file is already there.
        Out().Note(Text("Cli_BlockSaved", {path}));
        Out().Object().insert(QStringLiteral("file"), path);
    } else {
        // Sixteen bytes to a line, so the 256 bytes make 16 lines.
        for (int offset = 0; offset < bytes.size(); offset += 16) Out().Line(HexText(bytes.mid(offset, 16)));
    }
    // The whole block is in the JSON object with -o as well, as 512 hexadecimal digits.
    Out().Object().insert(QStringLiteral("block"), QString::fromLatin1(bytes.toHex()));
    return ExitDone;
}

int BlockWrite(QStringList arguments)
{
    const bool keepIdentity = TakeFlag(arguments, QStringLiteral("--keep-identity"));
    const bool force = TakeFlag(arguments, QStringLiteral("--force"));
    if (!NoOptionsLeft(arguments)) return ExitUsage;
    if (arguments.size() != 1) return UsageError(Text("Cli_ErrBlockUsage"));
    ParameterBlock block{};
    // The file's size, magic, checksum and type are settled before the port is opened, so a file
    // that fails a check costs no exchange with the printer.
    const int loaded = LoadBlockFile(arguments.first(), block);
    if (loaded != ExitDone) return loaded;
    const int origin = CheckBlockOrigin(arguments.first(), force);
    if (origin != ExitDone) return origin;
    const int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    // Changes the block in memory only; the backup file stays as it is. It needs the language
    // settled above and has to come before the write, or the printer's own address and names would
    // already be overwritten.
    if (keepIdentity) {
        const int kept = KeepIdentity(block);
        if (kept != ExitDone) return kept;
    }
    QString resultText;
    if (!WriteParameterBlock(block, resultText)) {
        Out().Error(resultText);
        return ExitPortError;
    }
    // Read back: the printer holds the block as written, or names the bytes it did not take.
    ParameterBlock held{};
    // The printer may already hold the new block at this point, so a failed read is reported as
    // "not verified" with status 1 and not as a write that did not happen.
    if (!ReadParameterBlock(held, resultText)) {
        Out().Error(WithNoAnswerWords(resultText));
        Out().Error(Text("Cli_ErrNotVerified", {CurPortString}));
        return ExitPortError;
    }
    // block is compared as it was sent, after KeepIdentity, so the printer's own identity bytes
    // are what is expected back.
    const QList<int> differing = BlockBytesNotHeld(block, held);
    QJsonArray notTaken;
    QStringList offsets;
    for (const int offset : differing) {
        notTaken.append(offset);
        offsets.append(QString::number(offset));
    }
    // Inserted even when empty, so a script can tell "all taken" from a run that did not get as
    // far as the comparison.
    Out().Object().insert(QStringLiteral("not_taken"), notTaken);
    if (!differing.isEmpty()) {
        Out().Error(Text("Cli_ErrBlockNotTaken", {CurPortString, offsets.join(QStringLiteral(", "))}));
        return ExitRefused;
    }
    Out().Line(Text("Cli_SetVerified"));
    return ExitDone;
}

int Block(const Options& options)
{
    QStringList arguments = options.arguments;
    // Without a word the verb is empty, matches neither branch and ends in the usage error.
    const QString verb = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (verb == u"read") return BlockRead(arguments);
    if (verb == u"write") return BlockWrite(arguments);
    return UsageError(Text("Cli_ErrBlockUsage"));
}

// ---- print-test -------------------------------------------------------------------------------------

int PrintTest(const Options& options)
{
    QStringList arguments = options.arguments;
    QString width, height, codePageText;
    bool widthGiven = false, heightGiven = false, codePageGiven = false;
    if (!TakeOption(arguments, QStringLiteral("--width"), width, widthGiven) ||
        !TakeOption(arguments, QStringLiteral("--height"), height, heightGiven) ||
        !TakeOption(arguments, QStringLiteral("--codepage"), codePageText, codePageGiven) || !NoOptionsLeft(arguments))
        return ExitUsage;
    if (arguments.isEmpty()) return UsageError(Text("Cli_ErrPrintText"));
    if (!NoExtraArguments(arguments, 1)) return ExitUsage;
    // number only receives a parsed size and is dropped: width and height stay texts, as the
    // correction and the label call take them in that form.
    int codePage = 0, number = 0;
    if (codePageGiven && !ParseNumber(codePageText, QStringLiteral("--codepage"), 0, 65535, codePage)) return ExitUsage;
    // Sizes are numbers; the label window's range then applies, and a corrected size is said.
    if ((widthGiven && !ParseNumber(width, QStringLiteral("--width"), 0, 1000000, number)) ||
        (heightGiven && !ParseNumber(height, QStringLiteral("--height"), 0, 1000000, number)))
        return ExitUsage;
    QString text, badEscape;
    // Comes before the port is opened, so a bad \x escape costs no exchange with the printer.
    if (!Unescape(arguments.first(), text, badEscape)) return UsageError(Text("Cli_ErrEscape", {badEscape}));
    const int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    if (CurProtocol == ProtocolCpcl) {
        // The CPCL library prints for the models it knows only: say which one it lacks rather
        // than fail at the open.
        const int32_t created = CpclBinding().Create(CurSdkModel);
        if (created != 0) {
            Out().Error(Text("Cli_ErrCpclModel", {CurPrinterType, CurSdkModel, QString::number(created)}));
            return ExitRefused;
        }
    }
    // Refused as in the windows, but as a fault of the command line, before anything is sent.
    const int usedCodePage = CurProtocol == ProtocolTspl || codePage <= 0 ? AnsiCodePage() : codePage;
    if (const QString fault = UnprintableTextError(CurProtocol, text, usedCodePage); !fault.isEmpty()) return UsageError(fault);
    bool printed = false;
    if (CurProtocol == ProtocolTspl) {
        // The label window's defaults and corrections: the type's paper width, 30 mm high.
        const QString maximumWidth = PaperWidth();
        // Without --width the paper width itself goes through the correction, so both ways give a
        // text of the same form.
        const QString usedWidth = CorrectedLabelWidth(widthGiven ? width : maximumWidth, maximumWidth);
        const QString usedHeight = CorrectedLabelHeight(heightGiven ? height : QStringLiteral("30"));
        // Only a size the user gave can bring a note, and the two are compared as numbers: "050"
        // corrected to "50" is the same size and says nothing.
        if (widthGiven && usedWidth.toInt() != width.trimmed().toInt())
            Out().Note(Text("Cli_Clamped", {QStringLiteral("--width"), width.trimmed(), QString::number(MinimumLabelSize), maximumWidth, usedWidth}));
        if (heightGiven && usedHeight.toInt() != height.trimmed().toInt())
            Out().Note(Text("Cli_Clamped", {QStringLiteral("--height"), height.trimmed(), QString::number(MinimumLabelSize),
                                            QString::number(MaximumLabelHeight), usedHeight}));
        printed = PrintTsplTestLabel(text, usedWidth, usedHeight);
    } else {
        // codePage goes on as parsed, 0 when none was given; usedCodePage served the check above
        // only.
        printed = PrintTestText(text, codePage);
    }
    // Blank text is a fault of the command line and not of the port, so it ends with status 2.
    if (!printed) return text.trimmed().isEmpty() ? ExitUsage : ExitPortError;
    Out().Line(Text("Cli_Sent"));
    return ExitDone;
}

// ---- types, help, completion ------------------------------------------------------------------------

// The language of a type: from the protocol table, or asked at detection for the types that
// speak two.
QString TypeLanguage(const QString& type)
{
    // Tested first, since a type with two languages has no fixed answer and DetectProtocol below
    // must not be reached for it: types runs without a printer.
    if (TypeListedEnclosed(type, ParameterSetValue(QStringLiteral("HaveTwoProtocol")))) return QStringLiteral("asked");
    // Single-language types come from the table alone: the detection asks no printer for them.
    const QString current = CurPrinterType;
    // DetectProtocol takes no type, so the global is set for this one call and put back right
    // after it. A return in between would leave the rest of the run with the wrong type.
    CurPrinterType = type;
    const QString language = QString::fromLatin1(LanguageName(DetectProtocol()));
    CurPrinterType = current;
    return language;
}

// What each type offers, as the commands that reach it.
QStringList TypeCommands(const QString& type)
{
    // One function may open several commands, as StoredFonts does for "files fonts" and "download
    // font". The optional is dereferenced below without a test, so each row needs a function. The
    // order of the rows is the order of the output.
    const struct {
        const char* command;
        std::optional<TypeFunction> function;
    } offers[] = {
        {"status", TypeFunction::PrinterStatus},
        {"function label-learning", TypeFunction::LabelLearning},
        {"function module-test", TypeFunction::ModuleTest},
        {"send", TypeFunction::CommandTest},
        {"key", TypeFunction::KeyProtocol},
        {"files fonts", TypeFunction::StoredFonts},
        {"download font", TypeFunction::StoredFonts},
        {"files images", TypeFunction::FileManagement},
        {"download image", TypeFunction::FileManagement},
        {"download library", TypeFunction::FontLibrary},
        {"download firmware", TypeFunction::FirmwareImage},
        {"download package", TypeFunction::UpdatePackage},
    };
    QStringList commands;
    for (const auto& offer : offers)
        if (TypeOffers(type, *offer.function)) commands.append(QString::fromLatin1(offer.command));
    // A block layout brings settings and block; a parameter dialog without one brings settings
    // alone, since there is no block to back up; a type without a dialog gets neither.
    if (BlockLayoutOfDialog(ParameterDialogFamilyOfType(type)))
        commands << QStringLiteral("settings") << QStringLiteral("block");
    else if (!ParameterDialogFamilyOfType(type).isEmpty())
        commands.append(QStringLiteral("settings"));
    return commands;
}

int Types(const Options& options)
{
    if (!NoArguments(options)) return ExitUsage;
    // Every type has the printer manager's four connection kinds.
    const QStringList kinds = {QStringLiteral("USB"), QStringLiteral("COM"), QStringLiteral("LPT"), QStringLiteral("NET")};
    QJsonArray types;
    for (const QString& type : CurrentConfiguration()->companyPrinterTypes) {
        const QString language = TypeLanguage(type);
        const QStringList commands = TypeCommands(type);
        // Four columns apart by tabs. Inside them the connection kinds are joined by a bare comma
        // and the commands by a comma and a blank.
        Out().Line(type + u'\t' + language + u'\t' + kinds.join(u',') + u'\t' + commands.join(QStringLiteral(", ")));
        types.append(QJsonObject{{QStringLiteral("type"), type},
                                 {QStringLiteral("language"), language},
                                 {QStringLiteral("connections"), QJsonArray::fromStringList(kinds)},
                                 {QStringLiteral("functions"), QJsonArray::fromStringList(commands)}});
    }
    Out().Object().insert(QStringLiteral("types"), types);
    return ExitDone;
}

int Help(const Options& options)
{
    QStringList arguments = options.arguments;
    if (!NoOptionsLeft(arguments) || !NoExtraArguments(arguments, 1)) return ExitUsage;
    // Null stands for the general help as well as for an unknown name; the next test tells the two
    // apart by whether a word was given.
    const CommandInfo* command = arguments.isEmpty() ? nullptr : FindCommand(arguments.first());
    if (!arguments.isEmpty() && !command) return UnknownCommand(arguments.first());
    const QString text = command ? CommandHelpText(*command) : UsageText();
    // With --json the text is a field of the one object, so stdout stays JSON.
    if (options.json)
        Out().Object().insert(QStringLiteral("usage"), text);
    else
        std::fputs(qUtf8Printable(text), stdout);
    return ExitDone;
}

// The one place where a command is declared: its name, whether it works on a printer, its
// function, help, summary, options and completion grammar. The order of the rows is the order in
// the help and in completion. An option that a function takes has to be named in its row too, with
// "=" if it takes a value, since CommandTakesOption answers from here. The help text has to begin
// with the syntax line, which CommandHelpText sets behind "Usage:".
constexpr CommandInfo Commands[] = {
    {"ports", false, Ports,
     "ports\n  Serial, parallel and USB printer ports found on this machine: kind, port string, device node,\n"
     "  and for USB the vendor:product id and the IEEE 1284 device id.\n",
     "the printer ports found on this machine", "", ""},
    {"list", false, List,
     "list | list add TYPE PORT | list remove ROW | list edit ROW [--type TYPE] [--port PORT]\n"
     "  The printer list: row, printer type, port type, port string. add, remove and edit change it as\n"
     "  the printer manager does (a \"|\" is refused, the file keeps its encoding); ROW is a number or\n"
     "  the port string of one row. A missing list is a usage error.\n",
     "show or change the printer list", "--type=TYPE --port=PORT", "add @type @port;remove @row;edit @row"},
    {"types", false, Types,
     "types\n  The printer types: language (asked: the printer tells which of its two), connection kinds,\n"
     "  and the commands each offers.\n",
     "the printer types, their language, connections and functions", "", ""},
    {"test", true, Test,
     "test\n  Opens the printer's port and asks the printer a harmless question (its version or status):\n"
     "  connected only when the printer answered (exit 1 when it stayed silent); a parallel port says that\n"
     "  it cannot answer.\n",
     "open the port and check that the printer answers", "", ""},
    {"detect", true, Detect,
     "detect\n  The printer language the printer answers in (ESC, TSPL, CPCL, ZPL, EPL); exit 1 when it does\n"
     "  not answer. A type with one language is not asked: its language is named as the type's.\n",
     "the printer language the printer answers in", "", ""},
    {"info", true, Info,
     "info\n  Production date, printed length and firmware version. --json adds them as values too:\n"
     "  productionDateIso (YYYY-MM-DD), printLengthMetres, firmwareVersionBytes; null where not read.\n",
     "production date, printed length, firmware version", "", ""},
    {"status", true, Status,
     "status [--watch SECONDS]\n  The conditions the printer reports; with --watch, again every SECONDS until Ctrl-C.\n"
     "  --json adds them as codes that do not change with the language (conditionCodes: paper_out ...).\n"
     "  Exit status 3 when one is a fault (paper or ribbon out, cover open, head too hot, a jam ...).\n",
     "the conditions the printer reports", "--watch=SECONDS", ""},
    {"function", true, Function,
     "function config-page|label-learning|module-test|factory-reset\n"
     "  Runs a printer function. factory-reset needs the global option --yes.\n",
     "run a printer function (configuration page, label learning ...)", "", "config-page|label-learning|module-test|factory-reset"},
    {"settings", true, Settings,
     "settings [get [--show-pin] [NAME...]] | settings set NAME=VALUE...\n"
     "  The settings of the printer's parameter dialog, as the dialog shows them in English: list\n"
     "  entries (or #index), decimal numbers, on/off for two-way choices, texts; the Bluetooth PIN\n"
     "  masked unless --show-pin is given. set writes only the named ones, with the dialog's checks\n"
     "  (key printers: their keys and the restart), reads them back and says \"Set and verified.\", or\n"
     "  names each setting the printer did not take (status 3); no answer to the read-back is status\n"
     "  1. Unknown names and values the setting cannot hold are refused before anything is written.\n"
     "  --json adds each one's allowed values or range. A setting the printer did not report shows as\n"
     "  NAME: not read (--json: \"read\": false) and is never written unless set names it; a printer of\n"
     "  which nothing could be read is status 1. A block printer whose firmware version did not come\n"
     "  is read in a layout named unconfirmed and never written.\n",
     "read or change the printer's settings by name", "--show-pin", "get @setting...;set @setting=..."},
    {"block", true, Block,
     "block read [-o FILE] | block write FILE [--keep-identity] [--force]\n"
     "  read: the printer's 256-byte parameter block, checked (magic, checksum); saved to FILE with\n"
     "  the printer type in FILE.type beside it, or in hexadecimal on stdout. write: sends FILE after\n"
     "  checking its size, magic and checksum, and that FILE.type names this printer's type (--force\n"
     "  writes it into a printer of another type), then reads the block back and says \"Set and\n"
     "  verified.\" or fails with status 3.\n",
     "back up or restore the 256-byte parameter block", "-o=FILE --keep-identity --force", "read;write @file"},
    {"key", true, Key,
     "key get KEY... | key set KEY=VALUE... [--verify] | key do KEY [ARG] | key do KEY WORD ARG   [--force]\n"
     "  The key protocol of key printers: read values, set them (each is read back: \"Set and\n"
     "  verified.\", or status 3 when the printer holds another value; --verify is accepted as before),\n"
     "  run an operation. An operation that\n"
     "  resets or erases (factory_default, reset_printer, delete ...) needs the global option --yes;\n"
     "  --force sends to a printer type without the key protocol.\n",
     "read, set or run keys of the key protocol", "--verify --force", "get @key...;set @key=...;do @key"},
    {"send", true, Send,
     "send [--hex] DATA | send [--hex] --file FILE   [--read N] [--wait MS] [--force]\n"
     "  Sends raw bytes as the command test does: DATA as text in the system code page, with the\n"
     "  escapes \\r \\n \\t \\\\ and \\xHH (the byte HH itself), or hexadecimal with --hex: two digits a\n"
     "  byte, pieces apart by blanks, tabs, line breaks, \",\", \"-\" or \":\" (\"1B 40\", \"0x1B,0x40\", \"1B-40\").\n"
     "  A piece of odd length or with another character, or a bad \\x escape, sends nothing. --read N\n"
     "  reads up to N bytes (1-256) after MS milliseconds (100 by default) and prints them in hexadecimal.\n"
     "  --force sends to a printer type whose command test is not offered. Put -- before DATA that\n"
     "  begins with \"-\".\n",
     "send raw bytes and read the answer", "--hex --file=FILE --read=N --wait=MS --force", ""},
    {"print-test", true, PrintTest,
     "print-test TEXT [--width MM] [--height MM] [--codepage N]\n"
     "  Prints TEXT (\\n starts a new line, \\xHH is the character HH; a bad \\x escape prints nothing):\n"
     "  a label of the given size on TSPL printers (the type's paper width and 30 mm by default; a size\n"
     "  outside 10 mm to the paper width, or to 210 mm high, is corrected and said so), the text in the\n"
     "  printer's language otherwise, in code page N. A character the printer would not print as typed\n"
     "  (a quote in TSPL or EPL, a backslash in EPL, ^ or ~ in ZPL, one the code page lacks) is named and\n"
     "  nothing is printed.\n",
     "print a test label or text", "--width=MM --height=MM --codepage=N", ""},
    {"download", true, Download,
     "download font FILE [--ram|--flash] | download library FILE --encoding gbk|big5|jis|euc|ascii |\n"
     "         download image FILE [--scale 1|1.5|2|2.5|3] [--ram|--flash] | download firmware FILE |\n"
     "         download package FILE\n"
     "  Puts a file into the printer: a font or a picture into its storage (flash by default), a user\n"
     "  font library, a firmware image, an update package (checked before anything is sent). Shows\n"
     "  progress on stderr; Ctrl-C cancels and releases the port.\n",
     "put a font, picture, font library, firmware or update package into the printer",
     "--ram --flash --scale=FACTOR --encoding=ENCODING", "font @file;library @file;image @file;firmware @file;package @file"},
    {"files", true, Files,
     "files fonts|images [list | print NAME | delete NAME | delete --all]\n"
     "  The fonts or pictures stored in the printer: listed (storage and name), printed, deleted. NAME\n"
     "  as listed, or with its storage prefix (E_ flash, R_ RAM). A font prints a test text in it:\n"
     "  files fonts print NAME [--text TEXT] [--width MM] [--height MM] (its name on 30 x 30 mm).\n",
     "list, print or delete the fonts and pictures stored in the printer", "--all --text=TEXT --width=MM --height=MM",
     "fonts|images list|print|delete"},
    {"preview", false, Preview,
     "preview JOB [--language tspl|zpl|epl|cpcl|esc] [--dpi 203|300|600] [--width MM --height MM] -o OUT.png\n"
     "  Draws the print job in JOB as the printer would print it, without a printer: one 1-bit PNG\n"
     "  per printed label at the printer's resolution (203 dpi by default), OUT.png for one label,\n"
     "  OUT-1.png, OUT-2.png ... for several (--output is -o). The language is told from the content\n"
     "  unless given; --width and --height are the label size for jobs that set none. What cannot be\n"
     "  drawn is listed with its command and line (--json: files and notDrawn), and the exit status\n"
     "  is then 3, as for a malformed job, whose error names its line and byte.\n",
     "draw a print job as PNG pictures of its labels, without a printer",
     "--language=LANGUAGE --dpi=DPI --width=MM --height=MM -o=FILE --output=FILE", "@file"},
    {"help", false, Help, "help [COMMAND]\n  The command list, or the usage of COMMAND.\n", "this list, or the usage of a command", "",
     "@command"},
    {"completion", false, Completion,
     "completion bash|zsh|fish\n"
     "  The shell completion script (installed with the program; for a shell of your own:\n"
     "  source <(tagsmith-cli completion bash)). It completes commands, options, setting and key\n"
     "  names of the printer's type, printer-list rows and files.\n",
     "the shell completion script for bash, zsh or fish", "", "bash|zsh|fish"},
};

}  // namespace

// The pointers lead into the constant table above, so they stay valid for the whole run and the
// caller frees nothing.
QList<const CommandInfo*> AllCommands()
{
    QList<const CommandInfo*> all;
    for (const CommandInfo& command : Commands) all.append(&command);
    return all;
}

// An exact match, letter case included. The answer is null for an unknown name, so a caller has to
// test it before use.
const CommandInfo* FindCommand(const QString& name)
{
    for (const CommandInfo& command : Commands)
        if (name == QLatin1String(command.name)) return &command;
    return nullptr;
}

bool CommandTakesOption(const QString& command, const QString& option, bool& takesValue)
{
    // An unknown command, a row without options or a word that does not begin with "-" is answered
    // with false, and takesValue then stays as the caller had it.
    const CommandInfo* info = FindCommand(command);
    if (!info || !info->options || !option.startsWith(u'-')) return false;
    // Cuts off a value given in the same word: "--width=50" is looked up as "--width".
    const QString name = option.section(u'=', 0, 0);
    for (const QString& declared : QString::fromLatin1(info->options).split(u' ', Qt::SkipEmptyParts)) {
        // The rows write "--width=MM" for an option with a value and "--hex" for a flag: the part
        // before "=" is the name, and the sign itself tells that a value follows.
        if (declared.section(u'=', 0, 0) != name) continue;
        takesValue = declared.contains(u'=');
        return true;
    }
    return false;
}

// A row without a summary borrows the second line of its help text, the first being the syntax.
// Only a null pointer does this; an empty summary is shown as it is.
QString CommandSummary(const CommandInfo& command)
{
    if (command.summary) return QString::fromLatin1(command.summary);
    return QString::fromLatin1(command.help).section(u'\n', 1, 1).trimmed();
}

// The options part is fixed text, while the list of commands is built from the table, so a new row
// shows up here by itself.
QString UsageText()
{
    // The limits, defaults and status numbers in this text repeat what the code sets elsewhere and
    // have to be changed together with it.
    QString text = QStringLiteral(
        "Usage: tagsmith-cli [options] COMMAND [ARGS]   (options may also follow the command; -- ends them)\n"
        "\n"
        "  -p, --printer SPEC   a printer-list row (1-based), or a port string (NET,host[:port], USB[,vid:pid],\n"
        "                       COM1,BAUDRATE_9600, /dev/ttyUSB0,BAUDRATE_115200, LPT1)\n"
        "  -t, --type TYPE      printer type, any letter case (required with a port string; taken from the\n"
        "                       row otherwise)\n"
        "  --rows LIST | --all  several printers of the list (LIST like 1,3-5); --jobs N runs N at once\n"
        "  --json               machine-readable output on stdout: one object per run, round or printer,\n"
        "                       each with \"exit\" and \"error\"\n"
        "  -q, --quiet | -v, --verbose (-v traces every exchange in hex on stderr)\n"
        "  --yes                confirms a destructive request: factory reset, a key that resets or\n"
        "                       erases, files ... delete --all\n"
        "  --timeout MS         deadline for each answer of the printer (10 to 600000 ms; default 1500)\n"
        "  --lock-wait SECONDS  wait for a printer another program is using (0 to 3600, 0.5 allowed; default 5)\n"
        "  -CN -EN -TW -JP -RU -PT -ES   language of messages;  -h, --help (also per command);  --version\n"
        "\n"
        "A function the printer's type does not offer is refused (status 3); send and key take --force.\n"
        "Exit status: 0 done, 1 port or printer error, 2 usage error, 3 the printer refused, reports a fault\n"
        "or a check failed, 130 interrupted (Ctrl-C).\n"
        "\nCommands:\n");
    // The longest name sets the column: "print-test" has 10 characters, so the names are filled up
    // to 12 and the summaries begin in one line below each other.
    qsizetype width = 0;
    for (const CommandInfo& command : Commands) width = std::max<qsizetype>(width, qstrlen(command.name));
    for (const CommandInfo& command : Commands)
        text += QStringLiteral("  ") + QString::fromLatin1(command.name).leftJustified(width + 2) + CommandSummary(command) + u'\n';
    text += QStringLiteral("\n'tagsmith-cli help COMMAND' shows the usage of one.\n");
    return text;
}

// The help text starts with the command's own syntax, so the two parts join into one line, such as
// "Usage: tagsmith-cli [options] ports", with the description below it.
QString CommandHelpText(const CommandInfo& command)
{
    return QStringLiteral("Usage: tagsmith-cli [options] ") + QString::fromLatin1(command.help);
}

// Offers a command only when one is near: "stauts" is two edits from "status", which is just
// within the limit for six letters.
int UnknownCommand(const QString& name)
{
    QStringList names;
    for (const CommandInfo& command : Commands) names.append(QString::fromLatin1(command.name));
    return UsageError(WithSuggestion(Text("Cli_ErrUnknownCommand", {name}), name, names));
}

// options and grammar may be null in a row; the entry then has empty texts, so the code that
// writes the scripts needs no test for null.
QList<CompletionEntry> CompletionTable()
{
    QList<CompletionEntry> table;
    for (const CommandInfo& command : Commands)
        table.append({QString::fromLatin1(command.name), QString::fromLatin1(command.options ? command.options : ""),
                      QString::fromLatin1(command.grammar ? command.grammar : "")});
    return table;
}

// Turns -p and -t into the globals that the printer commands use. They are set only after the last
// check of type and port, so a refused selection leaves them unchanged. It ends by creating the
// TSPL object, through which OpenAndDetect later opens the port.
int SelectPrinter(const Options& options)
{
    if (options.printer.isEmpty()) return UsageError(Text("Cli_ErrNoPrinter"));
    QString type = options.type;
    QString port;
    bool isRow = false;
    // A plain number is read as a row and not tried as a port string, the same rule as in
    // ListRowIndex.
    const int row = options.printer.toInt(&isRow);
    if (isRow) {
        if (!QFileInfo::exists(PrinterListPath())) return UsageError(Text("Cli_ErrNoList", {PrinterListPath()}));
        const QList<PrinterListEntry> entries = ReadPrinterList();
        // Rows count from 1 and the list from 0, so row 3 is entries[2]. With an empty list every
        // number is out of range.
        if (row < 1 || row > entries.size()) return UsageError(Text("Cli_ErrRow", {options.printer, QString::number(entries.size())}));
        // A row keeps its own type: -t may name it, never replace it.
        const QString rowType = entries[row - 1].printerType;
        // The row's own type in other letters is accepted; a different type is refused, since it
        // would send one printer's commands to another.
        if (!type.isEmpty() && type.compare(rowType, Qt::CaseInsensitive) != 0)
            return UsageError(Text("Cli_ErrRowType", {options.printer, rowType, type}));
        type = rowType;
        port = entries[row - 1].portString;
    } else {
        // A port string says nothing about the printer behind it, and the model, the language and
        // the functions all hang on the type.
        if (type.isEmpty()) return UsageError(Text("Cli_ErrTypeNeeded"));
        port = options.printer;
    }
    // Applies to a type read from a row as well: a list can hold one that the configuration does
    // not have.
    const QString known = KnownPrinterType(type);
    if (known.isEmpty())
        return UsageError(WithSuggestion(Text("Cli_ErrUnknownType", {type}), type, CurrentConfiguration()->companyPrinterTypes));
    type = known;
    // A port from the list is checked like a typed one, as the file may have been edited by hand.
    const int32_t portCheck = CheckPortString(port);
    if (portCheck != 0) return UsageError(Text("Cli_ErrPortString", {port, PortCauseText(portCheck, port)}) + u'\n' + Text("Cli_PortForms"));
    CurPrinterType = type;
    // A type that the map does not name goes on with the fallback model below and is not refused.
    CurSdkModel = ReadIniValue(PrinterMapFileName, QStringLiteral("Map"), CurPrinterType);
    if (CurSdkModel.isEmpty()) CurSdkModel = QStringLiteral("RX100");
    CurPortString = port;
    // Kept and not inserted into the current object, so that each round of a watch carries the
    // printer and not just the first.
    Out().Keep(QStringLiteral("printer"), QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("port"), port}});
    const int32_t created = TsplBinding().Create(CurSdkModel);
    LastResult = created;
    if (created != 0) {
        ShowCreateError(created);
        return ExitPortError;
    }
    return ExitDone;
}

}  // namespace cli
