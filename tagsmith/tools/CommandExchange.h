// The exchanges of the command test run on a worker thread of their own, so the window stays
// responsive while a printer takes its time or while commands repeat. One exchange at a time:
// the window starts the next only after the last one has reported back. Results come back as
// a queued signal on the thread that owns this object; the worker never touches a widget.
//
// The worker uses the ESC binding while an exchange is under way; the owner opens and closes
// the port only while none is (Busy() false), so the binding is never used from two threads at
// once.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QThread>
#include <atomic>
#include <cstdint>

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
    // Shutdown.
    ~CommandExchange() override;

    // Starts an exchange on the worker. False (nothing started) while one is under way.
    bool Start(Kind kind, const QByteArray& bytes, bool read, int readLength);
    bool Busy() const { return busy_.load(); }
    // Lets an exchange under way end and stops the worker; its result is not delivered and no
    // exchange starts afterwards. The window calls it before it closes the port for good.
    void Shutdown();

signals:
    void Finished(const CommandExchange::Result& result);

private:
    static Result Run(Kind kind, const QByteArray& bytes, bool read, int readLength);

    QThread thread_;
    QObject* worker_ = nullptr;  // lives on thread_
    std::atomic<bool> busy_{false};
};

Q_DECLARE_METATYPE(CommandExchange::Result)
