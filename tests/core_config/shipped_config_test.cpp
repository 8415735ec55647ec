// Checks of the configuration files that ship beside the program.
#include <QRegularExpression>
#include <QSet>

#include "ValueLists.h"
#include "config_fixture.h"

namespace {

// Reads the shipped files straight from the source tree.
class ShippedConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        ResetConfigurationState();
        ResetCurrentPrinterState();
        SetProgramFolder(QStringLiteral(TAGSMITH_CONFIG_SOURCE_DIR));
        IniFile::ClearCache();
    }
    void TearDown() override
    {
        ResetConfigurationState();
        ResetCurrentPrinterState();
    }
    // Keys of a section, in file order (the reader has no listing operation; the file is simple).
    static QStringList KeysOf(const QString& fileName, const QString& section)
    {
        QStringList keys;
        QFile file(FilesFolder() + fileName);
        if (!file.open(QIODevice::ReadOnly)) return keys;
        bool inSection = false;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[')) {
                inSection = line.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
            } else if (inSection && !line.startsWith(u';') && line.contains(u'=')) {
                keys.append(line.left(line.indexOf(u'=')).trimmed());
            }
        }
        return keys;
    }
};

TEST_F(ShippedConfigTest, BothLanguagesHoldTheSameKeysAndEveryText)
{
    const QStringList english = KeysOf(LanguageFileName, QStringLiteral("1033"));
    const QStringList chinese = KeysOf(LanguageFileName, QStringLiteral("2052"));
    ASSERT_FALSE(english.isEmpty());
    const QSet<QString> englishSet(english.begin(), english.end());
    const QSet<QString> chineseSet(chinese.begin(), chinese.end());
    EXPECT_EQ(englishSet.size(), english.size()) << "a key appears twice in 1033";
    EXPECT_EQ(chineseSet.size(), chinese.size()) << "a key appears twice in 2052";
    for (const QString& key : englishSet - chineseSet) ADD_FAILURE() << "missing in 2052: " << key.toStdString();
    for (const QString& key : chineseSet - englishSet) ADD_FAILURE() << "missing in 1033: " << key.toStdString();

    for (const char* section : {"1033", "2052"}) {
        CurLanguageSection = QString::fromLatin1(section);
        for (const char* key : SharedTextKeys)
            EXPECT_FALSE(LangText(QString::fromLatin1(key)).isEmpty()) << section << " " << key;
        for (const QString& key : english)
            EXPECT_FALSE(LangText(key).isEmpty()) << section << " " << key.toStdString();
    }
}

TEST_F(ShippedConfigTest, TextsWithPlaceholdersKeepThem)
{
    const std::pair<const char*, const char*> placeholders[] = {
        {"_Err_FileNameLength", "%d"},          {"FormDLF_SpaceInfo", "{0}"},  {"FormDLF_SpaceInfo", "{1}"},
        {"FormDLF_DLI2", "{1}"},                {"FormGDL_lblProgressInfo", "{1}"},
        {"FormGDL_lblProgressInfo", "{2}"},     {"FormDownloadFont_lblProgressInfo", "{1}"},
        {"FormDownloadFont_lblProgressInfo", "{2}"},
    };
    for (const char* section : {"1033", "2052"}) {
        CurLanguageSection = QString::fromLatin1(section);
        for (const auto& [key, placeholder] : placeholders)
            EXPECT_TRUE(LangText(QString::fromLatin1(key)).contains(QLatin1String(placeholder))) << section << " " << key;
        // The code list of the other-language test print must name code pages the conversion knows,
        // one per item.
        const QStringList items = SplitText(LangText(QStringLiteral("FormPrintText_cmbLanguage_Item")), QStringLiteral(","));
        const QStringList codes = SplitText(LangText(QStringLiteral("FormPrintText_cmbLanguage_ItemCode")), QStringLiteral(","));
        EXPECT_EQ(items.size(), codes.size()) << section;
        for (const QString& code : codes) EXPECT_FALSE(TextToCodePage(QStringLiteral("A"), code.toInt()).isEmpty()) << code.toStdString();
    }
}

TEST_F(ShippedConfigTest, LoadsForBothLanguagesAndFallsBackToEnglish)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2052", "2052"}, {"1033", "1033"}, {"1041", "1033"}, {"1049", "1033"},
    };
    for (const auto& [preset, section] : cases) {
        LoadConfiguration(QString::fromLatin1(preset));
        EXPECT_EQ(CurLanguageSection, section) << preset;
        EXPECT_FALSE(SharedText(QStringLiteral("_Close")).isEmpty());
        EXPECT_FALSE(LanguageFontName.isEmpty());
        EXPECT_GT(LanguageFontSizeValue(0), 0);
    }
    LoadConfiguration(QStringLiteral("2052"));
    EXPECT_EQ(SharedText(QStringLiteral("_Close")), QString::fromUtf8("关闭"));
    EXPECT_EQ(ReadIniValue(LanguageFileName, QStringLiteral("Global"), QStringLiteral("_Version")).isEmpty(), false);
    ASSERT_FALSE(CompanyPrinterTypes.isEmpty());
    EXPECT_TRUE(QFile::exists(IconsFolder() + QStringLiteral("icon.ico")));
}

TEST_F(ShippedConfigTest, EveryTypeListIsWrittenWithOuterCommas)
{
    const QStringList keys = KeysOf(PrinterTypeListFileName, ParameterSetSection);
    ASSERT_FALSE(keys.isEmpty());
    for (const QString& key : keys) {
        if (key == QLatin1String("QBParaSetProList")) continue;  // protocol names, not types
        const QString value = ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key);
        EXPECT_TRUE(value.startsWith(u',') && value.endsWith(u',')) << key.toStdString();
        EXPECT_FALSE(value.contains(u' ')) << key.toStdString();
    }
    for (const char* key : {"CPCL", "TSPL", "ESC", "ZPL"}) {
        const QString value = ReadIniValue(ProtocolTypeFileName, QStringLiteral("Protocol"), QString::fromLatin1(key));
        EXPECT_TRUE(value.startsWith(u',') && value.endsWith(u',')) << key;
    }
    // Every company type is known to the printer map (an empty value means the default model).
    CompanyPrinterTypes = ReadTextLines(FilesFolder() + CompanyPrinterListFileName);
    const QStringList mapped = KeysOf(PrinterMapFileName, QStringLiteral("Map"));
    for (const QString& type : CompanyPrinterTypes) EXPECT_TRUE(mapped.contains(type)) << type.toStdString();
}

TEST_F(ShippedConfigTest, EveryOptionIsReachableWithSomeCompanyType)
{
    const QStringList types = ReadTextLines(FilesFolder() + CompanyPrinterListFileName);
    ASSERT_FALSE(types.isEmpty());
    auto anyType = [&](auto predicate) {
        for (const QString& type : types) {
            if (predicate(type)) return true;
        }
        return false;
    };
    // Each key's list names at least one offered type, and for the button and variant keys at
    // least one offered type is left out, so both sides of the decision can be tried.
    for (const QString& key : KeysOf(PrinterTypeListFileName, ParameterSetSection)) {
        if (key == QLatin1String("QBParaSetProList")) continue;
        const QString value = ParameterSetValue(key);
        EXPECT_TRUE(anyType([&](const QString& t) { return TypeListedEnclosed(t, value); })) << key.toStdString();
        EXPECT_TRUE(anyType([&](const QString& t) { return !TypeListedTrailing(t, value); })) << key.toStdString();
    }
    // The parameter-dialog choice reaches each of its rows (the first row that lists a type wins)
    // and the fallback.
    const char* const dialogKeys[] = {
        "CWE503B_NoNetParameterSetting", "W72_ParameterSetting", "B5_ParameterSetting", "J17S_ParameterSetting",
        "ORB_ParameterSetting", "V24_ParameterSetting", "V58_ParameterSetting", "X26_ParameterSetting",
        "QA_ParameterSetting", "J17D_ParameterSetting", "K31_ParameterSetting", "TMR_ParameterSetting",
        "FZ_ParameterSetting", "TMR226_ParameterSetting", "X63_ParameterSetting", "CWE503B_ParameterSetting",
        "K31P_ParameterSetting", "TVK9_ParameterSetting", "QB_ParameterSetting",
    };
    auto firstRow = [&](const QString& type) {
        for (int row = 0; row < 19; ++row) {
            if (TypeListedEnclosed(type, ParameterSetValue(QString::fromLatin1(dialogKeys[row])))) return row;
        }
        return 19;
    };
    for (int row = 0; row <= 19; ++row)
        EXPECT_TRUE(anyType([&](const QString& t) { return firstRow(t) == row; })) << "dialog row " << row;

    // Every printer language is reachable: from the protocol table, and by asking (with and
    // without the key protocol).
    for (const char* key : {"CPCL", "TSPL", "ESC", "ZPL"}) {
        const QString value = ReadIniValue(ProtocolTypeFileName, QStringLiteral("Protocol"), QString::fromLatin1(key));
        EXPECT_TRUE(anyType([&](const QString& t) {
            return TypeListedEnclosed(t, value) && !TypeListedEnclosed(t, ParameterSetValue(QStringLiteral("HaveTwoProtocol")));
        })) << key;
    }
    const QString twoLanguages = ParameterSetValue(QStringLiteral("HaveTwoProtocol"));
    const QString gds = ParameterSetValue(QStringLiteral("GDS"));
    EXPECT_TRUE(anyType([&](const QString& t) { return TypeListedEnclosed(t, twoLanguages) && TypeListedEnclosed(t, gds); }));
    EXPECT_TRUE(anyType([&](const QString& t) { return TypeListedEnclosed(t, twoLanguages) && !TypeListedEnclosed(t, gds); }));

    // Every top speed and paper width occurs.
    QSet<int> speeds;
    QSet<QString> widths;
    for (const QString& type : types) {
        speeds.insert(TopSpeed(type));
        CurPrinterType = type;
        widths.insert(PaperWidth());
    }
    for (int speed = 3; speed <= 10; ++speed) EXPECT_TRUE(speeds.contains(speed)) << speed;
    for (const char* width : {"48", "56", "80", "108"}) EXPECT_TRUE(widths.contains(QString::fromLatin1(width))) << width;
}

}  // namespace
