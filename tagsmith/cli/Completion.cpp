/*
 * Works out which words may come next on a tagsmith-cli command line and holds the shell scripts
 * that ask for them. CompletionCandidates reads the words before the last to learn the command,
 * the printer type, the positional words and whether an option still waits for its value. That
 * state decides whether the last word is completed from option names, command names, an option's
 * value kind or the command's grammar. The result is filtered by what has been typed, except for
 * the marker that leaves file names to the shell.
 */
#include "Completion.h"

#include <QFileInfo>
#include <cstdio>

#include "CommandSupport.h"
#include "Configuration.h"
#include "PrinterCMD.h"
#include "PrinterList.h"
#include "Settings.h"
#include "mdlGlobal.h"

namespace cli {

namespace {

// The three scripts compare the first candidate with this text spelled out in their own code, so a
// change here must be made in each script too.
const QString FilesMarker = QStringLiteral(":files");

// The words of one shell's script. Each asks the program that is being completed, so a build
// tree's tagsmith-cli completes with its own table.
const char* const BashScript = R"(# bash completion for tagsmith-cli (made by: tagsmith-cli completion bash)
_tagsmith_cli()
{
    # The words as typed up to the cursor, split at blanks only: "=" and ":" belong to them.
    local line=${COMP_LINE:0:COMP_POINT}
    local -a words
    read -r -a words <<< "$line"
    [[ $line =~ [[:space:]]$ ]] && words+=("")
    local cur=${words[${#words[@]}-1]}
    local IFS=$'\n'
    local -a candidates
    candidates=($("${words[0]}" __complete "${words[@]:1}" 2>/dev/null))
    if [[ ${candidates[0]} == :files ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "${candidates[*]}" -- "$cur"))
    # bash's own word may start after a "=" or ":" of cur: offer the rest from there.
    local word=${COMP_WORDS[COMP_CWORD]}
    local prefix=${cur%"$word"}
    if [[ -n $prefix && $prefix != "$cur" ]]; then
        local i
        for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=${COMPREPLY[i]#"$prefix"}; done
    fi
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return 0
}
complete -F _tagsmith_cli tagsmith-cli
)";

// Passes words 2 to CURRENT, so what stands after the cursor plays no part. Candidates ending in
// "=" get an empty suffix, which lets the value follow without a blank. The closing test runs the
// function at once when the text is autoloaded and registers it when the text is evaluated.
const char* const ZshScript = R"(#compdef tagsmith-cli
# zsh completion for tagsmith-cli (made by: tagsmith-cli completion zsh)
_tagsmith_cli()
{
    local -a candidates plain assign
    candidates=("${(@f)$(${words[1]} __complete "${(@)words[2,CURRENT]}" 2>/dev/null)}")
    if [[ ${candidates[1]} == :files ]]; then
        _files
        return
    fi
    local c
    for c in $candidates; do
        [[ -z $c ]] && continue
        if [[ $c == *= ]]; then assign+=($c); else plain+=($c); fi
    done
    (( ${#plain} )) && compadd -- $plain
    (( ${#assign} )) && compadd -S '' -- $assign
    return 0
}
if [[ ${zsh_eval_context[-1]} == loadautofunc ]]; then
    _tagsmith_cli "$@"
else
    compdef _tagsmith_cli tagsmith-cli
fi
)";

const char* const FishScript = R"(# fish completion for tagsmith-cli (made by: tagsmith-cli completion fish)
function __tagsmith_cli_complete
    set -l words (commandline -opc) (commandline -ct)
    set -l candidates ($words[1] __complete $words[2..-1] 2>/dev/null)
    if test "$candidates[1]" = ":files"
        __fish_complete_path (commandline -ct)
    else
        printf '%s\n' $candidates
    end
end
complete -c tagsmith-cli -f -a '(__tagsmith_cli_complete)'
)";

QStringList Split(const char* text) { return QString::fromLatin1(text ? text : "").split(u' ', Qt::SkipEmptyParts); }

// An option's name and what its value is ("SPEC", "FILE" ...; empty for a flag).
QString OptionValueKind(const QString& declared) { return declared.section(u'=', 1); }

// The declared option of that name, among the global ones and the command's.
QString DeclaredOption(const CompletionEntry* command, const QString& name)
{
    QStringList declared = Split(GlobalOptions);
    if (command) declared += command->options.split(u' ', Qt::SkipEmptyParts);
    for (const QString& option : declared)
        if (option.section(u'=', 0, 0) == name) return option;
    // An empty answer makes the caller treat an undeclared option as a flag, so the word after it
    // is not swallowed as a value.
    return {};
}

QStringList RowNumbers()
{
    QStringList rows;
    const qsizetype count = ReadPrinterList().size();
    for (qsizetype row = 1; row <= count; ++row) rows.append(QString::number(row));
    return rows;
}

QStringList CommandNames(const QList<CompletionEntry>& commands)
{
    QStringList names;
    for (const CompletionEntry& command : commands) names.append(command.name);
    return names;
}

// The printer type the command line names: -t, or the type of the -p row.
QString TypeOfLine(const QString& type, const QString& printer)
{
    // A given type wins and the printer list is not consulted. Otherwise only a whole number
    // within the list names a type: with two entries, "2" reads entries[1], while "0", "3" or no
    // number at all give an empty type.
    if (!type.isEmpty()) return KnownPrinterType(type);
    bool isRow = false;
    const int row = printer.toInt(&isRow);
    const QList<PrinterListEntry> entries = ReadPrinterList();
    return isRow && row >= 1 && row <= entries.size() ? entries[row - 1].printerType : QString();
}

QStringList KindCandidates(const QString& kind, const QString& type, const QList<CompletionEntry>& commands)
{
    // Grammar kinds begin with "@", while the upper-case words are the value kinds of declared
    // options. A kind without a case here, such as the SECONDS of "--watch=SECONDS", gives no
    // candidates.
    if (kind == u"@file" || kind == u"FILE") return {FilesMarker};
    if (kind == u"@type" || kind == u"TYPE") return CurrentConfiguration()->companyPrinterTypes;
    if (kind == u"@row" || kind == u"SPEC") return RowNumbers();
    if (kind == u"@command") return CommandNames(commands);
    if (kind.startsWith(QLatin1String("@setting"))) {
        // Setting names depend on the printer type, so without a type none can be offered. A
        // trailing "=" in the kind is passed on: "@setting=" turns a name X into "X=".
        QStringList names = type.isEmpty() ? QStringList() : SettingNamesOfType(type);
        if (kind.endsWith(u'='))
            for (QString& name : names) name += u'=';
        return names;
    }
    if (kind.startsWith(QLatin1String("@key"))) {
        QStringList names;
        for (const char* key : KeyNameTable) names.append(QString::fromLatin1(key).remove(u'"') + (kind.endsWith(u'=') ? QStringLiteral("=") : QString()));
        return names;
    }
    return {};
}

// What the grammar of a command offers at position of the words given before it.
QStringList GrammarCandidates(const CompletionEntry& command, const QStringList& before, const QString& type,
                              const QList<CompletionEntry>& commands)
{
    QStringList candidates;
    // Alternatives are separated by ";", their positions by blanks, and the words allowed at one
    // position by "|". With "list;set @key= @file" and "set" already given, the first alternative
    // fails at position 0 and the second offers the keys.
    for (const QString& alternative : command.grammar.split(u';', Qt::SkipEmptyParts)) {
        const QStringList positions = alternative.split(u' ', Qt::SkipEmptyParts);
        const auto at = [&positions](qsizetype index) -> QString {
            if (index < positions.size()) return positions[index];
            // A kind ending in "..." repeats to the end.
            if (!positions.isEmpty() && positions.last().endsWith(QLatin1String("..."))) return positions.last();
            return {};
        };
        bool matches = true;
        for (qsizetype i = 0; i < before.size() && matches; ++i) {
            const QString position = at(i);
            // A word at an "@" position is accepted unchecked; a literal position must contain the
            // word exactly, case included.
            matches = !position.isEmpty() && (position.startsWith(u'@') || position.split(u'|').contains(before[i]));
        }
        const QString position = at(before.size());
        if (!matches || position.isEmpty()) continue;
        QString kind = position;
        // The repeat mark is taken off before the lookup, because KindCandidates looks for a
        // trailing "=": "@key=..." must arrive there as "@key=".
        kind.remove(QStringLiteral("..."));
        candidates += kind.startsWith(u'@') ? KindCandidates(kind, type, commands) : kind.split(u'|');
    }
    candidates.removeDuplicates();
    return candidates;
}

}  // namespace

QStringList CompletionCandidates(const QStringList& words, const QList<CompletionEntry>& commands)
{
    if (words.isEmpty()) return {};
    const QString current = words.last();
    const CompletionEntry* command = nullptr;
    QString type, printer, valueKind;
    QStringList positional;
    bool ended = false;
    // The last word is still being typed and stays out of this walk; with a single word the loop
    // does not run at all.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString& word = words[i];
        // This word is the value of the option before it, even when it begins with "-". Only an
        // earlier word can have set valueKind, so words[i - 1] exists. In "--watch 5" the kind
        // SECONDS makes "5" a value and not a positional word.
        if (!valueKind.isEmpty()) {
            const QString option = words[i - 1];
            if (option == u"-t" || option == u"--type") type = word;
            if (option == u"-p" || option == u"--printer") printer = word;
            valueKind.clear();
            continue;
        }
        if (!ended && word == u"--") {
            ended = true;
        } else if (!ended && word.startsWith(u'-') && word.size() > 1) {
            const QString declared = DeclaredOption(command, word.section(u'=', 0, 0));
            // Only the detached form leaves a value to come; "--type=X" carries its own.
            if (!declared.isEmpty() && !word.contains(u'=')) valueKind = OptionValueKind(declared);
            if (word.contains(u'=') && (word.startsWith(QLatin1String("--type=")))) type = word.section(u'=', 1);
            if (word.contains(u'=') && (word.startsWith(QLatin1String("--printer=")))) printer = word.section(u'=', 1);
        } else if (!command) {
            for (const CompletionEntry& entry : commands)
                if (entry.name == word) command = &entry;
            if (!command) return {};
        } else {
            positional.append(word);
        }
    }
    QStringList candidates;
    // An option awaiting its value comes first, so a value that begins with "-" is not completed
    // as an option name.
    if (!valueKind.isEmpty()) {
        candidates = KindCandidates(valueKind, {}, commands);
    } else if (!ended && current.startsWith(u'-')) {
        QStringList declared = Split(GlobalOptions);
        if (command) declared += command->options.split(u' ', Qt::SkipEmptyParts);
        for (const QString& option : declared) candidates.append(option.section(u'=', 0, 0));
    } else if (!command) {
        candidates = CommandNames(commands);
    } else {
        candidates = GrammarCandidates(*command, positional, TypeOfLine(type, printer), commands);
    }
    // The marker is returned before the filter, since ":files" would not begin with a partly typed
    // path. For an empty list value(0) gives an empty string.
    if (candidates.value(0) == FilesMarker) return {FilesMarker};
    QStringList matching;
    for (const QString& candidate : candidates)
        if (candidate.startsWith(current, Qt::CaseInsensitive)) matching.append(candidate);
    return matching;
}

int Completion(const Options& options)
{
    QStringList arguments = options.arguments;
    if (!NoOptionsLeft(arguments) || !NoExtraArguments(arguments, 1)) return ExitUsage;
    const QString shell = arguments.value(0);
    const char* script = shell == u"bash" ? BashScript : shell == u"zsh" ? ZshScript
                                                     : shell == u"fish"  ? FishScript
                                                                         : nullptr;
    if (!script) return UsageError(Text("Cli_ErrChoice", {QStringLiteral("completion"), shell, QStringLiteral("bash|zsh|fish")}));
    // With --json the script is a field of the one object, so stdout stays JSON.
    if (options.json)
        Out().Object().insert(QStringLiteral("script"), QString::fromUtf8(script));
    else
        std::fputs(script, stdout);
    return ExitDone;
}

}  // namespace cli
