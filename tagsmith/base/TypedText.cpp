#include "TypedText.h"

#include "CodePageText.h"
#include "IniTexts.h"
#include "UiServices.h"
#include "mdlGlobal.h"

namespace {

// The characters that end or escape the field a typed line stands in.
QString FieldCharacters(int protocol)
{
    switch (protocol) {
        case ProtocolTspl:
            return QStringLiteral("\"");
        case ProtocolEpl:
            return QStringLiteral("\"\\");
        case ProtocolZpl:
            return QStringLiteral("^~");
        default:
            return {};  // CPCL and ESC get the text as it is
    }
}

// Whether the code point at index goes through codePage and back unchanged; length is its
// UTF-16 length.
bool Carried(const QString& text, qsizetype index, qsizetype length, int codePage)
{
    const QString piece = text.mid(index, length);
    return CodePageToText(TextToCodePage(piece, codePage), codePage) == piece;
}

int FirstUncarried(const QString& text, int codePage)
{
    if (CodePageToText(TextToCodePage(text, codePage), codePage) == text) return -1;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (!Carried(text, i, length, codePage)) return int(i);
        i += length;
    }
    return -1;
}

// "x" (U+0078), or the code alone for a control character.
QString Described(const QString& text, int index)
{
    const char32_t code = text.at(index).isHighSurrogate() && index + 1 < text.size()
                              ? QChar::surrogateToUcs4(text.at(index), text.at(index + 1))
                              : char32_t(text.at(index).unicode());
    const QString number = QStringLiteral("U+%1").arg(uint(code), 4, 16, QChar(u'0')).toUpper();
    if (code < 0x20 || code == 0x7F) return number;
    return QStringLiteral("\"") + QString::fromUcs4(&code, 1) + QStringLiteral("\" (") + number + u')';
}

}  // namespace

int FirstUnprintableCharacter(int protocol, const QString& text, int codePage)
{
    const QString field = FieldCharacters(protocol);
    int fieldIndex = -1;
    for (qsizetype i = 0; i < text.size() && fieldIndex < 0; ++i)
        if (field.contains(text.at(i))) fieldIndex = int(i);
    const int uncarried = FirstUncarried(fieldIndex < 0 ? text : text.left(fieldIndex), codePage);
    return uncarried >= 0 ? uncarried : fieldIndex;
}

QString UnprintableTextError(int protocol, const QString& text, int codePage)
{
    const int index = FirstUnprintableCharacter(protocol, text, codePage);
    if (index < 0) return {};
    // LangTextWith keeps the character even where the language file lacks the text: a refusal
    // never reads as empty, which would mean "fine".
    if (FieldCharacters(protocol).contains(text.at(index)))
        return LangTextWith(QStringLiteral("_Err_TextCommandChar"), Described(text, index));
    return LangTextWith(QStringLiteral("_Err_TextCodePage"), Described(text, index))
        .replace(QLatin1String("%2"), QString::number(codePage));
}

bool RefuseUnprintableText(int protocol, const QString& text, int codePage)
{
    const QString fault = UnprintableTextError(protocol, text, codePage);
    if (fault.isEmpty()) return false;
    ShowError(fault);
    return true;
}
