/*
 * Checks how the interface language is chosen, which functions a printer type offers and what is
 * loaded at start. A locale name or a command-line switch leads to a numeric language id, and that
 * id names the section of the language file whose texts are shown. Fixture tests write small
 * configuration files first, then ask for the result; rewriting a file after loading shows which
 * values are kept from the start and which are read at each use. Tests that change locale
 * variables save them and put them back at the end, because the environment is shared by the whole
 * process.
 */
#include <QDir>

#include "config_fixture.h"
#include "TypeFunctions.h"
#include "CodePageText.h"
#include "IniTexts.h"
#include "StartupConfiguration.h"

namespace {

TEST(LanguageId, SpanishPortugueseAndChineseVariantsAreFolded)
{
    // A Windows language id holds the primary language in its low ten bits and the variant above
    // them: 2058 is 2 * 1024 + 10 and 1034 is 1024 + 10, both Spanish. Those bits alone do not
    // decide the folding, since 21514 also ends in 10 and 4100 shares its 4 with 1028, yet both
    // stay as they are.
    const std::pair<int, int> cases[] = {
        {2058, 1034},
        {3082, 1034},
        {4106, 1034},
        {10250, 1034},
        {20490, 1034},
        {1034, 1034},
        {2070, 1046},
        {1046, 1046},
        {3076, 1028},
        {5124, 1028},
        {1028, 1028},
        {4100, 4100},
        {2052, 2052},
        {1033, 1033},
        {1041, 1041},
        {21514, 21514},
        {0, 0},
    };
    for (const auto& [system, mapped] : cases) EXPECT_EQ(MapLanguageId(system), mapped) << system;
}

TEST(LanguageId, LocaleNamesGiveWindowsIdentifiers)
{
    // The encoding after the dot and the modifier after the at sign play no part in the result.
    // Zero means that the name gives no language, and callers have to handle it.
    const std::pair<const char*, int> cases[] = {
        {"es_MX", 2058},
        {"es_MX.UTF-8", 2058},
        {"zh_CN.UTF-8", 2052},
        {"zh_TW", 1028},
        {"en_US.UTF-8", 1033},
        {"de_DE.UTF-8@euro", 1031},
        {"pt_PT", 2070},
        {"ja_JP.eucJP", 1041},
        {"C", 0},
        {"POSIX", 0},
        {"", 0},
    };
    for (const auto& [locale, id] : cases) EXPECT_EQ(LanguageIdForLocale(QString::fromLatin1(locale)), id) << locale;
}

TEST(LanguageId, SystemLanguageFollowsTheLocaleVariables)
{
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull can tell the two apart when the values are put back.
    const QByteArray saved[3] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "zh_TW.UTF-8");
    EXPECT_EQ(SystemLanguageId(), 1028);
    // LC_MESSAGES now overrides LANG, which still says zh_TW. The expected 11274 is 11 * 1024 +
    // 10, the unfolded id of Argentine Spanish, so folding into 1034 is a separate step.
    qputenv("LC_MESSAGES", "es_AR.UTF-8");
    EXPECT_EQ(SystemLanguageId(), 11274);
    // LC_ALL comes first even when it names no language: the result is the default 1033, and the
    // Spanish LC_MESSAGES below it is not consulted.
    qputenv("LC_ALL", "C.UTF-8");
    EXPECT_EQ(SystemLanguageId(), 1033);  // "C" names no language
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANG");
    EXPECT_EQ(SystemLanguageId(), 1033);
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // All three variables are unset at this point, so just those that had a value need to be
    // written back.
    for (int i = 0; i < 3; ++i) {
        if (!saved[i].isNull()) qputenv(names[i], saved[i]);
    }
}

TEST(LanguageId, CommandLineSwitches)
{
    // A switch must match exactly. Lower case, a missing dash or a trailing blank gives empty
    // text, which stands for no language chosen.
    const std::pair<const char*, const char*> cases[] = {
        {"-CN", "2052"},
        {"-EN", "1033"},
        {"-TW", "1028"},
        {"-JP", "1041"},
        {"-RU", "1049"},
        {"-PT", "1046"},
        {"-ES", "1034"},
        {"-en", ""},
        {"CN", ""},
        {"-CN ", ""},
        {"", ""},
    };
    for (const auto& [argument, section] : cases)
        EXPECT_EQ(LanguageSectionForArgument(QString::fromLatin1(argument)), QString::fromLatin1(section)) << argument;
}

// One whole-name test for every type list, however the list is written: with or without its
// outer commas, with blanks, and never matching a part of a longer name.
TEST(TypeLists, MembershipIsByWholeNames)
{
    struct Case {
        const char* type;
        const char* value;
        bool listed;
    };
    // Some rows rule out a plain search for the type wrapped in commas. An empty type would become
    // ",," and be found in ",,", and "K31,V58" would be found in ",K31,V58,", though neither is
    // the name of one type.
    const Case cases[] = {
        {"K31", ",K31,V58,", true},
        {"V58", ",K31,V58,", true},
        {"K31", "K31,V58,", true},  // no leading comma: the first name still counts
        {"V58", ",K31,V58", true},  // no trailing comma: the last name still counts
        {"K31", "K31,V58", true},   // neither
        {"V58", "K31,V58", true},
        {"K31", "K31", true},          // a list of one
        {"V58", " K31 , V58 ", true},  // blanks around names
        {"31", ",K31,V58,", false},    // the end of a longer name
        {"X26", ",AX26,", false},
        {"X26", "AX26", false},
        {"K3", ",K31,V58,", false},  // the start of a longer name
        {"K31", ",K31P,", false},
        {"K31P", ",K31,", false},
        {"k31", ",K31,", false},  // names are compared exactly
        {"", ",K31,", false},
        {"", ",,", false},  // empty entries name nothing
        {"K31", "", false},
        {"K31,V58", ",K31,V58,", false},  // a type is one name
    };
    for (const Case& c : cases) {
        const QString type = QString::fromLatin1(c.type);
        const QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(TypeInList(type, value), c.listed) << c.type << " in " << c.value;
        // Both former names ask the same.
        EXPECT_EQ(TypeListedEnclosed(type, value), c.listed) << c.type << " in " << c.value;
        EXPECT_EQ(TypeListedTrailing(type, value), c.listed) << c.type << " in " << c.value;
    }
}

// What each type offers, from the lists that decide the main window's buttons and the command
// line's refusals; lists written with and without outer commas.
class TypeFunctionsTest : public ConfigFixture {};

TEST_F(TypeFunctionsTest, EachFunctionFollowsItsList)
{
    // NIsbtnStartLearn works the other way round from the other lists: it names the types that do
    // not get LabelLearning. TMR and FZ are listed and refused, while K31 is not listed and gets
    // it.
    WriteFile(PrinterTypeListFileName,
              "[ParameterSet]\n"
              "NIsbtnStartLearn=TMR,FZ\n"
              "IsbtnModel=,K31,QA,\n"
              "IsbtnDLF=QA,TVK9\n"
              "x1=,TVK9,\n"
              "IsbtnDLFont=,QA,TVK9\n"
              "IsbtnCommandTest=K31,QA,\n"
              "IsbtnPrinterStatus=QA\n"
              "IsbtnGDL=,QA,\n"
              "K31P_DFU=QA,K31P\n"
              "GDS=QA\n");
    using F = TypeFunction;
    // The refused rows include near misses: K31C begins with the listed K31, and A is the end of
    // the listed QA. Both would pass if lists were searched for parts of names.
    const struct {
        const char* type;
        F function;
        bool offered;
    } cases[] = {
        {"K31", F::LabelLearning, true},
        {"TMR", F::LabelLearning, false},
        {"FZ", F::LabelLearning, false},
        {"K31", F::ModuleTest, true},
        {"B5", F::ModuleTest, false},
        {"K31C", F::ModuleTest, false},
        {"QA", F::FileManagement, true},
        {"TVK9", F::FileManagement, true},
        {"K31", F::FileManagement, false},
        {"TVK9", F::StoredFonts, true},
        {"QA", F::StoredFonts, false},
        {"QA", F::FontLibrary, true},
        {"TVK9", F::FontLibrary, true},
        {"K31", F::FontLibrary, false},
        {"K31", F::CommandTest, true},
        {"B5", F::CommandTest, false},
        {"QA", F::PrinterStatus, true},
        {"K31", F::PrinterStatus, false},
        {"A", F::PrinterStatus, false},
        {"QA", F::UpdatePackage, true},
        {"K31P", F::UpdatePackage, false},
        {"K31P", F::FirmwareImage, true},
        {"K31", F::FirmwareImage, false},
        {"QA", F::FirmwareImage, false},  // the general download comes first on the firmware button
        {"QA", F::KeyProtocol, true},
        {"QB", F::KeyProtocol, false},
        {"K31", F::KeyProtocol, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeOffers(QString::fromLatin1(c.type), c.function), c.offered) << c.type << " " << int(c.function);
}

class LanguageChoiceTest : public ConfigFixture {
protected:
    // The three text sections are written whatever the list says. A language missing from the list
    // is therefore refused although its section exists, which shows that the choice goes by the
    // list.
    void WriteLanguageFile(const char* list, const char* defaultId)
    {
        WriteFile(LanguageFileName, QByteArray("[LanguageCollect]\nList=") + list + "\nDefaultLanguageID=" + defaultId +
                                        "\n[1033]\n_Close=Close\n[1034]\n_Close=Cerrar\n[2052]\n_Close=\xE5\x85\xB3\xE9\x97\xAD\n");
    }
};

TEST_F(LanguageChoiceTest, SectionChoice)
{
    struct Case {
        const char* list;
        const char* defaultId;
        const char* preset;
        int system;
        const char* section;
    };
    // A preset that is not listed leads to the default and not to the system language: in the
    // second row 1041 is missing, and the result is 1033 although the system's 2052 is listed. The
    // system language counts when the preset is empty, and it is folded before the search. In the
    // fourth row 1033 is found inside 10330, so it beats the default 2052.
    const Case cases[] = {
        {"1033,1034,2052", "1033", "", 2058, "1034"},  // Mexican Spanish folds into 1034
        {"1033,2052", "1033", "1041", 2052, "1033"},   // "-JP" without 1041 falls back
        {"1033,2052", "1033", "2052", 1033, "2052"},   // the preset wins over the system
        {"10330", "2052", "", 1033, "1033"},           // plain substring search
        {"1033,2052", "2052", "", 1049, "2052"},
        {"1033,2052", "", "", 1049, ""},  // nothing usable: every text reads empty
    };
    for (const Case& c : cases) {
        WriteLanguageFile(c.list, c.defaultId);
        EXPECT_EQ(ChooseLanguageSection(QString::fromLatin1(c.preset), c.system), QString::fromLatin1(c.section))
            << c.list << " preset " << c.preset << " system " << c.system;
    }
}

TEST_F(LanguageChoiceTest, LangTextReadsTheCurrentSection)
{
    WriteLanguageFile("1033,1034,2052", "1033");
    EXPECT_EQ(LangText(QStringLiteral("_Close")), "");  // no section chosen yet
    // A change of section takes effect at the next lookup without any reload. Key names are
    // compared without regard to case, so _CLOSE further down finds _Close.
    SetLanguageSection(QStringLiteral("2052"));
    EXPECT_EQ(LangText(QStringLiteral("_Close")), QString::fromUtf8("关闭"));
    SetLanguageSection(QStringLiteral("1034"));
    EXPECT_EQ(LangText(QStringLiteral("_CLOSE")), "Cerrar");
    EXPECT_EQ(LangText(QStringLiteral("_Missing")), "");
}

TEST_F(LanguageChoiceTest, LoadConfigurationSetsTheStartValues)
{
    QByteArray language =
        "[LanguageCollect]\nList=1033,2052\nDefaultLanguageID=1033\n[2052]\n"
        "_FontName=SimSun\n_FontSize=9\n_FontCharset=134\n";
    // Each shared key gets its own index as text, so a value stored under the wrong key shows up.
    // The checks below look at both ends: index 0 for _MSG_Title_Message and index 59 for _E_ITW.
    for (int i = 0; i < 60; ++i) language += QByteArray(SharedTextKeys[i]) + "=text " + QByteArray::number(i) + "\n";
    WriteFile(LanguageFileName, language);
    // Empty lines and lines of blanks are dropped, but blanks around a name stay, so " V58 " comes
    // back unchanged. The last line needs no line end.
    WriteFile(CompanyPrinterListFileName, "K31\r\n   \r\n\r\n V58 \r\nX63");

    // Both files have to be complete before this call, because the printer types, the font values
    // and the shared texts are taken from them here.
    LoadConfiguration(QStringLiteral("2052"));

    EXPECT_EQ(CurLanguageSection(), "2052");
    EXPECT_EQ(CurrentConfiguration()->companyPrinterTypes, QStringList({"K31", " V58 ", "X63"}));
    EXPECT_EQ(CurrentConfiguration()->cbtBitmapPath, QDir(home.path()).filePath(QStringLiteral("CBT.bmp")));
    EXPECT_EQ(CurrentConfiguration()->languageFontName, "SimSun");
    EXPECT_EQ(LanguageFontSizeValue(8), 9);
    EXPECT_EQ(LanguageFontCharsetValue(1), 134);
    EXPECT_EQ(SharedText(QStringLiteral("_MSG_Title_Message")), "text 0");
    EXPECT_EQ(SharedText(QStringLiteral("_E_ITW")), "text 59");

    // Shared texts are read once; other texts at the moment of use.
    WriteFile(LanguageFileName, "[2052]\n_E_ITW=changed\n_Other=changed\n");
    EXPECT_EQ(SharedText(QStringLiteral("_E_ITW")), "text 59");
    EXPECT_EQ(LangText(QStringLiteral("_E_ITW")), "changed");

    // The folder is fixed at load time.
    qputenv("TAGSMITH_HOME", "/nonexistent");
    EXPECT_EQ(FilesFolder(), QDir(home.path()).filePath(QStringLiteral("files/")));
    qunsetenv("TAGSMITH_HOME");
}

TEST_F(LanguageChoiceTest, NonNumericFontValuesKeepTheFallback)
{
    // A font size counts when the whole text is a positive whole number, with blanks around it
    // allowed. Zero, a negative number, a fraction or a word gives the fallback.
    const std::tuple<const char*, int, int> cases[] = {
        {"12", 8, 12},
        {" 10 ", 8, 10},
        {"", 8, 8},
        {"big", 8, 8},
        {"0", 8, 8},
        {"-3", 8, 8},
        {"9.5", 8, 8},
    };
    for (const auto& [text, fallback, expected] : cases) {
        EditConfiguration([&](Configuration& c) { c.languageFontSize = QString::fromLatin1(text); });
        EXPECT_EQ(LanguageFontSizeValue(fallback), expected) << text;
    }
    // A Windows character set fits in one byte, so 300 is out of range and the fallback is used.
    // Zero is a valid set and is kept, unlike a font size of zero.
    EditConfiguration([&](Configuration& c) { c.languageFontCharset = QStringLiteral("300"); });
    EXPECT_EQ(LanguageFontCharsetValue(1), 1);
    EditConfiguration([&](Configuration& c) { c.languageFontCharset = QStringLiteral("0"); });
    EXPECT_EQ(LanguageFontCharsetValue(1), 0);
}

TEST_F(LanguageChoiceTest, ProgramFolderComesFromTagsmithHome)
{
    // An empty folder name takes away the one set by the fixture; otherwise TAGSMITH_HOME would
    // not be consulted.
    SetProgramFolder(QString());
    qputenv("TAGSMITH_HOME", home.path().toUtf8());
    // The temporary path has no slash at its end, but the folder functions add one, so callers can
    // append a file name directly.
    EXPECT_EQ(ProgramFolder(), home.path() + u'/');
    EXPECT_EQ(FilesFolder(), home.path() + QStringLiteral("/files/"));
    EXPECT_EQ(IconsFolder(), home.path() + QStringLiteral("/icons/"));
    qunsetenv("TAGSMITH_HOME");
    EXPECT_TRUE(ProgramFolder().endsWith(u'/'));
    EXPECT_NE(ProgramFolder(), home.path() + u'/');
}

TEST_F(LanguageChoiceTest, StartValuesOfThePrinterTypeTable)
{
    WriteFile(PrinterTypeListFileName, "[ParameterSet]\nGDS=,A,\nIPS9=,A,\n");
    // Before the start-up values exist every key is read from the file.
    EXPECT_EQ(ParameterSetValue(QStringLiteral("GDS")), ",A,");
    // This has to run between the two writes. It keeps GDS as ,A, while the file still says so,
    // and the later ,B, then separates the kept key from one read at each use.
    ReadStartupParameterSet();
    WriteFile(PrinterTypeListFileName, "[ParameterSet]\nGDS=,B,\nIPS9=,B,\n");
    EXPECT_EQ(ParameterSetValue(QStringLiteral("GDS")), ",A,");   // read at start
    EXPECT_EQ(ParameterSetValue(QStringLiteral("IPS9")), ",B,");  // read at the moment of use
}

TEST_F(LanguageChoiceTest, AnsiCodePageFollowsTheSystemLocaleNotTheLanguage)
{
    const QByteArray saved[3] = {qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG")};
    // With LC_ALL and LC_CTYPE cleared, LANG alone decides in the loop below; either of them would
    // take precedence over it.
    qunsetenv("LC_ALL");
    qunsetenv("LC_CTYPE");
    const std::pair<const char*, int> locales[] = {
        {"zh_CN.UTF-8", 936},
        {"zh_TW.UTF-8", 950},
        {"ja_JP.UTF-8", 932},
        {"ru_RU.UTF-8", 1251},
        {"en_US.UTF-8", 1252},
    };
    for (const auto& [locale, codePage] : locales) {
        qputenv("LANG", locale);
        // The interface language (from -EN, -CN, ...) has no say.
        for (const char* section : {"2052", "1028", "1041", "1049", "1033", ""}) {
            SetLanguageSection(QString::fromLatin1(section));
            EXPECT_EQ(AnsiCodePage(), codePage) << locale << " " << section;
        }
    }
    // LANG still holds en_US from the last turn of the loop. 1250 can therefore come from the
    // override alone, and an override that is not a number gives way to the locale's 1252.
    qputenv("TAGSMITH_ANSI_CODEPAGE", "1250");
    EXPECT_EQ(AnsiCodePage(), 1250);
    qputenv("TAGSMITH_ANSI_CODEPAGE", "junk");
    EXPECT_EQ(AnsiCodePage(), 1252);
    qunsetenv("TAGSMITH_ANSI_CODEPAGE");
    const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (int i = 0; i < 3; ++i) {
        // LANG is still set here, so a variable that was unset before the test has to be removed
        // again and not just skipped.
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

}  // namespace
