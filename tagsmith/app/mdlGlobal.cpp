/*
 * Holds the program-wide state: the current printer's settings, the configuration values, and the
 * rules that decide which folders are read and written. Folder questions go through an override
 * first, then the environment, then the place of the running program; FixProgramFolders turns the
 * answers into overrides. Texts and parameter values are answered from caches once ReadSharedTexts
 * and ReadStartupParameterSet have filled them, and from the INI files otherwise. One
 * non-recursive mutex guards the overrides and caches, so INI reads, which ask for the folder and
 * thus take the mutex, must happen while it is not held.
 */
#include "mdlGlobal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "mdlFunction.h"

// ResetCurrentPrinterState repeats these starting values by hand, so a changed default has to be
// changed in both places.
QString CurPrinterType;
QString CurPortString = QStringLiteral("USB");
QString CurSdkModel = QStringLiteral("RX100");
std::atomic<int32_t> CurProtocol{ProtocolTspl};
std::atomic<int32_t> LastResult{0};

void ResetCurrentPrinterState()
{
    CurPrinterType.clear();
    CurPortString = QStringLiteral("USB");
    CurSdkModel = QStringLiteral("RX100");
    CurProtocol = ProtocolTspl;
    LastResult = 0;
}

// ---- Configuration ------------------------------------------------------------------------


const QString LanguageFileName = QStringLiteral("TagsmithForLabelLanguage.ini");
const QString PrinterTypeListFileName = QStringLiteral("PrinterTypeList_Label.ini");
const QString PrinterMapFileName = QStringLiteral("PrinterMap.ini");
const QString ProtocolTypeFileName = QStringLiteral("ProtocolType.ini");
const QString CompanyPrinterListFileName = QStringLiteral("CompanyPrinterList_Label.txt");
const QString PrinterListFileName = QStringLiteral("PrinterList.txt");
const QString ParameterSetSection = QStringLiteral("ParameterSet");

QStringList CompanyPrinterTypes;
QString CurLanguageSection;
QString CbtBitmapPath;
QString LanguageFontName;
QString LanguageFontSize;
QString LanguageFontCharset;

// ReadSharedTexts loads exactly these keys; SharedText looks up any other key in the file on each
// call. Keep the size equal to the number of entries, since a larger one would leave null pointers
// at the end.
const char* const SharedTextKeys[60] = {
    "_MSG_Title_Message", "_MSG_Title_Error", "_MSG_Title_Warn", "_Read", "_Set", "_Print", "_Close",
    "_ConnectOK", "_AlignLeft", "_Center", "_AlignRight", "_DownloadSuccess", "_ParaSet", "_ParaSet_OK",
    "_Support", "_UnSupport", "_Enable", "_Disable", "_On", "_Off", "_PaperType_Auto", "_PaperType_Receipt",
    "_PaperType_Label", "_PaperType_BlackMark", "_PaperType_BlackMark_B", "_PaperType_BlackMark_F",
    "_PaperType_BlackMark_LB", "_PaperType_BlackMark_LF", "_PaperType_BlackMark_RB", "_PaperType_BlackMark_RF",
    "_PaperType_BlackMark_Mid", "_PrintType1", "_PrintType2", "_Density1", "_Density2", "_Density3",
    "_Density4", "_DensityA", "_DensityB", "_DensityC", "_BTSet", "_BTName", "_BTPWD", "_Other",
    "_LanguageSet", "_Err_CreatePrinter", "_Err_OpenPort", "_Err_WriteData", "_Err_ReadData",
    "_Err_FileNotExist", "_Err_Receive", "_Err_ImageToBitmap", "_Err_ImportNull", "_Err_CheckSum",
    "_Err_ParaSet", "_Err_ProtocolFunction", "_Err_FileToBig", "_Err_BTPWD_Len", "_E_IC", "_E_ITW",
};

// The keys ReadStartupParameterSet keeps in memory. A key not listed here still works through
// ParameterSetValue, but is read from the file each time.
const QStringList StartupParameterSetKeys = {
    QStringLiteral("Kestra_Serial"), QStringLiteral("HaveTwoProtocol"),
    QStringLiteral("TMR_ParameterSetting"), QStringLiteral("TMR226_ParameterSetting"),
    QStringLiteral("FZ_ParameterSetting"), QStringLiteral("QB_ParameterSetting"),
    QStringLiteral("QA_ParameterSetting"), QStringLiteral("CWE503B_ParameterSetting"),
    QStringLiteral("CWE503B_NoNetParameterSetting"), QStringLiteral("K31_ParameterSetting"),
    QStringLiteral("K31P_ParameterSetting"), QStringLiteral("TVK9_ParameterSetting"),
    QStringLiteral("J17S_ParameterSetting"), QStringLiteral("W72_ParameterSetting"),
    QStringLiteral("X63_ParameterSetting"), QStringLiteral("ORB_ParameterSetting"),
    QStringLiteral("V24_ParameterSetting"), QStringLiteral("B5_ParameterSetting"),
    QStringLiteral("IPS3"), QStringLiteral("IPS4"), QStringLiteral("IPS5"), QStringLiteral("IPS6"),
    QStringLiteral("IPS7"), QStringLiteral("IPS8"), QStringLiteral("OnlyChinese"),
    QStringLiteral("ProtocolDisable"), QStringLiteral("NIsbtnStartLearn"), QStringLiteral("IsbtnDLF"),
    QStringLiteral("IsbtnDLFont"), QStringLiteral("IsbtnModel"), QStringLiteral("x1"),
    QStringLiteral("VersionLength4"), QStringLiteral("ModelPrintOtherCMD"), QStringLiteral("IsbtnGDL"),
    QStringLiteral("DFUWithoutCMD"), QStringLiteral("GDS"), QStringLiteral("IsTealOff90"),
    QStringLiteral("UseVectorFont"),
};

namespace {
// Configuration values are written once on the window thread at start and read afterwards,
// possibly by download workers; the mutex keeps the few values that change in tests safe.
std::mutex configurationMutex;
QString programFolderOverride;
QString writableFolderOverride;
bool sharedTextsLoaded = false;
QHash<QString, QString> sharedTexts;
bool startupParameterSetLoaded = false;
QHash<QString, QString> startupParameterSet;

// Folder names are joined by plain concatenation throughout, so every folder handed out has to end
// with a slash.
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
    // On Linux this link leads to the running program's file. Where it cannot be resolved, the
    // current directory is the last resort.
    QString target = program.symLinkTarget();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

bool HasFilesFolder(const QString& folder) { return QFileInfo(folder + QStringLiteral("files")).isDir(); }

QString UserDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules require; it would otherwise depend on
    // the directory the program was started from.
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/share");
    return WithSlash(base) + QStringLiteral("tagsmith/");
}
}  // namespace

// Looks for a "files" folder beside the program first, then at the relative place configured at
// build time. If neither exists it still returns the program's own folder, so callers get a path
// but not a promise that the files are there.
QString InstalledProgramFolder()
{
    const QString beside = WithSlash(RunningProgramFolder());
    if (HasFilesFolder(beside)) return beside;
#ifdef TAGSMITH_DATA_FROM_BIN
    const QString installed = WithSlash(QDir::cleanPath(beside + QStringLiteral(TAGSMITH_DATA_FROM_BIN)));
    if (HasFilesFolder(installed)) return installed;
#endif
    return beside;
}

QString ProgramFolder()
{
    {
        std::lock_guard lock(configurationMutex);
        if (!programFolderOverride.isEmpty()) return WithSlash(programFolderOverride);
    }
    QString home = qEnvironmentVariable("TAGSMITH_HOME");
    if (!home.isEmpty()) return WithSlash(home);
    return InstalledProgramFolder();
}

QString WritableFolder()
{
    {
        std::lock_guard lock(configurationMutex);
        // The writable override is tested first because FixProgramFolders sets both; in the other
        // order a user's own folder would be lost to the program folder.
        if (!writableFolderOverride.isEmpty()) return WithSlash(writableFolderOverride);
        if (!programFolderOverride.isEmpty()) return WithSlash(programFolderOverride);
    }
    // A folder named by TAGSMITH_HOME serves for both reading and writing.
    if (!qEnvironmentVariableIsEmpty("TAGSMITH_HOME")) return ProgramFolder();
    const QString installed = InstalledProgramFolder();
    // If the files lie beside the program, the copy is self-contained and is written in place.
    // Only when they were found at the separate installed location does writing move to the user's
    // data folder.
    if (installed == WithSlash(RunningProgramFolder())) return installed;
    return UserDataFolder();
}

void FixProgramFolders()
{
    // Both folders are worked out before locking, because each function takes the same mutex and
    // would deadlock under it. Once stored, later changes to TAGSMITH_HOME have no effect, and
    // calling this again keeps the same folders.
    const QString program = ProgramFolder();
    const QString writable = WritableFolder();
    std::lock_guard lock(configurationMutex);
    programFolderOverride = program;
    writableFolderOverride = writable;
}

QString FilesFolder() { return ProgramFolder() + QStringLiteral("files/"); }
QString IconsFolder() { return ProgramFolder() + QStringLiteral("icons/"); }

// Clearing the writable override makes WritableFolder follow the new folder. An empty folder
// removes the override, so the environment and the program's location count again. Texts and
// parameters already cached are not reloaded.
void SetProgramFolder(const QString& folder)
{
    std::lock_guard lock(configurationMutex);
    programFolderOverride = folder;
    writableFolderOverride.clear();
}

QString SharedText(const QString& key)
{
    {
        std::lock_guard lock(configurationMutex);
        if (sharedTextsLoaded) {
            auto found = sharedTexts.constFind(key);
            // A cached empty text is returned as it is; only a key absent from the cache leads to
            // LangText. The cache keeps the language it was loaded in, so after CurLanguageSection
            // changes ReadSharedTexts must run again.
            if (found != sharedTexts.constEnd()) return found.value();
        }
    }
    return LangText(key);
}

int LanguageFontSizeValue(int fallback)
{
    bool ok = false;
    int value = LanguageFontSize.trimmed().toInt(&ok, 10);
    // Zero, negative and non-numeric sizes, including an empty text, give the fallback.
    return ok && value > 0 ? value : fallback;
}

int LanguageFontCharsetValue(int fallback)
{
    bool ok = false;
    int value = LanguageFontCharset.trimmed().toInt(&ok, 10);
    // Unlike the size, 0 is accepted here; the value has to fit one byte, so 256 gives the
    // fallback.
    return ok && value >= 0 && value <= 255 ? value : fallback;
}

// Works before ReadStartupParameterSet has run, by reading the file directly. Afterwards a listed
// key keeps its start-up value even if the file changes.
QString ParameterSetValue(const QString& key)
{
    {
        std::lock_guard lock(configurationMutex);
        if (startupParameterSetLoaded) {
            auto found = startupParameterSet.constFind(key);
            if (found != startupParameterSet.constEnd()) return found.value();
        }
    }
    return ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key);
}

void ReadStartupParameterSet()
{
    // Filled without the mutex, since ReadIniValue reaches ProgramFolder, which locks it. Swapping
    // in the finished table under the lock also means readers never see it half filled.
    QHash<QString, QString> values;
    for (const QString& key : StartupParameterSetKeys)
        values.insert(key, ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key));
    std::lock_guard lock(configurationMutex);
    startupParameterSet = std::move(values);
    startupParameterSetLoaded = true;
}

// Called by LoadConfiguration once the language section is fixed.
void ReadSharedTexts()
{
    // Gathered before locking for the same reason: LangText also ends in ProgramFolder, and
    // locking twice on one thread would hang.
    QHash<QString, QString> values;
    for (const char* key : SharedTextKeys) {
        QString name = QString::fromLatin1(key);
        values.insert(name, LangText(name));
    }
    std::lock_guard lock(configurationMutex);
    sharedTexts = std::move(values);
    sharedTextsLoaded = true;
}

// Returns folders, texts and caches to their state before LoadConfiguration. The loaded flags must
// fall together with the tables, so that lookups go back to the files. The current printer's
// values are left alone; ResetCurrentPrinterState handles those.
void ResetConfigurationState()
{
    std::lock_guard lock(configurationMutex);
    programFolderOverride.clear();
    writableFolderOverride.clear();
    CompanyPrinterTypes.clear();
    CurLanguageSection.clear();
    CbtBitmapPath.clear();
    LanguageFontName.clear();
    LanguageFontSize.clear();
    LanguageFontCharset.clear();
    sharedTexts.clear();
    sharedTextsLoaded = false;
    startupParameterSet.clear();
    startupParameterSetLoaded = false;
}
