// Shared fixture of the firmware tests: a program folder with the shipped language texts, a
// virtual printer behind a MEM port with the TSPL binding pointed at it (through a watch that
// knows whether the port is open), recorded message boxes, and the update waits recorded
// instead of slept (with a way to hold a wait, to act while an update is in the middle of it).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "MemPrinter.h"
#include "Pause.h"
#include "PrinterCMD.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "UpdateLink.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"
#include "WaitFor.h"

namespace firmware {

// Reads wait only a few milliseconds for a first byte, so the polls that give a silent printer
// 30 or 101 chances end quickly; the virtual printer behind a MEM port answers within the
// write. Set before main, so before any port is made.
inline const bool kShortReadTimeout = setenv("ZEMOIO_READ_TIMEOUT_MS", "5", 1) == 0;

inline std::vector<uint8_t> PatternBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 0x9E3779B9u;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

inline QByteArray ToBytes(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// One write to the printer or one update wait, in the order they happened.
struct WireEvent {
    bool write = false;
    int milliseconds = 0;  // a wait
    QByteArray bytes;      // a write
};

// The real library behind the TSPL binding, with open and close watched and every write
// recorded beside the update waits.
struct PortWatch {
    static PrinterLibraryApi& Real()
    {
        static PrinterLibraryApi api;
        return api;
    }
    static std::atomic<bool>& IsOpen()
    {
        static std::atomic<bool> open{false};
        return open;
    }
    // Called before every open (from whichever thread opens): a test unplugs the printer here.
    static std::function<void()>& BeforeOpen()
    {
        static std::function<void()> hook;
        return hook;
    }
    // The answer of the latest open.
    static std::atomic<int32_t>& LastOpen()
    {
        static std::atomic<int32_t> result{0};
        return result;
    }
    static int32_t Open(void* printer, const char16_t* port)
    {
        if (BeforeOpen()) BeforeOpen()();
        const int32_t result = Real().open(printer, port);
        LastOpen() = result;
        if (result == 0) IsOpen() = true;
        return result;
    }
    static int32_t Close(void* printer)
    {
        IsOpen() = false;
        return Real().close(printer);
    }
    static std::mutex& EventsMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<WireEvent>& Events()
    {
        static std::vector<WireEvent> events;
        return events;
    }
    static void Record(WireEvent event)
    {
        std::lock_guard lock(EventsMutex());
        Events().push_back(std::move(event));
    }
    static int32_t Write(void* printer, const void* data, int32_t count)
    {
        Record({true, 0, QByteArray(static_cast<const char*>(data), count)});
        return Real().write(printer, data, count);
    }
    static PrinterLibraryApi Api()
    {
        Real() = TarvekApi();
        IsOpen() = false;
        BeforeOpen() = nullptr;
        {
            std::lock_guard lock(EventsMutex());
            Events().clear();
        }
        PrinterLibraryApi api = Real();
        api.open = &Open;
        api.close = &Close;
        api.write = &Write;
        return api;
    }
};

class UpdateTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        folder.Install();
        CurProtocol = ProtocolTspl;
        SetUiServices(&ui);
        SetPauseHook([](int) {});
        SetUpdatePauseHook([this](int milliseconds) {
            PortWatch::Record({false, milliseconds, {}});
            {
                std::lock_guard lock(mutex);
                waits.push_back(milliseconds);
                if (QThread::currentThread() == QCoreApplication::instance()->thread()) waitedOnWindowThread = true;
            }
            if (holdWait && holdWait(milliseconds)) {
                held = true;
                while (!release) QThread::msleep(1);
                held = false;
            }
        });
    }

    void TearDown() override
    {
        release = true;
        PortWatch::BeforeOpen() = nullptr;
        ResetTestState();
        StopMemPrinter();
    }

    void StartPrinter(virtualprinter::Profile profile = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "firmware"));
        TsplBinding().SetApi(PortWatch::Api());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    void InjectUpdateFault(virtualprinter::UpdateFault fault, uint32_t at, uint8_t status = 0)
    {
        virtualprinter::Faults faults = printer->faults();
        faults.update = fault;
        faults.updateAt = at;
        faults.updateStatus = status;
        printer->setFaults(faults);
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Bytes the printer took as requests of this kind, one entry per request.
    std::vector<std::vector<uint8_t>> Received(const std::string& kind) const
    {
        std::vector<std::vector<uint8_t>> found;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In && entry.kind == kind)
                found.push_back(entry.bytes);
        return found;
    }
    bool ReceivedAnything() const
    {
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In) return true;
        return false;
    }

    std::vector<int> Waits()
    {
        std::lock_guard lock(mutex);
        return waits;
    }
    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& message : ui.messages) texts.push_back(message.text);
        return texts;
    }
    // The error message carries the failure's text and, after the printer entered its update
    // mode, the note that it waits there.
    static QString Note() { return LangText(QStringLiteral("_UpdateModeWaiting")); }

    ScratchProgramFolder folder;
    RecordingUiServices ui;

    std::mutex mutex;
    std::vector<int> waits;
    bool waitedOnWindowThread = false;
    // Holds the wait for which it answers true until release is set.
    std::function<bool(int)> holdWait;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
};

}  // namespace firmware
