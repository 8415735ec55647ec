#include "IniTexts.h"

#include <QLocale>

#include "Configuration.h"
#include "IniFile.h"
#include "printercore.h"

QString ReadIniValue(const QString& fileName, const QString& section, const QString& key)
{
    if (fileName.isEmpty()) return {};
    return IniFile::Read(FilesFolder() + fileName, section, key);
}

QString LangText(const QString& key)
{
    const QString section = CurLanguageSection();
    if (section.isEmpty()) return {};
    return ReadIniValue(LanguageFileName, section, key);
}

QString LangTextWith(const QString& key, const QString& value)
{
    QString text = LangText(key);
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
        return id != 0 ? id : 1033;
    }
    return 1033;
}

int MapLanguageId(int languageId)
{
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
    return section;
}

bool TypeInList(const QString& type, const QString& value)
{
    const QStringView name = QStringView(type).trimmed();
    if (name.isEmpty()) return false;
    // Entry by entry: a substring search would find "31," in ",K31," and miss the first and last
    // names of a list written without its outer commas.
    for (const QStringView entry : QStringView(value).split(u','))
        if (entry.trimmed() == name) return true;
    return false;
}
