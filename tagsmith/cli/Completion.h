// Shell completion of tagsmith-cli: the scripts for bash, zsh and fish, which ask the program
// itself for the words (tagsmith-cli __complete WORDS...), so what they offer comes from the
// command table and the configuration and is never out of step with them.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "CliSupport.h"

namespace cli {

// What completion knows of a command: its name, its own options ("--watch=SECONDS": "=" marks
// one taking a value) and its words (the grammar of CommandInfo).
struct CompletionEntry {
    QString name;
    QString options;
    QString grammar;
};

// completion bash|zsh|fish: the script on stdout.
int Completion(const Options& options);
// The words that may stand at the end of words (the command line after the program's name, the
// last one being typed) for the commands given; ":files" alone asks the shell for file names.
QStringList CompletionCandidates(const QStringList& words, const QList<CompletionEntry>& commands);

}  // namespace cli
