#include "CommandExchange.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "PrinterBinding.h"

CommandExchange::CommandExchange(QObject* parent) : QObject(parent)
{
    thread_.setObjectName(QStringLiteral("CommandExchange"));
    worker_ = new QObject;
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

CommandExchange::~CommandExchange() { Shutdown(); }

void CommandExchange::Shutdown()
{
    thread_.quit();
    thread_.wait();
    // Anything the worker posted back before it stopped belongs to a window that is closing.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    busy_ = true;
}

bool CommandExchange::Start(Kind kind, const QByteArray& bytes, bool read, int readLength)
{
    if (busy_.exchange(true) || !thread_.isRunning()) return false;
    QMetaObject::invokeMethod(
        worker_, [this, kind, bytes, read, readLength] {
            const Result result = Run(kind, bytes, read, readLength);
            // Back on the owner's thread; dropped if the owner is gone by then.
            QMetaObject::invokeMethod(
                this, [this, result] {
                    busy_ = false;
                    emit Finished(result);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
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
        if (EscBinding().ReadAfter(CommandReplyPauseMs, buffer.data(), readLength, &received) != 0) received = 0;
    }
    result.received = buffer.left(qBound(0, int(received), int(buffer.size())));
    return result;
}
