/*
 * Decides whether one command line may go on to the current printer. CheckRequest drives it:
 * DemandOf turns the command and its words into a TypeDemand, which is held against the type lists
 * and block layouts for CurPrinterType, and ConfirmationOf then supplies the question, if there is
 * one. Both find their words through Words, so options may stand between them. The first check
 * that fails reports its error and ends the run of checks, so nobody is asked to confirm a request
 * the type refuses.
 */
#include "RequestChecks.h"

#include "BlockLayouts.h"
#include "CommandSupport.h"
#include "IniTexts.h"
#include "ParameterDialogChoice.h"
#include "UiServices.h"
#include "mdlGlobal.h"

namespace cli {

namespace {

// The words of arguments that are no options nor their values, in order, as the commands read
// them (their options may stand anywhere; those that take a value are named here).
QStringList Words(const QStringList& arguments)
{
    // An option that takes a value has to be listed here, or its value counts as a word: without
    // --wait in the list, "--wait 5 font" would give 5 as the first word and DemandOf would not
    // see the font.
    static const QStringList valueOptions = {QStringLiteral("--text"), QStringLiteral("--width"), QStringLiteral("--height"),
                                             QStringLiteral("--scale"), QStringLiteral("--encoding"), QStringLiteral("--file"),
                                             QStringLiteral("--read"), QStringLiteral("--wait"), QStringLiteral("--watch"),
                                             QStringLiteral("--codepage"), QStringLiteral("-o")};
    QStringList words;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (valueOptions.contains(argument)) {
            ++i;
        } else if (!argument.startsWith(u'-') || argument.size() == 1) {
            // A lone dash counts as a word. An option not listed above, such as --all, is dropped
            // alone and the argument after it is kept.
            words.append(argument);
        }
    }
    return words;
}

}  // namespace

TypeDemand DemandOf(const QString& command, const QStringList& arguments)
{
    TypeDemand demand;
    // With no words this is an empty string, which matches none of the names below.
    const QString first = Words(arguments).value(0);
    if (command == u"status") {
        demand.function = TypeFunction::PrinterStatus;
    } else if (command == u"function") {
        if (first == u"label-learning") demand.function = TypeFunction::LabelLearning;
        if (first == u"module-test") demand.function = TypeFunction::ModuleTest;
    } else if (command == u"block") {
        demand.parameterBlock = true;
    } else if (command == u"key") {
        demand.function = TypeFunction::KeyProtocol;
        demand.forceable = true;
    } else if (command == u"send") {
        demand.function = TypeFunction::CommandTest;
        demand.forceable = true;
    } else if (command == u"download") {
        // Each kind is the window of its own button; firmware takes the firmware button's path.
        const struct {
            const char* kind;
            TypeFunction function;
        } kinds[] = {
            {"font", TypeFunction::StoredFonts},
            {"library", TypeFunction::FontLibrary},
            {"image", TypeFunction::FileManagement},
            {"firmware", TypeFunction::FirmwareImage},
            {"package", TypeFunction::UpdatePackage},
        };
        // An unknown kind matches nothing and leaves the demand empty, so CheckRequest has no
        // function to refuse it for.
        for (const auto& kind : kinds)
            if (first == QLatin1String(kind.kind)) demand.function = kind.function;
    } else if (command == u"files") {
        if (first == u"fonts") demand.function = TypeFunction::StoredFonts;
        if (first == u"images") demand.function = TypeFunction::FileManagement;
    }
    return demand;
}

bool KeyResetsOrErases(const QString& name)
{
    // Settings back to the factory's, a restart, counters cleared, stored files deleted, the
    // update modes (the printer then waits for firmware).
    static const char* const keys[] = {"factory_default", "reset_printer", "wifi_default", "mileage_reset",
                                       "cutter_cnt_reset", "delete", "dfu", "update_firmware"};
    // The comparison is exact, case included.
    for (const char* key : keys)
        if (name == QLatin1String(key)) return true;
    return false;
}

QString ConfirmationOf(const QString& command, const QStringList& arguments)
{
    // For "key do delete" the words are do and delete, so the key's name is the second one.
    const QStringList words = Words(arguments);
    const QString first = words.value(0);
    if (command == u"function" && first == u"factory-reset") return LangText(QStringLiteral("FormMain_Label_MSGRestore"));
    if (command == u"key" && first == u"do" && KeyResetsOrErases(words.value(1))) return Text("Cli_AskKeyDo", {words.value(1)});
    // Words drops options, so --all is looked for in the arguments themselves.
    if (command == u"files" && words.value(1) == u"delete" && arguments.contains(QStringLiteral("--all")))
        return Text("Cli_AskDeleteAll", {first});
    return {};
}

int CheckRequest(const QString& command, Options& options)
{
    const TypeDemand demand = DemandOf(command, options.arguments);
    // The demand is tested first, so --force stays among the arguments of a command that does not
    // accept it. Where it is accepted it is removed from options, which the command reads
    // afterwards.
    const bool force = demand.forceable && TakeFlag(options.arguments, QStringLiteral("--force"));
    if (demand.function && !TypeOffers(CurPrinterType, *demand.function)) {
        const QString function = TypeFunctionName(*demand.function);
        if (!force) {
            Out().Error(Text(demand.forceable ? "Cli_ErrNotOfferedForce" : "Cli_ErrNotOffered", {CurPrinterType, function}));
            return ExitRefused;
        }
        // A forced request still leaves a note, and the confirmation below still applies to it.
        Out().Note(Text("Cli_Forced", {CurPrinterType, function}));
    }
    if (demand.parameterBlock && !BlockLayoutOfDialog(ParameterDialogFamilyOfType(CurPrinterType))) {
        Out().Error(Text("Cli_ErrNoBlockLayout", {CurPrinterType}));
        return ExitRefused;
    }
    const QString question = ConfirmationOf(command, options.arguments);
    // An empty question skips the message, and any answer other than Ok counts as a refusal.
    if (!question.isEmpty() && Ui().ShowMessage(question, SharedText(QStringLiteral("_MSG_Title_Warn")), MessageIcon::Question,
                                                MessageButtons::OkCancel) != MessageAnswer::Ok) {
        Out().Error(Text("Cli_ErrNotConfirmed"));
        return ExitUsage;
    }
    return ExitDone;
}

}  // namespace cli
