// The exchanges of the command test run on the window's StepWorker, so the window stays
// responsive while a printer takes its time or while commands repeat. One exchange at a time:
// the window starts the next only after the last one has reported back. Results come back as a
// signal on the thread that owns this object; the worker never touches a widget.
//
// The worker uses the ESC binding while an exchange is under way; the owner opens and closes
// the port only while none is (Busy() false), and a close while one is under way is left to the
// worker (Shutdown), so the binding is never used from two threads at once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>
#include <functional>

#include "StepWorker.h"

// Model name of the ESC printer object the command test sends through.
inline constexpr char CommandTestModelName[] = "ESC-RAW";
// Pause between a write and the read of its reply.
inline constexpr int CommandReplyPauseMs = 100;
// Read-only: attempts of ReadExact and the pause after each.
inline constexpr int CommandReadOnlyAttempts = 2;
inline constexpr int CommandReadOnlyPauseMs = 100;

class CommandExchange : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        Send,      // one write, then (when asked) the pause and one read
        Repeat,    // the same, as one step of repeated sending
        ReadOnly,  // ReadExact of the read length, no write
    };
    struct Result {
        Kind kind = Kind::Send;
        bool readAsked = false;
        QByteArray received;
        int32_t writeResult = 0;
    };

    explicit CommandExchange(QObject* parent = nullptr);

    // Starts an exchange on the worker. False (nothing started) while one is under way or after
    // Shutdown.
    bool Start(Kind kind, const QByteArray& bytes, bool read, int readLength);
    bool Busy() const { return worker_.Busy(); }
    // No exchange starts afterwards and the result of one under way is not delivered. then (the
    // port's close) runs at once when none is under way, else on the worker once it has ended:
    // the window never waits for the printer.
    void Shutdown(std::function<void()> then = {});
    // Exchanges may start again after a Shutdown (the window shown again).
    void Reopen() { shutDown_ = false; }

signals:
    void Finished(const CommandExchange::Result& result);

private:
    static Result Run(Kind kind, const QByteArray& bytes, bool read, int readLength);

    StepWorker worker_{this};
    bool shutDown_ = false;
};

Q_DECLARE_METATYPE(CommandExchange::Result)
