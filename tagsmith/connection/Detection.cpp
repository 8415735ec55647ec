#include "Detection.h"

#include <QStringList>
#include <algorithm>
#include <array>

#include "AnswerTiming.h"
#include "PrinterCMD.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

namespace {

// Detection and the gate record their own codes here instead of in LastResult.
int32_t detectionResult = 0;
// The failed open of the latest version gate, until a caller forgets it.
int32_t versionGateOpenFailure = 0;

constexpr uint8_t kLanguageProbe[] = {0x1B, 0x1B, 0x08};
constexpr char kVersionRequest[] = "ZZZGETVERSION\r\n";
constexpr int kExchangePauseMs = 100;
// The version reply holds one byte per component; the gate compares major, minor, revision.
constexpr int kVersionBytes = 3;
// Room for the bytes of a reply beyond those asked for.
constexpr int32_t kReplyOverflow = 64;

// Single-language types: the protocol table's lists, asked in this order (a type listed under
// both CPCL and TSPL is CPCL).
struct ProtocolListEntry {
    const char* key;
    int32_t protocol;
};
constexpr std::array<ProtocolListEntry, 4> kProtocolTableOrder = {{
    {"CPCL", ProtocolCpcl},
    {"TSPL", ProtocolTspl},
    {"ESC", ProtocolEsc},
    {"ZPL", ProtocolZpl},
}};

struct LanguageWord {
    const char* word;
    int32_t protocol;
};
constexpr std::array<LanguageWord, 3> kLanguageWords = {{
    {"TSC", ProtocolTspl},
    {"ZPL", ProtocolZpl},
    {"EPL", ProtocolEpl},
}};

DetectedProtocol ProbeLanguage()
{
    PrinterBinding& binding = TsplBinding();
    DetectedProtocol detected{ProtocolEsc, ProtocolSource::NoAnswer, {}};
    detectionResult = binding.Write(kLanguageProbe, static_cast<int32_t>(sizeof kLanguageProbe));
    if (detectionResult != 0) return detected;
    // Read whole: an answer of more than the one code byte is no code, whatever its first byte.
    detectionResult = ReadWholeReply(kExchangePauseMs, 1, 0, detected.reply);
    if (detectionResult != 0 || detected.reply.isEmpty()) return detected;
    const std::optional<int32_t> code = ProtocolFromProbeReply(
        detectionResult, reinterpret_cast<const uint8_t*>(detected.reply.constData()), int32_t(detected.reply.size()));
    detected.source = code ? ProtocolSource::Answered : ProtocolSource::Unrecognised;
    if (code) detected.protocol = *code;
    return detected;
}

DetectedProtocol AskLanguageKey()
{
    DetectedProtocol detected{ProtocolZpl, ProtocolSource::NoAnswer, {}};
    const QString reply = KeyGetVal(QString::fromLatin1(Key_ppl));
    detectionResult = LastResult;
    detected.reply = reply.toUtf8();
    // A read that ended well with an empty text had only the reply's end byte: an answer, but none
    // that names a language.
    if (detectionResult != 0) return detected;
    const std::optional<int32_t> language = ProtocolFromLanguageKey(reply);
    detected.source = language ? ProtocolSource::Answered : ProtocolSource::Unrecognised;
    if (language) detected.protocol = *language;
    return detected;
}

}  // namespace

int32_t DetectionResult() { return detectionResult; }

int32_t VersionGateOpenFailure() { return versionGateOpenFailure; }

void ForgetVersionGateOpenFailure() { versionGateOpenFailure = 0; }

std::optional<int32_t> ProtocolFromProbeReply(int32_t readResult, const uint8_t* data, int32_t received)
{
    if (readResult != 0 || received != 1 || !data) return std::nullopt;
    switch (data[0]) {
        case ProtocolEsc:
        case ProtocolTspl:
        case ProtocolCpcl:
        case ProtocolZpl:
        case ProtocolEpl:
            return data[0];
        default:
            return std::nullopt;
    }
}

std::optional<int32_t> ProtocolFromLanguageKey(const QString& reply)
{
    const QString word = reply.toUpper();
    for (const LanguageWord& entry : kLanguageWords)
        if (word == QLatin1String(entry.word)) return entry.protocol;
    return std::nullopt;
}

std::optional<int32_t> TableProtocolOfType(const QString& type)
{
    if (TypeListedEnclosed(type, ParameterSetValue(QStringLiteral("HaveTwoProtocol")))) return std::nullopt;
    for (const ProtocolListEntry& entry : kProtocolTableOrder) {
        const QString list = ReadIniValue(ProtocolTypeFileName, QStringLiteral("Protocol"), QLatin1String(entry.key));
        if (TypeListedEnclosed(type, list)) return entry.protocol;
    }
    return ProtocolTspl;
}

DetectedProtocol DetectProtocolAnswer()
{
    const QString type = CurPrinterType;
    if (const std::optional<int32_t> table = TableProtocolOfType(type)) return {*table, ProtocolSource::NotAsked, {}};
    // Key-protocol printers name their language; the others answer the probe with a code.
    if (TypeListedEnclosed(type, ParameterSetValue(QStringLiteral("GDS")))) return AskLanguageKey();
    return ProbeLanguage();
}

int32_t DetectProtocol() { return DetectProtocolAnswer().protocol; }

// The gate's rule: the printer's version is the three bytes major, minor, revision; the
// required text is split at "." into decimal parts. The printer passes when its
// (major, minor, revision) is at least the required one, compared numerically component by
// component in that order, the first difference deciding ("1.03.0" asks for 1.3.0, so a
// printer at 1.3.0 or 1.10.0 or 2.0.0 passes and one at 1.2.9 does not). Fewer than three
// reply bytes is no answer: the Seagull dialog, which every firmware understands, is the safe
// choice then.
bool VersionAtLeast(const uint8_t* version, int32_t received, const QString& required)
{
    if (!version || received < kVersionBytes) return false;
    const QStringList parts = required.split(QLatin1Char('.'));
    for (int position = 0; position < kVersionBytes; ++position) {
        long long wanted = 0;
        if (position < parts.size()) {
            bool ok = false;
            wanted = parts[position].trimmed().toLongLong(&ok, 10);
            if (!ok) wanted = 0;
        }
        const long long have = version[position];
        if (have != wanted) return have > wanted;
    }
    return true;
}

int VersionReplyLength()
{
    return TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("VersionLength4"))) ? 4 : kVersionBytes;
}

bool VersionReplyFits(const QByteArray& reply, int replyLength)
{
    return reply.size() == kVersionBytes || (replyLength == 4 && reply.size() == 4);
}

int32_t ReadWholeReply(int pauseMs, int32_t wanted, int trailingWaitMs, QByteArray& reply)
{
    PrinterBinding& binding = TsplBinding();
    wanted = std::max<int32_t>(wanted, 0);
    reply = QByteArray(wanted + kReplyOverflow, '\0');
    int32_t received = 0;
    int32_t result = 0;
    if (binding.AnswerDriven()) {
        // The wait for the answer is the port's answer deadline, and tells the timing what it found.
        result = binding.ReadAfter(pauseMs, reply.data(), wanted, &received);
        if (result == 0 && received == wanted) {
            int32_t more = 0;
            if (binding.ReadWithin(reply.data() + received, kReplyOverflow, trailingWaitMs, &more) == 0) received += more;
        }
    } else {
        // After the whole pause one read takes everything that came, the overlong part too.
        result = binding.ReadAfter(pauseMs, reply.data(), wanted + kReplyOverflow, &received);
    }
    reply.truncate(std::clamp<int32_t>(received, 0, wanted + kReplyOverflow));
    return result;
}

int32_t RequestVersion(QByteArray& reply, int trailingWaitMs)
{
    reply.clear();
    const int32_t written = TsplBinding().Write(kVersionRequest, static_cast<int32_t>(sizeof kVersionRequest - 1));
    if (written != 0) return written;
    const int32_t read = ReadWholeReply(kExchangePauseMs, VersionReplyLength(), trailingWaitMs, reply);
    if (read != 0) reply.clear();
    return read;
}

VersionGateAnswer AskVersionGate(const QString& required)
{
    PrinterBinding& binding = TsplBinding();
    const int32_t opened = binding.Open(CurPortString);
    versionGateOpenFailure = 0;
    if (opened != 0 && opened != kPortAlreadyOpen) {
        versionGateOpenFailure = opened;
        ShowOpenErrorCodeFirst(opened);
        return VersionGateAnswer::Unknown;
    }
    QByteArray reply;
    // The port is closed right after, so nothing of an overlong reply can reach a later read:
    // the rest is only looked for among the bytes already there.
    detectionResult = RequestVersion(reply, 0);
    binding.Close();
    // Only a read that answered 0 with a reply the type gives is a version.
    if (detectionResult != 0 || !VersionReplyFits(reply, VersionReplyLength())) return VersionGateAnswer::Unknown;
    return VersionAtLeast(reinterpret_cast<const uint8_t*>(reply.constData()), int32_t(reply.size()), required)
               ? VersionGateAnswer::AtLeast
               : VersionGateAnswer::Older;
}

bool VersionGate(const QString& required) { return AskVersionGate(required) == VersionGateAnswer::AtLeast; }

QString SilenceWords(const QString& portString)
{
    const int waited = LastSilentWaitMs(portString);
    return NoAnswerWords(waited > 0 ? waited : AnswerWaitMs(portString, 0));
}

bool PortIsWriteOnly(const QString& portString)
{
    const QString port = portString.trimmed();
    if (port.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive)) return true;
    // The port library reads a device path without a baud rate as a parallel device.
    return port.startsWith(u'/') && !port.contains(QLatin1String(",BAUDRATE_"), Qt::CaseInsensitive);
}

ConnectionTest TestConnection(PrinterBinding& binding, const QString& portString, const QString& type)
{
    ConnectionTest test;
    test.code = binding.Open(portString);
    if (test.code != 0 && test.code != kPortAlreadyOpen) return test;
    test.code = 0;
    if (PortIsWriteOnly(portString)) {
        binding.Close();
        test.answer = ConnectionAnswer::WriteOnly;
        return test;
    }
    QByteArray request;
    if (TypeListedTrailing(type, ParameterSetValue(QStringLiteral("GDS"))))
        request = KeyRequestGetVal(QString::fromLatin1(Key_version));
    else if (TableProtocolOfType(type) == ProtocolEsc)
        request = QByteArray(ConnectionTestEscRequest, qsizetype(sizeof ConnectionTestEscRequest - 1));
    else
        request = QByteArray(kVersionRequest, qsizetype(sizeof kVersionRequest - 1));
    test.code = binding.Write(request.constData(), static_cast<int32_t>(request.size()));
    int32_t received = 0;
    test.asked = test.code == 0;
    if (test.asked) {
        // The first byte is answer enough: the wait ends there, the rest goes with the close.
        uint8_t first = 0;
        test.code = binding.ReadAfter(ConnectionTestPauseMs, &first, 1, &received);
    }
    binding.Close();
    test.answer = test.code == 0 && received > 0 ? ConnectionAnswer::Answered : ConnectionAnswer::Silent;
    return test;
}

ConnectionTest TestCurrentConnection() { return TestConnection(TsplBinding(), CurPortString, CurPrinterType); }

QString ConnectionTestText(const ConnectionTest& test, const QString& portString)
{
    switch (test.answer) {
        case ConnectionAnswer::Answered:
            return LangText(QStringLiteral("_ConnectOK"));
        case ConnectionAnswer::WriteOnly:
            return LangTextWith(QStringLiteral("_ConnectWriteOnly"), portString);
        case ConnectionAnswer::Silent:
        case ConnectionAnswer::OpenFailed:
            break;
    }
    // A read that failed has its own words; a silent one says how long the printer was given.
    QString text = LangTextWith(QStringLiteral("_ConnectNoAnswer"), portString) + QStringLiteral(" \u2013 ");
    if (!test.asked) return text + LangText(QStringLiteral("_Err_WriteData"));
    return text + (test.code != 0 ? ReadFailureText(portString) : SilenceWords(portString));
}
