// Checks of the configuration files that ship beside the program.
#include <QRegularExpression>
#include <QSet>

#include "ValueLists.h"
#include "config_fixture.h"
#include "CodePageText.h"
#include "FileAccess.h"
#include "IniTexts.h"
#include "StartupConfiguration.h"
#include "TypeFunctions.h"

namespace {

// Reads the shipped files straight from the source tree.
class ShippedConfigTest : public ::testing::Test {
protected:
    // FilesFolder() now lies inside the source tree, so a test that wrote through it would change
    // the real configuration files. The folder comes from a build definition, which must be a
    // string literal for QStringLiteral to accept it.
    void SetUp() override
    {
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        ResetTestState();
        SetProgramFolder(QStringLiteral(TAGSMITH_CONFIG_SOURCE_DIR));
    }
    void TearDown() override { ResetTestState(); }
    // Keys of a section, in file order (the reader has no listing operation; the file is simple).
    static QStringList KeysOf(const QString& fileName, const QString& section)
    {
        // A file that cannot be opened gives an empty list, just like an empty section, so a loop
        // over the result would pass without checking anything. Tests that depend on the keys
        // assert first that there are some. Repeated keys stay in the list so that a caller can
        // detect them.
        QStringList keys;
        QFile file(FilesFolder() + fileName);
        if (!file.open(QIODevice::ReadOnly)) return keys;
        bool inSection = false;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            // Trimming also removes the carriage return that splitting at the line feed leaves
            // behind in a file with Windows line ends.
            QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[')) {
                // Each header line switches collecting on or off, so a section that appears twice
                // contributes the keys of both parts.
                inSection = line.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
            } else if (inSection && !line.startsWith(u';') && line.contains(u'=')) {
                // The name ends at the first equals sign, so a value may contain further ones:
                // "a=b=c" gives the key a.
                keys.append(line.left(line.indexOf(u'=')).trimmed());
            }
        }
        return keys;
    }
};

// The languages the command line offers: the section each one selects and the Windows
// character set of its script.
struct ShippedLanguage {
    const char* argument;
    const char* section;
    int charset;
};
// The tests below take their languages from this table. A language added to the language file
// needs a row here, or its keys, placeholders and character set go unchecked.
constexpr ShippedLanguage ShippedLanguages[] = {
    {"-EN", "1033", 0},
    {"-CN", "2052", 134},
    {"-TW", "1028", 136},
    {"-JP", "1041", 128},
    {"-RU", "1049", 204},
    {"-PT", "1046", 0},
    {"-ES", "1034", 0},
};

// Placeholders and line breaks a translation must keep as they stand.
QStringList MarkersOf(const QString& text)
{
    // Matches a percent sign with optional digits and a lower-case letter, such as %d or %02d, a
    // number in braces such as {0}, and a backslash followed by the letter n. The last is two
    // characters in the file and not a real line break.
    static const QRegularExpression marker(QStringLiteral(R"(%[0-9]*[a-z]|\{[0-9]+\}|\\n)"));
    QStringList markers;
    for (auto it = marker.globalMatch(text); it.hasNext();) markers.append(it.next().captured());
    // Sorting lets a translation change the word order: "{1} of {0}" and "{0} of {1}" give the
    // same list. A marker that is lost, added or repeated still makes a difference.
    markers.sort();
    return markers;
}

TEST_F(ShippedConfigTest, EveryLanguageHoldsTheKeysOfEnglishWithEveryText)
{
    const QStringList english = KeysOf(LanguageFileName, QStringLiteral("1033"));
    ASSERT_FALSE(english.isEmpty());
    const QSet<QString> englishSet(english.begin(), english.end());
    for (const auto& [argument, section, charset] : ShippedLanguages) {
        const QStringList keys = KeysOf(LanguageFileName, QString::fromLatin1(section));
        const QSet<QString> keySet(keys.begin(), keys.end());
        // A set holds each key once, so a repeated key makes it smaller than the list.
        EXPECT_EQ(keySet.size(), keys.size()) << "a key appears twice in " << section;
        // The keys are compared in both directions, here for those the translation lacks and below
        // for those English lacks. ADD_FAILURE does not stop the test, so one run reports all of
        // them.
        for (const QString& key : englishSet - keySet) ADD_FAILURE() << "missing in " << section << ": " << key.toStdString();
        for (const QString& key : keySet - englishSet) ADD_FAILURE() << "missing in 1033: " << key.toStdString() << " (" << section << ")";

        for (const char* key : SharedTextKeys) {
            SetLanguageSection(QString::fromLatin1(section));
            EXPECT_FALSE(LangText(QString::fromLatin1(key)).isEmpty()) << section << " " << key;
        }
        for (const QString& key : english) {
            // LangText answers from the current section, so the English text has to be fetched
            // before the section is switched to the translation.
            SetLanguageSection(QStringLiteral("1033"));
            const QString englishText = LangText(key);
            SetLanguageSection(QString::fromLatin1(section));
            const QString text = LangText(key);
            // A text that is empty in English may be empty in a translation too. The shared keys
            // checked above have no such exception.
            if (!englishText.isEmpty()) EXPECT_FALSE(text.isEmpty()) << section << " " << key.toStdString();
            EXPECT_EQ(MarkersOf(text), MarkersOf(englishText)) << section << " " << key.toStdString();
            // Item lists are split at commas: a translation keeps the number of items.
            if (key.endsWith(QLatin1String("_Item")) || key.endsWith(QLatin1String("_ItemCode")))
                EXPECT_EQ(text.count(u','), englishText.count(u',')) << section << " " << key.toStdString();
        }
    }
}

TEST_F(ShippedConfigTest, TextsWithPlaceholdersKeepThem)
{
    // Comparing a translation with English cannot notice a placeholder that is gone from both.
    // This fixed list catches that, because English is among the languages checked.
    const std::pair<const char*, const char*> placeholders[] = {
        {"_Err_FileNameLength", "%d"},
        {"FormDLF_SpaceInfo", "{0}"},
        {"FormDLF_SpaceInfo", "{1}"},
        {"FormDLF_DLI2", "{1}"},
        {"FormGDL_lblProgressInfo", "{1}"},
        {"FormGDL_lblProgressInfo", "{2}"},
        {"FormDownloadFont_lblProgressInfo", "{1}"},
        {"FormDownloadFont_lblProgressInfo", "{2}"},
    };
    for (const ShippedLanguage& language : ShippedLanguages) {
        const char* section = language.section;
        SetLanguageSection(QString::fromLatin1(section));
        for (const auto& [key, placeholder] : placeholders)
            EXPECT_TRUE(LangText(QString::fromLatin1(key)).contains(QLatin1String(placeholder))) << section << " " << key;
        // The code list of the other-language test print must name code pages the conversion knows,
        // one per item.
        const QStringList items = SplitText(LangText(QStringLiteral("FormPrintText_cmbLanguage_Item")), QStringLiteral(","));
        const QStringList codes = SplitText(LangText(QStringLiteral("FormPrintText_cmbLanguage_ItemCode")), QStringLiteral(","));
        EXPECT_EQ(items.size(), codes.size()) << section;
        // Conversion of a plain A must give at least one byte for each listed code page. An entry
        // that is not a number turns into 0 through toInt.
        for (const QString& code : codes) EXPECT_FALSE(TextToCodePage(QStringLiteral("A"), code.toInt()).isEmpty()) << code.toStdString();
    }
}

TEST_F(ShippedConfigTest, TheLanguageListNamesExactlyTheShippedSections)
{
    const QString list = ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("List"));
    const QStringList listed = SplitText(list, QStringLiteral(","));
    QStringList sections;
    QFile file(FilesFolder() + LanguageFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Takes numeric headers alone, so [LanguageCollect] is passed over. The optional blanks before
    // the end accept the carriage return left by splitting at line feeds.
    static const QRegularExpression header(QStringLiteral(R"(^\[([0-9]+)\]\s*$)"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const auto match = header.match(QString::fromUtf8(raw));
        if (match.hasMatch()) sections.append(match.captured(1));
    }
    // The two loops check both directions: a section that is not listed could not be chosen, and a
    // listed id without a section would show empty texts.
    for (const QString& section : sections) EXPECT_TRUE(listed.contains(section)) << "not listed: " << section.toStdString();
    for (const QString& id : listed) EXPECT_TRUE(sections.contains(id.trimmed())) << "no section: " << id.toStdString();
    // The default is the choice when the wanted language is not listed, so it has to be one of the
    // listed sections itself.
    EXPECT_TRUE(listed.contains(ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("DefaultLanguageID"))));

    // Each section carries the character set of its script, so a font for the right script is
    // chosen where the set matters.
    for (const ShippedLanguage& language : ShippedLanguages) {
        SetLanguageSection(QString::fromLatin1(language.section));
        EXPECT_EQ(LangText(QStringLiteral("_FontCharset")).toInt(), language.charset) << language.section;
    }
}

TEST_F(ShippedConfigTest, EachLanguageSwitchLoadsItsOwnTexts)
{
    LoadConfiguration(QStringLiteral("1033"));
    // Kept as a copy because each later LoadConfiguration call replaces the shared texts.
    const QString englishClose = SharedText(QStringLiteral("_Close"));
    for (const auto& [argument, section, charset] : ShippedLanguages) {
        // Follows the whole way of a start with a switch: the argument gives a section, loading
        // makes it current, and the shared texts then come from it.
        LoadConfiguration(LanguageSectionForArgument(QString::fromLatin1(argument)));
        EXPECT_EQ(CurLanguageSection(), section) << argument;
        EXPECT_FALSE(SharedText(QStringLiteral("_Close")).isEmpty()) << argument;
        // Both sides are wrapped in QLatin1String because == on two char pointers would compare
        // addresses and not the text.
        if (QLatin1String(section) != QLatin1String("1033"))
            EXPECT_NE(SharedText(QStringLiteral("_Close")), englishClose) << argument << " shows English";
        EXPECT_FALSE(CurrentConfiguration()->languageFontName.isEmpty()) << argument;
        // With 0 as the fallback, a result above 0 proves that the language file itself holds a
        // usable font size.
        EXPECT_GT(LanguageFontSizeValue(0), 0) << argument;
    }
    // A language that is not shipped falls back to English.
    LoadConfiguration(QStringLiteral("1031"));
    EXPECT_EQ(CurLanguageSection(), "1033");
    LoadConfiguration(QStringLiteral("2052"));
    // Simplified and Traditional Chinese write this word differently, so the two exact checks
    // would show it if the sections 2052 and 1028 were exchanged.
    EXPECT_EQ(SharedText(QStringLiteral("_Close")), QString::fromUtf8("关闭"));
    LoadConfiguration(QStringLiteral("1028"));
    EXPECT_EQ(SharedText(QStringLiteral("_Close")), QString::fromUtf8("關閉"));
    EXPECT_EQ(ReadIniValue(LanguageFileName, QStringLiteral("Global"), QStringLiteral("_Version")).isEmpty(), false);
    ASSERT_FALSE(CurrentConfiguration()->companyPrinterTypes.isEmpty());
    EXPECT_TRUE(QFile::exists(IconsFolder() + QStringLiteral("icon.ico")));
}

TEST_F(ShippedConfigTest, EveryTypeListIsWrittenWithOuterCommas)
{
    const QStringList keys = KeysOf(PrinterTypeListFileName, ParameterSetSection);
    ASSERT_FALSE(keys.isEmpty());
    for (const QString& key : keys) {
        if (key == QLatin1String("QBParaSetProList")) continue;  // protocol names, not types
        const QString value = ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key);
        // The lookup accepts lists without outer commas as well. This check holds the shipped
        // files to a single way of writing them, with no blanks around the names.
        EXPECT_TRUE(value.startsWith(u',') && value.endsWith(u',')) << key.toStdString();
        EXPECT_FALSE(value.contains(u' ')) << key.toStdString();
    }
    for (const char* key : {"CPCL", "TSPL", "ESC", "ZPL"}) {
        const QString value = ReadIniValue(ProtocolTypeFileName, QStringLiteral("Protocol"), QString::fromLatin1(key));
        EXPECT_TRUE(value.startsWith(u',') && value.endsWith(u',')) << key;
    }
    // Every company type is known to the printer map (an empty value means the default model).
    EditConfiguration([&](Configuration& c) { c.companyPrinterTypes = ReadTextLines(FilesFolder() + CompanyPrinterListFileName); });
    // KeysOf needs just an equals sign on the line, so a type mapped to an empty value still
    // counts as known.
    const QStringList mapped = KeysOf(PrinterMapFileName, QStringLiteral("Map"));
    // Held in a local so that whatever CurrentConfiguration() returns outlives the loop over its
    // list.
    const auto configuration = CurrentConfiguration();
    for (const QString& type : configuration->companyPrinterTypes) EXPECT_TRUE(mapped.contains(type)) << type.toStdString();
}

TEST_F(ShippedConfigTest, EveryOptionIsReachableWithSomeCompanyType)
{
    const QStringList types = ReadTextLines(FilesFolder() + CompanyPrinterListFileName);
    ASSERT_FALSE(types.isEmpty());
    // Tells whether at least one company type satisfies the condition. It gives false for an empty
    // list, so the assertion above separates a missing file from an option that no type reaches.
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
        "CWE503B_NoNetParameterSetting",
        "W72_ParameterSetting",
        "B5_ParameterSetting",
        "J17S_ParameterSetting",
        "ORB_ParameterSetting",
        "V24_ParameterSetting",
        "V58_ParameterSetting",
        "X26_ParameterSetting",
        "QA_ParameterSetting",
        "J17D_ParameterSetting",
        "K31_ParameterSetting",
        "TMR_ParameterSetting",
        "FZ_ParameterSetting",
        "TMR226_ParameterSetting",
        "X63_ParameterSetting",
        "CWE503B_ParameterSetting",
        "K31P_ParameterSetting",
        "TVK9_ParameterSetting",
        "QB_ParameterSetting",
    };
    // The order of dialogKeys is the order of precedence. A type listed under both
    // W72_ParameterSetting and QB_ParameterSetting gives row 1, so the last row needs a type that
    // no earlier list names.
    auto firstRow = [&](const QString& type) {
        for (int row = 0; row < 19; ++row) {
            if (TypeListedEnclosed(type, ParameterSetValue(QString::fromLatin1(dialogKeys[row])))) return row;
        }
        // One past the last row stands for a type that no list names, which is the fallback. The
        // number has to stay equal to the count of keys, here and in the loops around it.
        return 19;
    };
    // Runs up to and including 19, so the fallback needs a type of its own as well as the 19 rows.
    for (int row = 0; row <= 19; ++row)
        EXPECT_TRUE(anyType([&](const QString& t) { return firstRow(t) == row; })) << "dialog row " << row;

    // Every printer language is reachable: from the protocol table, and by asking (with and
    // without the key protocol).
    for (const char* key : {"CPCL", "TSPL", "ESC", "ZPL"}) {
        const QString value = ReadIniValue(ProtocolTypeFileName, QStringLiteral("Protocol"), QString::fromLatin1(key));
        // A type that is also listed under HaveTwoProtocol does not count here, so each of the
        // four languages needs a type that the protocol table alone settles.
        EXPECT_TRUE(anyType([&](const QString& t) {
            return TypeListedEnclosed(t, value) && !TypeListedEnclosed(t, ParameterSetValue(QStringLiteral("HaveTwoProtocol")));
        })) << key;
    }
    const QString twoLanguages = ParameterSetValue(QStringLiteral("HaveTwoProtocol"));
    const QString gds = ParameterSetValue(QStringLiteral("GDS"));
    // Types with two languages are split by the GDS list, and both sides need at least one type,
    // so that asking can be tried with and without the key protocol.
    EXPECT_TRUE(anyType([&](const QString& t) { return TypeListedEnclosed(t, twoLanguages) && TypeListedEnclosed(t, gds); }));
    EXPECT_TRUE(anyType([&](const QString& t) { return TypeListedEnclosed(t, twoLanguages) && !TypeListedEnclosed(t, gds); }));

    // Every top speed and paper width occurs.
    QSet<int> speeds;
    QSet<QString> widths;
    for (const QString& type : types) {
        speeds.insert(TopSpeed(type));
        // PaperWidth() takes no argument and depends on this shared variable, so it must be set
        // before the call. TopSpeed gets the type passed in.
        CurPrinterType = type;
        widths.insert(PaperWidth());
    }
    // Each whole speed from 3 to 10 must occur for some company type. A type with a speed outside
    // that range would not make the check fail.
    for (int speed = 3; speed <= 10; ++speed) EXPECT_TRUE(speeds.contains(speed)) << speed;
    for (const char* width : {"48", "56", "80", "108"}) EXPECT_TRUE(widths.contains(QString::fromLatin1(width))) << width;
}

}  // namespace
