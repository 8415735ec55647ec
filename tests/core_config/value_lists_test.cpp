/*
 * Exercises the lists a settings form offers and the lookups that turn a stored value into a
 * selected entry or back into text. The list tests fill a plain ChoiceBox, run one selection or
 * lookup and read back its items and itemIndex, where -1 means an empty box. A value that matches
 * nothing usually falls back to a default: the first entry, "0", or the lowest speed. The speed
 * and width tests also need a printer type file in the fixture's folder, part of which is read
 * once at start and part at each use.
 */
#include "ValueLists.h"
#include "config_fixture.h"
#include "TypeFunctions.h"

namespace {

// The sizes are pinned, so adding or removing an entry means changing the number here too.
TEST(CodePageLists, SizesAndBracketValues)
{
    EXPECT_EQ(CodePageListK1.size(), 47);
    EXPECT_EQ(CodePageListK2.size(), 21);
    EXPECT_EQ(CodePageListK3.size(), 29);
    // Every entry of the three lists carries a bracket value that the select routine finds.
    for (const QStringList* list : {&CodePageListK1, &CodePageListK2, &CodePageListK3}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            QString value;
            ASSERT_TRUE(BracketValue(list->at(i), value)) << list->at(i).toStdString();
            EXPECT_FALSE(value.isEmpty());
            // BracketValue must hand out lower case, because selection compares the stored value
            // exactly and expects it in that form.
            EXPECT_EQ(value, value.toLower());
        }
    }
}

TEST(CodePageLists, SelectByBracketValue)
{
    struct Case {
        // The fill routine that belongs to the list under test; a plain function pointer lets one
        // loop cover all three lists.
        void (*fill)(ChoiceBox&);
        const char* value;
        const char* selected;
    };
    const Case cases[] = {
        {FillK1, "437", "United States(437)"},
        {FillK1, "usa", "USA(USA)"},
        {FillK1, "8859-15", "Latin9(8859-15)"},
        {FillK1, "1253", "Greek(1253)"},
        {FillK1, "USA", "USA(USA)"},  // no match (case matters): first entry
        {FillK1, "999", "USA(USA)"},
        {FillK2, "932", "Shift-JIS(932)"},
        {FillK3, "852", "Latin 2 (Cyrillic II/Slavic)(852)"},  // the last brackets hold the value
        {FillK3, "cyrillic ii/slavic)(852", "USA(USA)"},
        {FillK3, "1250", "Latin 2(1250)"},
    };
    for (const Case& c : cases) {
        ChoiceBox box;
        c.fill(box);
        // Filling selects the first entry, the same state a value without a match ends in.
        EXPECT_EQ(box.itemIndex, 0);
        SelectByBracketValue(box, QString::fromLatin1(c.value));
        EXPECT_EQ(box.SelectedText(), QString::fromLatin1(c.selected)) << c.value;
    }
    // With no entries there is no first one to fall back to, so the index stays -1 rather than
    // becoming 0.
    ChoiceBox empty;
    SelectByBracketValue(empty, QStringLiteral("437"));
    EXPECT_EQ(empty.itemIndex, -1);
}

TEST(CodePageLists, TableNLookups)
{
    // ABICOMP and CP790 share number 67. A name that is unknown, empty or in the wrong case
    // answers "0", which is also the number of Default.
    const std::pair<const char*, const char*> byName[] = {
        {"ABICOMP", "67"},
        {"CP790", "67"},
        {"Default", "0"},
        {"PC437(USA:Standard Europe)", "0"},
        {"TIS18(Thai)", "26"},
        {"WPC1258", "52"},
        {"PC856", "66"},
        {"abicomp", "0"},
        {"", "0"},
    };
    for (const auto& [name, number] : byName) EXPECT_EQ(CodePageByName(QString::fromLatin1(name)), number) << name;
    // Of the two names with number 67, the lookup answers CP790, so going from ABICOMP to its
    // number and back changes the name. Numbers are compared as text: "067" is not "67", and a
    // miss answers the text "0", not a name.
    const std::pair<const char*, const char*> byNumber[] = {
        {"67", "CP790"},
        {"0", "Default"},
        {"26", "TIS18(Thai)"},
        {"34", "PC855(Cyrillic)"},
        {"35", "0"},
        {"067", "0"},
        {"", "0"},
    };
    for (const auto& [number, name] : byNumber)
        EXPECT_EQ(CodePageByNumber(QString::fromLatin1(number)), name) << number;
    // Every row's number leads back to a row with that number.
    for (const CodePageRow& row : CodePageTableN)
        EXPECT_EQ(CodePageByName(CodePageByNumber(QString::fromLatin1(row.number))), row.number) << row.name;
}

TEST(CodePageLists, EscListsBySelector)
{
    struct Case {
        const char* selector;
        int size;
        const char* first;
        const char* last;
        // A name that the other selectors' lists may hold but this one must not, which tells apart
        // lists of equal length such as the first two.
        const char* absent;
    };
    const Case cases[] = {
        {"", 46, "Default", "ABICOMP", "CP790"},
        {"ZEMO_RVD", 46, "Default", "CP790", "ABICOMP"},
        {"PX-T", 36, "CP437", "TIS18", "Default"},
        {"PX-A_R900", 45, "Default", "PC856", "ABICOMP"},
    };
    for (const Case& c : cases) {
        ChoiceBox box;
        // The old entry must be gone after filling; if it were kept, the count would be one too
        // high and the first item wrong.
        box.items = {QStringLiteral("stale")};
        FillEscCodePages(box, QString::fromLatin1(c.selector));
        // Stops here on a wrong count, since front and back below need a list that is not empty.
        ASSERT_EQ(box.Count(), c.size) << c.selector;
        EXPECT_EQ(box.items.front(), c.first);
        EXPECT_EQ(box.items.back(), c.last);
        EXPECT_FALSE(box.items.contains(QString::fromLatin1(c.absent)));
        EXPECT_EQ(box.itemIndex, 0);
    }
    const QStringList all = EscCodePageList(QString());
    // The full list has 46 entries, so this is index 44, directly before ABICOMP.
    EXPECT_EQ(all.at(all.size() - 2), "PC856");
    EXPECT_EQ(EscCodePageList(QStringLiteral("PX-T")).at(35), "TIS18");

    ChoiceBox box;
    box.items = {QStringLiteral("stale")};
    // Starts from a valid selection so that the reset to -1 for an unknown selector can be seen.
    box.itemIndex = 0;
    FillEscCodePages(box, QStringLiteral("px-t"));  // selectors are compared exactly
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(box.itemIndex, -1);
}

// KeywordChoice works in two directions. A keyword that is not empty selects its position in the
// box and empties the output; an empty keyword turns the index into the keyword of the numbered
// list and leaves the box alone.
TEST(KeywordLists, KeywordChoice)
{
    ChoiceBox box;
    box.items = {QStringLiteral("Off"), QStringLiteral("Tear"), QStringLiteral("Peel"), QStringLiteral("Cutter")};
    QByteArray out("stale");

    // "peel" is at position 2 of keyword list 2. The position comes from that list and not from
    // the box's texts, which here are capitalised.
    KeywordChoice(box, QStringLiteral("peel"), 0, out, 2);
    EXPECT_EQ(box.itemIndex, 2);
    EXPECT_TRUE(out.isEmpty());

    KeywordChoice(box, QStringLiteral("PEEL"), 0, out, 2);  // exact comparison
    EXPECT_EQ(box.itemIndex, 0);

    // Differs from the index 3 passed next, so a call that wrongly moved the selection would show.
    box.itemIndex = 1;
    KeywordChoice(box, QString(), 3, out, 2);
    EXPECT_EQ(out, "cutter");
    EXPECT_EQ(box.itemIndex, 1);  // the box is not touched

    // Each row is list, index, keyword. List 2 ends at index 3, so index 4 gives an empty text, as
    // do a negative index and the list numbers 8 and -1.
    const std::tuple<int, int, const char*> byIndex[] = {
        {0, 1, "off"},
        {1, 1, "black mark"},
        {4, 1, "calibation"},
        {5, 2, "alternate-2"},
        {7, 0, "wpa"},
        {6, 2, "cutter"},
        {2, 4, ""},
        {0, -1, ""},
        {8, 0, ""},
        {-1, 0, ""},
    };
    for (const auto& [list, index, keyword] : byIndex) {
        out = "stale";
        KeywordChoice(box, QString(), index, out, list);
        EXPECT_EQ(out, keyword) << list << "/" << index;
    }

    // A keyword whose position is beyond the box's entries selects the first entry.
    ChoiceBox shortBox;
    shortBox.items = {QStringLiteral("A")};
    KeywordChoice(shortBox, QStringLiteral("cutter"), 0, out, 2);
    EXPECT_EQ(shortBox.itemIndex, 0);
}

// Two entries differ only in case: the exact search takes "label" at 2, while the other stops at
// the first match, "Label" at 1. Without a match both select entry 0.
TEST(Selection, ExactlyAndIgnoringCase)
{
    ChoiceBox box;
    box.items = {QStringLiteral("auto"), QStringLiteral("Label"), QStringLiteral("label")};
    SelectExactly(box, QStringLiteral("label"));
    EXPECT_EQ(box.itemIndex, 2);
    SelectExactly(box, QStringLiteral("LABEL"));
    EXPECT_EQ(box.itemIndex, 0);
    SelectIgnoringCase(box, QStringLiteral("LABEL"));
    EXPECT_EQ(box.itemIndex, 1);
    SelectIgnoringCase(box, QStringLiteral("none"));
    EXPECT_EQ(box.itemIndex, 0);
}

// The number given is the last entry, not the count: 3 gives the four entries 0 to 3, and -1 gives
// an empty box.
TEST(Selection, FillNumbers)
{
    ChoiceBox box;
    FillNumbers(box, 3);
    EXPECT_EQ(box.items, QStringList({"0", "1", "2", "3"}));
    EXPECT_EQ(box.itemIndex, 0);
    FillNumbers(box, 0);
    EXPECT_EQ(box.items, QStringList({"0"}));
    FillNumbers(box, -1);
    EXPECT_TRUE(box.items.isEmpty());
    EXPECT_EQ(box.itemIndex, -1);
}

class SpeedAndWidthTest : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // X6 stands under both IPS6 and IPS8, and W56 under both widths 56 and 80; the tests
        // expect the smaller value each time.
        WriteFile(PrinterTypeListFileName,
                  "[ParameterSet]\nIPS4=,T4,\nIPS6=,T6,X6,\nIPS8=,X6,\nIPS9=,T9,\nIPS10=,T10,\n"
                  "PaperWidth56=,W56,\nPaperWidth80=,W80,W56,\nPaperWidth108=,W108,\n");
        // Must follow the writing of the file, because the start-up speeds are taken from it here
        // and kept.
        ReadStartupParameterSet();
    }
};

TEST_F(SpeedAndWidthTest, FillSpeeds)
{
    const std::pair<const char*, int> cases[] = {
        {"None", 3},
        {"T4", 4},
        {"T6", 6},
        {"X6", 6},
        {"T9", 9},
        {"T10", 10},
        {"", 3},
    };
    for (const auto& [type, top] : cases) {
        ChoiceBox box;
        FillSpeeds(box, QString::fromLatin1(type));
        // Speeds begin at 2, so a top speed of 10 gives nine entries, 2 to 10.
        ASSERT_EQ(box.Count(), top - 1) << type;
        EXPECT_EQ(box.items.front(), "2");
        EXPECT_EQ(box.items.back(), QString::number(top));
        EXPECT_EQ(box.itemIndex, 0);
    }
    // A type that merely ends a listed name ("10" in ",T10,") is not listed: the lowest top speed.
    EXPECT_EQ(TopSpeed(QStringLiteral("10")), 3);

    // IPS9 and IPS10 are read at the moment of use; IPS3 to IPS8 were read at start.
    WriteFile(PrinterTypeListFileName, "[ParameterSet]\nIPS4=,New,\nIPS9=,New,T4,\n");
    // The new file lists T4 only under IPS9, yet 4 is answered from the values kept since start.
    // New gets 9, as its IPS4 entry came too late to be read.
    EXPECT_EQ(TopSpeed(QStringLiteral("T4")), 4);
    EXPECT_EQ(TopSpeed(QStringLiteral("New")), 9);
}

TEST_F(SpeedAndWidthTest, PaperWidth)
{
    const std::pair<const char*, const char*> cases[] = {
        {"W56", "56"},
        {"W80", "80"},
        {"W108", "108"},
        {"Other", "48"},
        {"", "48"},
        {"108", "48"},  // only the end of the listed name W108
    };
    for (const auto& [type, width] : cases) {
        // PaperWidth takes no argument and reads this global, so it has to be set before each
        // call.
        CurPrinterType = QString::fromLatin1(type);
        EXPECT_EQ(PaperWidth(), width) << type;
    }
    // Read at the moment of use.
    WriteFile(PrinterTypeListFileName, "[ParameterSet]\nPaperWidth80=,Other,\n");
    // The same type answered 48 above; now it gets 80 without another start-up read.
    CurPrinterType = QStringLiteral("Other");
    EXPECT_EQ(PaperWidth(), "80");
}

}  // namespace
