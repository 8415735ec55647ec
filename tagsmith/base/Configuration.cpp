/*
 * Keeps the program-wide configuration as one atomically exchanged pointer to an immutable
 * snapshot and works out the program and writable folders from it. Readers load the pointer and
 * keep their snapshot; changes go through EditConfiguration, which copies, edits and publishes.
 * Folder lookups ask the snapshot first, then the environment, then the disk, so until the folders
 * are fixed their answer can change between calls.
 */
#include "Configuration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <atomic>

const QString LanguageFileName = QStringLiteral("TagsmithForLabelLanguage.ini");
const QString PrinterTypeListFileName = QStringLiteral("PrinterTypeList_Label.ini");
const QString PrinterMapFileName = QStringLiteral("PrinterMap.ini");
const QString ProtocolTypeFileName = QStringLiteral("ProtocolType.ini");
const QString CompanyPrinterListFileName = QStringLiteral("CompanyPrinterList_Label.txt");
const QString PrinterListFileName = QStringLiteral("PrinterList.txt");
const QString ParameterSetSection = QStringLiteral("ParameterSet");

namespace {
// Starts with an empty snapshot rather than null, so CurrentConfiguration can be dereferenced
// before anything is loaded.
std::atomic<std::shared_ptr<const Configuration>> current{std::make_shared<const Configuration>()};

QString WithSlash(QString folder)
{
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString RunningProgramFolder()
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // No application object (tools, tests): ask the system for the program file.
    QFileInfo program(QStringLiteral("/proc/self/exe"));
    QString target = program.symLinkTarget();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

bool HasFilesFolder(const QString& folder) { return QFileInfo(folder + QStringLiteral("files")).isDir(); }

QString UserDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, since it would depend on the current directory.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
    return WithSlash(base) + QStringLiteral("tagsmith/");
}
}  // namespace

std::shared_ptr<const Configuration> CurrentConfiguration() { return current.load(); }

void PublishConfiguration(Configuration next)
{
    current.store(std::make_shared<const Configuration>(std::move(next)));
}

void EditConfiguration(const std::function<void(Configuration&)>& edit)
{
    // Load and publish are two separate steps: with two threads editing at once, the later
    // publication would drop the other's change.
    Configuration next = *CurrentConfiguration();
    edit(next);
    PublishConfiguration(std::move(next));
}

QString CurLanguageSection() { return CurrentConfiguration()->languageSection; }

void SetLanguageSection(const QString& section)
{
    EditConfiguration([&](Configuration& configuration) { configuration.languageSection = section; });
}

void ResetConfigurationState() { PublishConfiguration(Configuration{}); }

QString InstalledProgramFolder()
{
    const QString beside = WithSlash(RunningProgramFolder());
    if (HasFilesFolder(beside)) return beside;
#ifdef TAGSMITH_DATA_FROM_BIN
    // cleanPath resolves any ".." and drops a trailing slash; WithSlash restores it because
    // HasFilesFolder appends "files" directly.
    const QString installed = WithSlash(QDir::cleanPath(beside + QStringLiteral(TAGSMITH_DATA_FROM_BIN)));
    if (HasFilesFolder(installed)) return installed;
#endif
    return beside;
}

QString ProgramFolder()
{
    const auto configuration = CurrentConfiguration();
    if (!configuration->programFolder.isEmpty()) return WithSlash(configuration->programFolder);
    QString home = qEnvironmentVariable("TAGSMITH_HOME");
    if (!home.isEmpty()) return WithSlash(home);
    return InstalledProgramFolder();
}

QString WritableFolder()
{
    const auto configuration = CurrentConfiguration();
    if (!configuration->writableFolder.isEmpty()) return WithSlash(configuration->writableFolder);
    // A program folder set by SetProgramFolder also receives the written files, because that call
    // leaves writableFolder empty.
    if (!configuration->programFolder.isEmpty()) return WithSlash(configuration->programFolder);
    if (!qEnvironmentVariableIsEmpty("TAGSMITH_HOME")) return ProgramFolder();
    const QString installed = InstalledProgramFolder();
    // Equal folders mean the lookup did not fall back to the installed data folder, so the program
    // writes beside itself.
    if (installed == WithSlash(RunningProgramFolder())) return installed;
    return UserDataFolder();
}

void FixProgramFolders()
{
    // Both are worked out before either is stored: with programFolder already set, WritableFolder
    // would return it and never reach the user's data folder.
    const QString program = ProgramFolder();
    const QString writable = WritableFolder();
    EditConfiguration([&](Configuration& configuration) {
        configuration.programFolder = program;
        configuration.writableFolder = writable;
    });
}

QString FilesFolder() { return ProgramFolder() + QStringLiteral("files/"); }
QString IconsFolder() { return ProgramFolder() + QStringLiteral("icons/"); }

void SetProgramFolder(const QString& folder)
{
    EditConfiguration([&](Configuration& configuration) {
        configuration.programFolder = folder;
        configuration.writableFolder.clear();
    });
}
