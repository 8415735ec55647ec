/*
 * Turns keys into texts from the INI files of the files folder and settles which language section
 * they come from. File reads go through ReadIniValue; LangText adds the current section, and
 * LangTextWith puts a value into the result. ReadSharedTexts stores a fixed set of texts in the
 * configuration, where SharedText looks before falling back to LangText, so the language section
 * must be settled before that set is read. ChooseLanguageSection folds a system language id with
 * MapLanguageId, then checks it against the language file's list.
 */
#include "IniTexts.h"

#include <QLocale>

#include "Configuration.h"
#include "IniFile.h"
#include "printercore.h"

QString ReadIniValue(const QString& fileName, const QString& section, const QString& key)
{
    if (fileName.isEmpty()) return {};
    // The parts are joined as they stand, so the folder has to end with its slash.
    return IniFile::Read(FilesFolder() + fileName, section, key);
}

QString LangText(const QString& key)
{
    const QString section = CurLanguageSection();
    // An empty name would otherwise match a header "[]".
    if (section.isEmpty()) return {};
    return ReadIniValue(LanguageFileName, section, key);
}

QString LangTextWith(const QString& key, const QString& value)
{
    QString text = LangText(key);
    // One placeholder is filled, tried in this order wherever it stands: "Row %d of %s" with "7"
    // becomes "Row %d of 7".
    for (QLatin1String placeholder : {QLatin1String("%s"), QLatin1String("%d"), QLatin1String("%1")}) {
        const qsizetype at = text.indexOf(placeholder);
        if (at >= 0) return text.replace(at, placeholder.size(), value);
    }
    return text.isEmpty() ? value : text + u' ' + value;
}

QString LanguageSectionForArgument(const QString& argument)
{
    static const std::array<std::pair<const char*, const char*>, 7> table{{
        {"-CN", "2052"},
        {"-EN", "1033"},
        {"-TW", "1028"},
        {"-JP", "1041"},
        {"-RU", "1049"},
        {"-PT", "1046"},
        {"-ES", "1034"},
    }};
    for (const auto& [switchText, section] : table) {
        if (argument == QLatin1String(switchText)) return QString::fromLatin1(section);
    }
    return {};
}

int LanguageIdForLocale(const QString& localeName)
{
    // The same lookup the ANSI code page is derived by.
    return static_cast<int>(printercore::LanguageIdOfLocale(localeName.trimmed().toLatin1().constData()));
}

int SystemLanguageId()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        QString value = qEnvironmentVariable(variable);
        if (value.isEmpty()) continue;
        int id = LanguageIdForLocale(value);
        // The first variable with a value decides: LC_ALL=C gives 1033 even when LANG names a
        // known locale.
        return id != 0 ? id : 1033;
    }
    return 1033;
}

int MapLanguageId(int languageId)
{
    // Each id is a multiple of 1024 plus 10, the number of Spanish: 2058 is 2 * 1024 + 10.
    static constexpr std::array<int, 20> spanish{2058, 3082, 4106, 5130, 6154, 7178, 8202,
                                                 9226, 10250, 11274, 12298, 13322, 14346, 15370,
                                                 16394, 17418, 18442, 19466, 20490, 1034};
    for (int id : spanish) {
        if (languageId == id) return 1034;
    }
    if (languageId == 2070) return 1046;
    if (languageId == 3076 || languageId == 5124) return 1028;
    return languageId;
}

QString ChooseLanguageSection(const QString& presetSection, int systemLanguageId)
{
    QString section = presetSection.isEmpty() ? QString::number(MapLanguageId(systemLanguageId)) : presetSection;
    QString list = ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("List"));
    // A plain substring search, as the language file expects ("10330" accepts "1033").
    if (!list.contains(section))
        section = ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("DefaultLanguageID"));
    // The default is not checked against the list, and is empty when the file has none.
    return section;
}

bool TypeInList(const QString& type, const QString& value)
{
    const QStringView name = QStringView(type).trimmed();
    // ",K31," splits into an empty entry at each end, which an empty type would match.
    if (name.isEmpty()) return false;
    // Entry by entry: a substring search would find "31," in ",K31," and miss the first and last
    // names of a list written without its outer commas.
    for (const QStringView entry : QStringView(value).split(u','))
        if (entry.trimmed() == name) return true;
    return false;
}

// The 60 stands here and in the header: with fewer names the last entries become null pointers,
// with more the array does not compile.
const char* const SharedTextKeys[60] = {
    "_MSG_Title_Message",
    "_MSG_Title_Error",
    "_MSG_Title_Warn",
    "_Read",
    "_Set",
    "_Print",
    "_Close",
    "_ConnectOK",
    "_AlignLeft",
    "_Center",
    "_AlignRight",
    "_DownloadSuccess",
    "_ParaSet",
    "_ParaSet_OK",
    "_Support",
    "_UnSupport",
    "_Enable",
    "_Disable",
    "_On",
    "_Off",
    "_PaperType_Auto",
    "_PaperType_Receipt",
    "_PaperType_Label",
    "_PaperType_BlackMark",
    "_PaperType_BlackMark_B",
    "_PaperType_BlackMark_F",
    "_PaperType_BlackMark_LB",
    "_PaperType_BlackMark_LF",
    "_PaperType_BlackMark_RB",
    "_PaperType_BlackMark_RF",
    "_PaperType_BlackMark_Mid",
    "_PrintType1",
    "_PrintType2",
    "_Density1",
    "_Density2",
    "_Density3",
    "_Density4",
    "_DensityA",
    "_DensityB",
    "_DensityC",
    "_BTSet",
    "_BTName",
    "_BTPWD",
    "_Other",
    "_LanguageSet",
    "_Err_CreatePrinter",
    "_Err_OpenPort",
    "_Err_WriteData",
    "_Err_ReadData",
    "_Err_FileNotExist",
    "_Err_Receive",
    "_Err_ImageToBitmap",
    "_Err_ImportNull",
    "_Err_CheckSum",
    "_Err_ParaSet",
    "_Err_ProtocolFunction",
    "_Err_FileToBig",
    "_Err_BTPWD_Len",
    "_E_IC",
    "_E_ITW",
};

QString SharedText(const QString& key)
{
    const auto configuration = CurrentConfiguration();
    if (configuration->sharedTexts) {
        auto found = configuration->sharedTexts->constFind(key);
        // A text missing at start was stored as empty and counts as found, so the file is not
        // asked again.
        if (found != configuration->sharedTexts->constEnd()) return found.value();
    }
    return LangText(key);
}

void ReadSharedTexts()
{
    auto values = std::make_shared<QHash<QString, QString>>();
    for (const char* key : SharedTextKeys) {
        QString name = QString::fromLatin1(key);
        values->insert(name, LangText(name));
    }
    // The table is handed over only once filled, so SharedText never searches a half-filled one. A
    // change of language needs a new run.
    EditConfiguration([&](Configuration& configuration) { configuration.sharedTexts = values; });
}
