// Protocol detection and the firmware version gate, both through the TSPL binding.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "mdlGlobal.h"

class PrinterBinding;

// How detection came by a protocol.
enum class ProtocolSource {
    Answered,      // the printer answered as that language does
    NotAsked,      // a single-language type: the protocol table names it, no printer was asked
    NoAnswer,      // the question went unanswered (nothing came, the write or the read failed)
    Unrecognised,  // an answer that names no language
};
struct DetectedProtocol {
    // The protocol the windows work with: the answer, the table's language, or for a question
    // that got no language the fallback (ESC after the probe, ZPL after the key).
    int32_t protocol = ProtocolTspl;
    ProtocolSource source = ProtocolSource::NotAsked;
    // The printer's reply as it came (the key's text, the probe's bytes).
    QByteArray reply;
};
// The protocol of the current printer type and how it was learnt. Two-language types are asked:
// key-protocol types ("GDS") by key "ppl", the others by the language probe 1B 1B 08 through
// the TSPL binding. Single-language types come from the protocol table "ProtocolType.ini", in
// the order CPCL, TSPL, ESC, ZPL; unlisted types are TSPL. The caller has opened the port.
DetectedProtocol DetectProtocolAnswer();
// The language of a single-language type from the protocol table (unlisted: TSPL), without
// asking; none for a type that speaks two and must be asked.
std::optional<int32_t> TableProtocolOfType(const QString& type);
// DetectProtocolAnswer().protocol, for the windows, which store it in CurProtocol.
int32_t DetectProtocol();
// The probe's answer for a read result and the bytes it received: the code of a language (0
// ESC, 1 TSPL, 3 CPCL, 4 ZPL, 5 EPL) when the read answered 0 and just that one byte arrived,
// else none.
std::optional<int32_t> ProtocolFromProbeReply(int32_t readResult, const uint8_t* data, int32_t received);
// The key reply of "ppl": "tsc" 1, "zpl" 4, "epl" 5 (any case); anything else none.
std::optional<int32_t> ProtocolFromLanguageKey(const QString& reply);

// What the printer's firmware said about a required version ("1.0.0", "1.03.0"): at least it,
// older, or Unknown when nothing usable came back. Opens and closes the port through the TSPL
// binding itself; an open that fails shows code + ":" + the open text (VersionGateOpenFailure
// then holds the code) and is Unknown, as is a failed request, a failed read or a reply that
// does not fit the type (VersionReplyFits). Unknown is never a version: a caller may read with
// a layout it names as unconfirmed, but writes nothing whose layout depends on the answer.
enum class VersionGateAnswer { AtLeast,
                               Older,
                               Unknown };
VersionGateAnswer AskVersionGate(const QString& required);
// AskVersionGate for callers that only read: true only for AtLeast.
bool VersionGate(const QString& required);
// The code of the open that the latest VersionGate could not make (its message has been shown),
// 0 when it opened the port or no gate ran since ForgetVersionGateOpenFailure. A caller that
// chose a dialog through the gate asks this before opening it: the dialog would only meet the
// same port and report the same failure a second time.
int32_t VersionGateOpenFailure();
void ForgetVersionGateOpenFailure();
// The comparison of the gate: the 3 version bytes (major, minor, revision) against the dotted
// required parts, numerically and in that order; missing required parts count as 0, parts
// after the third are ignored, a part that is not a decimal number counts as 0.
bool VersionAtLeast(const uint8_t* version, int32_t received, const QString& required);

// The version reply: 3 bytes (major, minor, build), 4 for the types in "VersionLength4"
// (trailing-comma test), whose fourth byte is a beta number.
int VersionReplyLength();
// A reply the type can give: exactly 3 bytes, or 3 or 4 for a four-byte type (a release may
// leave the beta byte out). A longer reply is no version: cutting it to a version would show
// one the printer did not say, and its rest would be read as the answer to the next request.
bool VersionReplyFits(const QByteArray& reply, int replyLength);
// Writes "ZZZGETVERSION\r\n" through the TSPL binding on the open port and reads the whole
// reply into reply (ReadWholeReply after the 100 ms pause, up to VersionReplyLength() bytes). The result of the write
// or of the read; reply is empty when either failed.
int32_t RequestVersion(QByteArray& reply, int trailingWaitMs);

// Reads the reply to a plain request through the TSPL binding, whole: up to wanted bytes, waited
// for as the pause before the read would have been, then whatever else the printer sent with
// them, so that an overlong reply shows its true length and leaves nothing behind to be taken
// for the answer to the next request. trailingWaitMs is how long the rest may take once wanted
// bytes have come (a reply of one piece is there at once; a slow serial line needs a few
// milliseconds). reply gets every byte read; the result is the read's code.
int32_t ReadWholeReply(int pauseMs, int32_t wanted, int trailingWaitMs, QByteArray& reply);

// Code of the last write or read of detection and the version gate; they keep it here and
// leave LastResult alone.
int32_t DetectionResult();

// The connection test: the port opened, then one harmless question in the printer's own
// protocol, so that "connected" means a printer answered and not only that a port opened. Key
// printers ("GDS") are asked getval "version", ESC printers the real-time status (10 04 01), the
// others the version request ZZZGETVERSION (the request the information window sends them).
enum class ConnectionAnswer { Answered,
                              Silent,     // the port opened, nothing came back
                              WriteOnly,  // the port opened and cannot carry an answer (parallel)
                              OpenFailed };
struct ConnectionTest {
    ConnectionAnswer answer = ConnectionAnswer::OpenFailed;
    int32_t code = 0;    // the open's code, else the question's (write or read)
    bool asked = false;  // the question was written
};
// "no answer within N ms; ...", N the latest unanswered wait on portString (else the wait an
// answer would get now).
QString SilenceWords(const QString& portString);
// Whether a port string names a port that only takes bytes: LPT<n>, or a device path without a
// baud rate (/dev/lp0).
bool PortIsWriteOnly(const QString& portString);
// The question to an ESC printer: transmit the printer status (one byte).
inline constexpr char ConnectionTestEscRequest[] = "\x10\x04\x01";
// The pause before the answer is read (a deadline once the printer answers at once).
inline constexpr int ConnectionTestPauseMs = 100;
// The test on portString through binding for a printer of type: opens, asks, closes. Nothing is
// shown.
ConnectionTest TestConnection(PrinterBinding& binding, const QString& portString, const QString& type);
// The same on the current printer, through the TSPL binding.
ConnectionTest TestCurrentConnection();
// The words for an outcome other than OpenFailed (whose words are the open error):
// "_ConnectOK", "_ConnectNoAnswer" with the wait that went unanswered, "_ConnectWriteOnly".
QString ConnectionTestText(const ConnectionTest& test, const QString& portString);
