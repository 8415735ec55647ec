/*
 * Runs one write, read or both on the worker and reports the outcome through Finished. Start hands
 * Run copies of its arguments, and Run is static, so the worker needs no member of this object.
 * Shutdown queues the caller's last step behind a running exchange.
 */
#include "CommandExchange.h"

#include "PrinterBinding.h"

CommandExchange::CommandExchange(QObject* parent) : QObject(parent) {}

void CommandExchange::Shutdown(std::function<void()> then)
{
    shutDown_ = true;
    worker_.EndRun();
    if (!then) return;
    if (Busy())
        worker_.Start(std::move(then));
    else
        then();
}

bool CommandExchange::Start(Kind kind, const QByteArray& bytes, bool read, int readLength)
{
    if (shutDown_ || Busy()) return false;
    worker_.Start<Result>([kind, bytes, read, readLength] { return Run(kind, bytes, read, readLength); },
                          [this](const Result& result) { emit Finished(result); });
    return true;
}

CommandExchange::Result CommandExchange::Run(Kind kind, const QByteArray& bytes, bool read, int readLength)
{
    Result result;
    result.kind = kind;
    result.readAsked = read || kind == Kind::ReadOnly;
    QByteArray buffer(qMax(readLength, 0), '\0');
    int32_t received = 0;
    if (kind == Kind::ReadOnly) {
        EscBinding().ReadExact(buffer.data(), readLength, &received, CommandReadOnlyPauseMs, CommandReadOnlyAttempts);
    } else {
        result.writeResult = EscBinding().Write(bytes.constData(), int32_t(bytes.size()));
        if (!read) return result;
        // A failed read counts as no bytes, whatever count it left behind.
        if (EscBinding().ReadAfter(CommandReplyPauseMs, buffer.data(), readLength, &received) != 0) received = 0;
    }
    // The count is held to the buffer, so a negative one gives an empty reply.
    result.received = buffer.left(qBound(0, int(received), int(buffer.size())));
    return result;
}
