#include "PrinterCMD.h"

#include <QHash>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "AnswerTiming.h"
#include "CodePageText.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

namespace {

// Held by AcquirePort between a download's first and last request; the download worker and
// the window thread both look at it.
std::atomic<bool> portHeld{false};

QByteArray Concatenate(std::initializer_list<QByteArray> pieces)
{
    QByteArray line;
    for (const QByteArray& piece : pieces) line += piece;
    return line;
}

QByteArray Quoted(const QString& text) { return '"' + KeyTextBytes(text) + '"'; }

QString AsciiLower(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

// One protocol-switched write of the whole request; its code goes to LastResult.
int SendRequest(const QByteArray& request)
{
    const int32_t result = ProtocolWrite(request.constData(), static_cast<int32_t>(request.size()));
    LastResult = result;
    return result == 0 ? 0 : -1;
}

}  // namespace

QByteArray KeyTextBytes(const QString& text) { return TextToCodePage(text, AnsiCodePage()); }

QByteArray KeyRequestDo(const QString& key)
{
    return Concatenate({QByteArray(KeyRequestPrefix, KeyRequestPrefixLength), KeyOperationDo, KeyTextBytes(key),
                        KeyLineEnd});
}

QByteArray KeyRequestDoQuoted(const QString& key, const QString& text)
{
    return Concatenate({QByteArray(KeyRequestPrefix, KeyRequestPrefixLength), KeyOperationDo, KeyTextBytes(key), " ",
                        Quoted(text), KeyLineEnd});
}

QByteArray KeyRequestDoArgs(const QString& key, const QString& word, const QString& text)
{
    return Concatenate({QByteArray(KeyRequestPrefix, KeyRequestPrefixLength), KeyOperationDo, KeyTextBytes(key), " ",
                        KeyTextBytes(word), " ", Quoted(text), KeyLineEnd});
}

QByteArray KeyRequestSetVal(const QString& key, const QString& value, bool lowerCase)
{
    return Concatenate({QByteArray(KeyRequestPrefix, KeyRequestPrefixLength), KeyOperationSetVal, KeyTextBytes(key),
                        " ", Quoted(lowerCase ? AsciiLower(value) : value), KeyLineEnd});
}

QByteArray KeyRequestGetVal(const QString& key)
{
    return Concatenate({QByteArray(KeyRequestPrefix, KeyRequestPrefixLength), KeyOperationGetVal, KeyTextBytes(key),
                        KeyLineEnd});
}

QString KeyReplyText(const uint8_t* data, int32_t size, int32_t stored, int32_t readResult)
{
    QString text;
    if (readResult != 0 || !data) return text;
    const int32_t count = std::clamp(stored, 0, std::max(size, 0));
    for (int32_t i = 0; i < count; ++i)
        if (data[i] != 0) text += QChar(static_cast<char16_t>(data[i]));
    return text;
}

bool OpenPrinterPortSilently(int32_t& result)
{
    result = ProtocolOpen(CurPortString);
    LastResult = result;
    return result == 0 || result == kPortAlreadyOpen;
}

bool OpenPrinterPort()
{
    int32_t result = 0;
    if (OpenPrinterPortSilently(result)) return true;
    ShowOpenError(result);
    return false;
}

void ClosePrinterPort()
{
    ProtocolClose();
    ProtocolRelease();
}

int KeyDoOpen(const QString& key)
{
    if (!OpenPrinterPort()) return 0;
    return SendRequest(KeyRequestDo(key));
}

int KeyDo(const QString& key)
{
    if (!OpenPrinterPort()) return 0;
    const int result = SendRequest(KeyRequestDo(key));
    ClosePrinterPort();
    return result;
}

int KeyDoQuoted(const QString& key, const QString& text)
{
    if (!OpenPrinterPort()) return 0;
    return SendRequest(KeyRequestDoQuoted(key, text));
}

int KeyDoArgs(const QString& key, const QString& word, const QString& text)
{
    if (!OpenPrinterPort()) return 0;
    return SendRequest(KeyRequestDoArgs(key, word, text));
}

int KeySetVal(const QString& key, const QString& value) { return SendRequest(KeyRequestSetVal(key, value, false)); }

int KeySetValLower(const QString& key, const QString& value)
{
    return SendRequest(KeyRequestSetVal(key, value, true));
}

namespace {

// The firmware version each port reported: a value known before it is asked, so a reply to a
// request for it tells which replies came before it.
std::mutex versionMarkersLock;
QHash<QString, QString>& VersionMarkers()
{
    static QHash<QString, QString> markers;
    return markers;
}

// Waits for one key reply up to its zero byte; the text, or empty with LastResult set.
QString ReadKeyReply()
{
    uint8_t buffer[KeyReplyBufferSize] = {};
    int32_t stored = 0;
    const int32_t result = ProtocolReadUntilAfter(KeyReplyPauseMs, buffer, 0, KeyReplyBufferSize, 0, 0, &stored);
    LastResult = result;
    return KeyReplyText(buffer, KeyReplyBufferSize, stored, result);
}

// A key reply tells nothing of the request it answers. After a request that got no answer in
// time, the printer may still send that answer, ahead of the next one, later than any deadline
// would catch: the version is asked once more and every reply before its known value is one of
// those late answers and is dropped. Printers answer in order, so the next request starts
// clean. Without a known version, nothing can be told apart and nothing is asked.
void DropLateReplies(const QString& port)
{
    QString marker;
    {
        std::lock_guard guard(versionMarkersLock);
        marker = VersionMarkers().value(port);
    }
    if (marker.isEmpty()) return;
    if (SendRequest(KeyRequestGetVal(QString::fromLatin1(Key_version))) != 0) return;
    // A few late answers at most: the requests in a row that went unanswered.
    const int most = std::max(SilentRequests(port), 1) + 1;
    for (int reply = 0; reply < most; ++reply) {
        const QString text = ReadKeyReply();
        if (LastResult != 0 || text == marker) return;
    }
}

}  // namespace

QString KeyGetVal(const QString& key)
{
    const QString port = ProtocolBinding().PortString();
    const bool versionKey = key == QLatin1String(Key_version);
    // Only where waits end on answers: a scripted fixed timeline has no late answers.
    if (!key.isEmpty() && !versionKey && SilentRequests(port) > 0 && ProtocolBinding().AnswerDriven())
        DropLateReplies(port);
    // A failed request still waits and reads: a reply that arrives anyway is taken, and the
    // read's own code decides.
    if (!key.isEmpty()) SendRequest(KeyRequestGetVal(key));
    // The pause before the reply is the read's deadline: the zero byte ends the wait.
    const QString text = ReadKeyReply();
    if (versionKey && LastResult == 0 && !text.isEmpty()) {
        std::lock_guard guard(versionMarkersLock);
        VersionMarkers().insert(port, text);
    }
    return text;
}

void KeyGetVal(const QString& key, QString& value) { value = KeyGetVal(key); }

int KeyGetBytes(const QString& key, void* buffer, int length)
{
    if (!buffer || length < 0) return -1;
    if (!OpenPrinterPort()) return 0;
    if (SendRequest(KeyRequestGetVal(key)) != 0) {
        // Nothing asked means nothing to wait for: a count of 0 would read as an empty reply.
        ClosePrinterPort();
        return -1;
    }
    // The library must not write past the caller's buffer even if it reports more.
    std::vector<uint8_t> area(static_cast<size_t>(length) + 1);
    int32_t received = 0;
    const int32_t result = ProtocolReadAfter(KeyReplyPauseMs, area.data(), length, &received);
    LastResult = result;
    received = std::clamp(received, 0, length);
    std::copy_n(area.data(), received, static_cast<uint8_t*>(buffer));
    ClosePrinterPort();
    return result != 0 ? -1 : received;
}

bool AcquirePort()
{
    if (portHeld) return true;
    const int32_t result = ProtocolOpen(CurPortString);
    LastResult = result;
    if (result != 0) {
        // The flag stays clear after a failed open, so the next attempt opens again instead of
        // answering true for a port that is not open.
        ShowOpenError(result);
        return false;
    }
    portHeld = true;
    return true;
}

void ReleasePort()
{
    if (!portHeld) return;
    ProtocolClose();
    portHeld = false;
}

bool PortHeld() { return portHeld; }
