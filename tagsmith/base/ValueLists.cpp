/*
 * Holds fixed code-page and keyword lists and turns setting values into choice-box selections.
 * Filling goes through one helper that clears the box, stores the entries and selects the first;
 * the Select routines share another that takes the first match or falls back to the first entry. A
 * box therefore has to be filled before a value is selected in it. Print speeds and paper width
 * are worked out from parameter lists, for a type passed in or for the global CurPrinterType.
 */
#include "ValueLists.h"

#include <array>

#include "IniTexts.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

// The bracketed text is the value, the words before it only a label: Greek(737) and Greek(1253)
// differ in nothing but the brackets. The first entry is also the fallback when a selection finds
// no match.
const QStringList CodePageListK1 = {
    QStringLiteral("USA(USA)"),
    QStringLiteral("British(BRI)"),
    QStringLiteral("German(GER)"),
    QStringLiteral("French(FRE)"),
    QStringLiteral("Danish(DAN)"),
    QStringLiteral("Italian(ITA)"),
    QStringLiteral("Spanish(SPA)"),
    QStringLiteral("Swedish(SWE)"),
    QStringLiteral("Swiss(SWI)"),
    QStringLiteral("United States(437)"),
    QStringLiteral("Greek(737)"),
    QStringLiteral("Multilingual(850)"),
    QStringLiteral("Greek1(851)"),
    QStringLiteral("Slavic(852)"),
    QStringLiteral("Cyrillic(855)"),
    QStringLiteral("Turkish(857)"),
    QStringLiteral("Portuguese(860)"),
    QStringLiteral("Icelandic(861)"),
    QStringLiteral("Hebrew(862)"),
    QStringLiteral("Canadian/French(863)"),
    QStringLiteral("Arabic(864)"),
    QStringLiteral("Nordic(865)"),
    QStringLiteral("Russian(866)"),
    QStringLiteral("Greek2(869)"),
    QStringLiteral("Central Europe(1250)"),
    QStringLiteral("Cyrillic(1251)"),
    QStringLiteral("LatinI(1252)"),
    QStringLiteral("Greek(1253)"),
    QStringLiteral("Turkish(1254)"),
    QStringLiteral("Hebrew(1255)"),
    QStringLiteral("Arabic(1256)"),
    QStringLiteral("Baltic(1257)"),
    QStringLiteral("Vietnam(1258)"),
    QStringLiteral("Latin1(8859-1)"),
    QStringLiteral("Latin2(8859-2)"),
    QStringLiteral("Latin3(8859-3)"),
    QStringLiteral("Baltic(8859-4)"),
    QStringLiteral("Cyrillic(8859-5)"),
    QStringLiteral("Arabic(8859-6)"),
    QStringLiteral("Greek(8859-7)"),
    QStringLiteral("Hebrew(8859-8)"),
    QStringLiteral("Turkish(8859-9)"),
    QStringLiteral("Latin6(8859-10)"),
    QStringLiteral("Latin9(8859-15)"),
    QStringLiteral("Simplified Chinese GBK(936)"),
    QStringLiteral("Traditional Chinese Big5(950)"),
    QStringLiteral("Japanese Shift-JIS(932)"),
};

// The same value can carry another label than in K1, such as Denmark/Norway(DAN) for Danish(DAN),
// so a selection carried between the lists has to go by bracket value.
const QStringList CodePageListK2 = {
    QStringLiteral("USA(USA)"),
    QStringLiteral("U.K.(BRI)"),
    QStringLiteral("German(GER)"),
    QStringLiteral("French(FRE)"),
    QStringLiteral("Denmark/Norway(DAN)"),
    QStringLiteral("Italy(ITA)"),
    QStringLiteral("Spain(SPA)"),
    QStringLiteral("Sweden/Finland(SWE)"),
    QStringLiteral("Swiss(SWI)"),
    QStringLiteral("Latin(850)"),
    QStringLiteral("Arabic(864)"),
    QStringLiteral("Central and Eastern European Latin(1250)"),
    QStringLiteral("Cyrillic(1251)"),
    QStringLiteral("Latin(1252)"),
    QStringLiteral("Modern Greek(1253)"),
    QStringLiteral("Turkish(1254)"),
    QStringLiteral("Hebrew(1255)"),
    QStringLiteral("Arabic(1256)"),
    QStringLiteral("Vietnam(1258)"),
    QStringLiteral("Simplified Chinese GBK(936)"),
    QStringLiteral("Shift-JIS(932)"),
};

const QStringList CodePageListK3 = {
    QStringLiteral("USA(USA)"),
    QStringLiteral("British(BRI)"),
    QStringLiteral("German(GER)"),
    QStringLiteral("French(FRE)"),
    QStringLiteral("Danish(DAN)"),
    QStringLiteral("Italian(ITA)"),
    QStringLiteral("Spanish(SPA)"),
    QStringLiteral("Swedish(SWE)"),
    QStringLiteral("Swiss(SWI)"),
    QStringLiteral("English - US(437)"),
    QStringLiteral("Greek(737)"),
    QStringLiteral("Latin 1(850)"),
    QStringLiteral("Greek 1(851)"),
    QStringLiteral("Latin 2 (Cyrillic II/Slavic)(852)"),
    QStringLiteral("Cyrillic(855)"),
    QStringLiteral("Turkish(857)"),
    QStringLiteral("Portuguese(860)"),
    QStringLiteral("Icelandic(861)"),
    QStringLiteral("Hebrew(862)"),
    QStringLiteral("French/Canadian(863)"),
    QStringLiteral("Nordic(865)"),
    QStringLiteral("Cyrillic CIS 1(866)"),
    QStringLiteral("Greek 2(869)"),
    QStringLiteral("Latin 2(1250)"),
    QStringLiteral("Cyrillic(1251)"),
    QStringLiteral("Latin 1(1252)"),
    QStringLiteral("Greek(1253)"),
    QStringLiteral("Turkish(1254)"),
    QStringLiteral("Hebrew(1255)"),
};

// Row order matters, because both lookups stop at the first hit: number 0 gives Default and 67
// gives CP790, though each stands on two rows. EscCodePageList also cuts by row count, so adding a
// row means checking that cut.
const CodePageRow CodePageTableN[47] = {
    {"Default", "0"},
    {"PC437(USA:Standard Europe)", "0"},
    {"Katakana", "1"},
    {"PC850(Multilingual)", "2"},
    {"PC860(Portuguese)", "3"},
    {"PC863(Canadian-French)", "4"},
    {"PC865(Nordic)", "5"},
    {"PC857(Turkish)", "13"},
    {"PC737(Greek)", "14"},
    {"ISO8859-7(Greek)", "15"},
    {"WPC1252", "16"},
    {"PC866(Cyrillic #2)", "17"},
    {"PC852(Latin 2)", "18"},
    {"PC858(Euro)", "19"},
    {"KU42", "20"},
    {"TIS11(Thai)", "21"},
    {"TIS18(Thai)", "26"},
    {"PC720", "32"},
    {"WPC775", "33"},
    {"PC855(Cyrillic)", "34"},
    {"PC862(Hebrew)", "36"},
    {"PC864(Arabic)", "37"},
    {"ISO8859-2(Latin2)", "39"},
    {"ISO8859-15(Latin9)", "40"},
    {"WPC1250", "45"},
    {"WPC1251(Cyrillic)", "46"},
    {"WPC1253", "47"},
    {"WPC1254", "48"},
    {"WPC1255", "49"},
    {"WPC1256", "50"},
    {"WPC1257", "51"},
    {"WPC1258", "52"},
    {"MIK(Cyrillic/Bulgarian)", "54"},
    {"CP755(East Europe,Latvian 2)", "55"},
    {"Iran", "56"},
    {"Iran II", "57"},
    {"Latvian", "58"},
    {"ISO-8859-1(West Europe)", "59"},
    {"ISO-8859-3(Latin 3)", "60"},
    {"ISO-8859-4(Baltic)", "61"},
    {"ISO-8859-5(Cyrillic)", "62"},
    {"ISO-8859-6(Arabic)", "63"},
    {"ISO-8859-8(Hebrew)", "64"},
    {"ISO-8859-9(Turkish)", "65"},
    {"PC856", "66"},
    {"CP790", "67"},
    {"ABICOMP", "67"},
};

namespace {
void Fill(ChoiceBox& box, const QStringList& entries)
{
    box.Clear();
    box.items = entries;
    box.SelectFirst();
}

// Keeps table order and drops the row whose whole name equals left, case included.
QStringList NamesOfTableNWithout(const char* left)
{
    QStringList names;
    for (const CodePageRow& row : CodePageTableN) {
        if (qstrcmp(row.name, left) != 0) names.append(QString::fromLatin1(row.name));
    }
    return names;
}

const QStringList PxTCodePages = {
    QStringLiteral("CP437"),
    QStringLiteral("CP720"),
    QStringLiteral("CP737"),
    QStringLiteral("CP755"),
    QStringLiteral("CP775"),
    QStringLiteral("CP850"),
    QStringLiteral("CP852"),
    QStringLiteral("CP855"),
    QStringLiteral("CP856"),
    QStringLiteral("CP857"),
    QStringLiteral("CP858"),
    QStringLiteral("CP860"),
    QStringLiteral("CP862"),
    QStringLiteral("CP863"),
    QStringLiteral("CP864"),
    QStringLiteral("CP865"),
    QStringLiteral("CP866"),
    QStringLiteral("WPC1250"),
    QStringLiteral("WPC1251"),
    QStringLiteral("WPC1252"),
    QStringLiteral("WPC1253"),
    QStringLiteral("WPC1254"),
    QStringLiteral("WPC1255"),
    QStringLiteral("WPC1256"),
    QStringLiteral("WPC1257"),
    QStringLiteral("WPC1258"),
    QStringLiteral("ISO8859-1"),
    QStringLiteral("ISO8859-2"),
    QStringLiteral("ISO8859-3"),
    QStringLiteral("ISO8859-4"),
    QStringLiteral("ISO8859-5"),
    QStringLiteral("ISO8859-6"),
    QStringLiteral("ISO8859-8"),
    QStringLiteral("ISO8859-9"),
    QStringLiteral("ISO8859-15"),
    QStringLiteral("TIS18"),
};

// Both indexes carry meaning: callers name a list by its place, and a keyword's place stands for
// the box entry at the same place. Lists 2 and 6 are not interchangeable, as peel is at 2 in the
// former and at 1 in the latter.
const std::array<QStringList, 8> Keywords = {{
    {QStringLiteral("on"), QStringLiteral("off")},
    {QStringLiteral("gap"), QStringLiteral("black mark"), QStringLiteral("continuous")},
    {QStringLiteral("off"), QStringLiteral("tear"), QStringLiteral("peel"), QStringLiteral("cutter")},
    {QStringLiteral("fixed"), QStringLiteral("auto")},
    {QStringLiteral("feed"), QStringLiteral("calibation"), QStringLiteral("length"), QStringLiteral("none")},
    {QStringLiteral("standard"), QStringLiteral("alternate"), QStringLiteral("alternate-2")},
    {QStringLiteral("tear"), QStringLiteral("peel"), QStringLiteral("cutter")},
    {QStringLiteral("wpa"), QStringLiteral("wep1"), QStringLiteral("wep2")},
}};

// The early return keeps the first of several matches. A miss moves the selection to the first
// entry instead of keeping the old one, so the caller cannot tell it from a match there.
template <typename Matches>
void SelectFirstMatching(ChoiceBox& box, Matches matches)
{
    for (int i = 0; i < box.Count(); ++i) {
        if (matches(box.items[i])) {
            box.itemIndex = i;
            return;
        }
    }
    box.SelectFirst();
}
}  // namespace

void FillK1(ChoiceBox& box) { Fill(box, CodePageListK1); }
void FillK2(ChoiceBox& box) { Fill(box, CodePageListK2); }
void FillK3(ChoiceBox& box) { Fill(box, CodePageListK3); }

// CP790 and ABICOMP share number 67, so each list built from table N leaves out at least one of
// them. Selectors are compared exactly, case included.
QStringList EscCodePageList(const QString& selector)
{
    if (selector.isEmpty()) return NamesOfTableNWithout("CP790");
    if (selector == QLatin1String("ZEMO_RVD")) return NamesOfTableNWithout("ABICOMP");
    if (selector == QLatin1String("PX-T")) return PxTCodePages;
    // Without CP790 there are 46 names; keeping the first 45 cuts off ABICOMP, the last, so this
    // list ends with PC856.
    if (selector == QLatin1String("PX-A_R900")) return NamesOfTableNWithout("CP790").mid(0, 45);
    return {};
}

void FillEscCodePages(ChoiceBox& box, const QString& selector) { Fill(box, EscCodePageList(selector)); }

// The fallback "0" is also the number of the Default and PC437 rows, so a result of "0" does not
// show whether the name was found.
QString CodePageByName(const QString& name)
{
    for (const CodePageRow& row : CodePageTableN) {
        if (name == QLatin1String(row.name)) return QString::fromLatin1(row.number);
    }
    return QStringLiteral("0");
}

// Compares texts, not numbers, so "05" does not find row "5". No row is named "0", so that result
// does mark a miss.
QString CodePageByNumber(const QString& number)
{
    for (const CodePageRow& row : CodePageTableN) {
        if (number == QLatin1String(row.number)) return QString::fromLatin1(row.name);
    }
    return QStringLiteral("0");
}

QStringList KeywordList(int listNumber)
{
    if (listNumber < 0 || listNumber >= static_cast<int>(Keywords.size())) return {};
    return Keywords[static_cast<size_t>(listNumber)];
}

// Works in two directions: a keyword moves the selection, an empty one reads index into out. The
// box's own texts are not compared, so its entries must stand in the order of the keywords. In
// list 1, "black mark" selects entry 1, and index 2 yields "continuous".
void KeywordChoice(ChoiceBox& box, const QString& keyword, int index, QByteArray& out, int listNumber)
{
    out.clear();
    const QStringList list = KeywordList(listNumber);
    if (!keyword.isEmpty()) {
        // The box may hold fewer entries than the keyword list, so a position that was found is
        // still tested against the box.
        qsizetype position = list.indexOf(keyword);
        if (position >= 0 && position < box.Count())
            box.itemIndex = static_cast<int>(position);
        else
            box.SelectFirst();
        return;
    }
    if (index >= 0 && index < list.size()) out = list[index].toLatin1();
}

bool BracketValue(const QString& entry, QString& value)
{
    value.clear();
    // The last pair: "Latin 2 (Cyrillic II/Slavic)(852)" stands for 852, which its printer
    // reports and takes; the text after the first "(" is no code page at all.
    const qsizetype open = entry.lastIndexOf(u'(');
    if (open < 0 || !entry.endsWith(u')')) return false;
    // In "Latin1(8859-1)" the bracket opens at 6 and the size is 14, so 14 - 6 - 2 = 6 characters
    // from 7 on give "8859-1". An empty pair gives an empty value and still true.
    value = entry.mid(open + 1, entry.size() - open - 2).toLower();
    return true;
}

// value must already be in lower case, since only the entry's side is lowered: "ger" finds
// German(GER), "GER" matches nothing.
void SelectByBracketValue(ChoiceBox& box, const QString& value)
{
    SelectFirstMatching(box, [&](const QString& entry) {
        QString bracket;
        return BracketValue(entry, bracket) && bracket == value;
    });
}

void SelectIgnoringCase(ChoiceBox& box, const QString& text)
{
    SelectFirstMatching(box, [&](const QString& entry) { return entry.compare(text, Qt::CaseInsensitive) == 0; });
}

void SelectExactly(ChoiceBox& box, const QString& text)
{
    SelectFirstMatching(box, [&](const QString& entry) { return entry == text; });
}

// Counting from 0 makes an entry's position equal to its number.
void FillNumbers(ChoiceBox& box, int n)
{
    QStringList entries;
    for (int i = 0; i <= n; ++i) entries.append(QString::number(i));
    Fill(box, entries);
}

// Goes upwards and stops at the first list naming the type, so one named in both IPS4 and IPS6
// gets 4. A type in none gets 3.
int TopSpeed(const QString& printerType)
{
    // IPS3 to IPS8 are read at start, IPS9 and IPS10 now (ParameterSetValue knows which).
    for (int speed = 3; speed <= 10; ++speed) {
        if (TypeListedTrailing(printerType, ParameterSetValue(QStringLiteral("IPS%1").arg(speed)))) return speed;
    }
    return 3;
}

// The top is at least 3, so the box gets 2 and 3 at the least. Speed 5, where offered, stands at
// index 3.
void FillSpeeds(ChoiceBox& box, const QString& printerType)
{
    QStringList entries;
    const int top = TopSpeed(printerType);
    for (int speed = 2; speed <= top; ++speed) entries.append(QString::number(speed));
    Fill(box, entries);
}

// The first list naming the current type wins, in the order 56, 80, 108.
QString PaperWidth()
{
    for (const char* width : {"56", "80", "108"}) {
        QString key = QStringLiteral("PaperWidth") + QLatin1String(width);
        if (TypeListedTrailing(CurPrinterType, ParameterSetValue(key))) return QString::fromLatin1(width);
    }
    return QStringLiteral("48");
}
