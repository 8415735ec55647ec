// Shared fixture of the download tests: a virtual printer behind a MEM port, the TSPL binding
// pointed at it, recorded message boxes, and helpers to run the event loop until something
// posted to the window thread has happened.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "PrinterCMD.h"
#include "TestState.h"
#include "UiServices.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace downloads {

// Bytes that differ from their neighbours and hold 0x00 and 0xFF too, so a byte lost, moved
// or mistaken for padding shows.
inline QByteArray PatternBytes(int size)
{
    QByteArray bytes(size, '\0');
    uint32_t state = 0x2545F491u;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

inline std::vector<uint8_t> ToVector(const QByteArray& bytes) { return {bytes.begin(), bytes.end()}; }

// Runs the event loop until done() or the time is up; answers done().
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestState();
        QDir(folder.path()).mkpath(QStringLiteral("files"));
        QFile::copy(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR "files/TagsmithForLabelLanguage.ini"),
                    folder.path() + QStringLiteral("/files/TagsmithForLabelLanguage.ini"));
        SetProgramFolder(folder.path() + QLatin1Char('/'));
        SetLanguageSection(QStringLiteral("1033"));
        CurProtocol = ProtocolTspl;
        SetUiServices(&ui);
    }

    void TearDown() override
    {
        ReleasePort();
        peer.reset();
        printer.reset();
        ResetTestState();
    }

    void StartPrinter(virtualprinter::Profile profile = {})
    {
        printer = std::make_unique<virtualprinter::VirtualPrinter>(profile);
        static int counter = 0;
        peer = std::make_unique<virtualprinter::MemPeer>(*printer, "downloads" + std::to_string(++counter));
        ASSERT_TRUE(peer->registered());
        CurPortString = QString::fromStdString(peer->portString());
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    void InjectDownloadFault(virtualprinter::DownloadFault fault, uint32_t block)
    {
        virtualprinter::Faults faults = printer->faults();
        faults.download = fault;
        faults.downloadBlock = block;
        printer->setFaults(faults);
    }

    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In) kinds.push_back(entry.kind);
        return kinds;
    }
    int Count(const std::string& kind) const
    {
        int count = 0;
        for (const std::string& seen : Kinds()) count += seen == kind;
        return count;
    }
    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& message : ui.messages) texts.push_back(message.text);
        return texts;
    }

    QTemporaryDir folder;
    RecordingUiServices ui;
    std::unique_ptr<virtualprinter::VirtualPrinter> printer;
    std::unique_ptr<virtualprinter::MemPeer> peer;
};

}  // namespace downloads
