// The tool's exchanges against a virtual printer that answers at once, late, in pieces, one
// byte short, not at all, or after the deadline: with the answer deadline at its least, each
// answer-driven exchange gives the same bytes and the same result as the same exchange with its
// fixed pauses slept through (the pauses are the floor of every wait). With the default answer
// deadline, a printer that answers long after those pauses is still heard.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "AnswerTiming.h"
#include "Configuration.h"
#include "Detection.h"
#include "DownloadEngine.h"
#include "ParameterBlock.h"
#include "Pause.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"
#include "TestState.h"

namespace {

using virtualprinter::Faults;

// How the printer answers; the times fit each exchange's own deadline (see Exchange).
enum class Answer { AtOnce,
                    LateInside,
                    InPieces,
                    OneByteShort,
                    Silent,
                    AfterTheDeadline };

struct AnswerCase {
    const char* name;
    Answer answer;
    bool complete;  // the whole answer arrives in time
};

constexpr AnswerCase kAnswers[] = {
    {"answer at once", Answer::AtOnce, true},
    {"late but inside the deadline", Answer::LateInside, true},
    {"in pieces", Answer::InPieces, true},
    {"one byte short", Answer::OneByteShort, false},
    {"silent", Answer::Silent, false},
    {"after the deadline", Answer::AfterTheDeadline, false},
};

// One exchange: its answer's length and timing, and what it gives (bytes and results as text).
struct Exchange {
    int replyBytes;  // for the short reply
    int lateMs;      // well before the fixed exchange's last read, so a busy machine keeps it so
    int pieceBytes;
    int pieceGapMs;  // all pieces there well before the fixed exchange's last read
    int afterMs;     // past the fixed exchange's last read and the answer-driven deadline
    // Runs the exchange; faultsFromHere makes the printer answer as the case says from then on
    // (exchanges that need an answered start call it after the start).
    std::function<std::string(const std::function<void()>& faultsFromHere)> run;
};

Faults FaultsFor(const Exchange& exchange, Answer answer)
{
    Faults faults;
    switch (answer) {
        case Answer::AtOnce:
            break;
        case Answer::LateInside:
            faults.delayMs = exchange.lateMs;
            break;
        case Answer::InPieces:
            faults.pieceBytes = exchange.pieceBytes;
            faults.pieceGapMs = exchange.pieceGapMs;
            break;
        case Answer::OneByteShort:
            faults.shortReply = exchange.replyBytes - 1;
            break;
        case Answer::Silent:
            faults.silence = true;
            break;
        case Answer::AfterTheDeadline:
            faults.delayMs = exchange.afterMs;
            break;
    }
    return faults;
}

// Recognisable settings, a last byte that is not 0 and a right checksum.
virtualprinter::Block SampleBlock()
{
    virtualprinter::Block block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    block[0] = virtualprinter::kBlockMagic;
    block[200] = 0xFF;  // a sum above 255, so the high checksum byte is not 0
    virtualprinter::SealBlock(block);
    return block;
}

std::string Hex(const void* data, int size)
{
    return QByteArray(static_cast<const char*>(data), std::max(size, 0)).toHex().toStdString();
}

// The answer-driven form names the deadline a silent printer let pass; the fixed one has none.
std::string WithoutDeadlineWords(std::string text)
{
    const std::string start = ": no answer within ";
    const std::string end = "may need --timeout";
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at)) {
        const size_t stop = text.find(end, at);
        if (stop == std::string::npos) break;
        text.erase(at, stop + end.size() - at);
    }
    return text;
}

class AnswerDriven : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The fixed exchange's reads then wait next to nothing for a first byte, so its window
        // is its pauses, which are the answer-driven deadlines.
        setenv("ZEMOIO_READ_TIMEOUT_MS", "5", 1);
    }
    void SetUp() override
    {
        QDir(folder.path()).mkpath(QStringLiteral("files"));
        QFile file(folder.path() + QStringLiteral("/files/TagsmithForLabelLanguage.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[1033]\r\n_Err_OpenPort=Open failed\r\n_Err_WriteData=Write failed\r\n"
            "_Err_ReadData=Read failed\r\n_Err_CheckSum=Checksum wrong\r\n");
        file.close();
        ResetTestState();
        SetProgramFolder(folder.path() + QLatin1Char('/'));
        SetLanguageSection(QStringLiteral("1033"));
        CurProtocol = ProtocolTspl;
        ASSERT_EQ(TsplBinding().Create(QStringLiteral("RX100")), 0);
        ASSERT_TRUE(TsplBinding().Api().readWithin != nullptr);
    }
    void TearDown() override { ResetTestState(); }

    // The exchange against a fresh printer of its own, with or without its fixed pauses.
    std::string RunOnce(const Exchange& exchange, Answer answer, bool fixedPauses,
                        int answerTimeoutMs = MinimumAnswerTimeoutMs)
    {
        SetAnswerTimeoutMs(answerTimeoutMs);
        virtualprinter::VirtualPrinter printer;
        auto peer = std::make_unique<virtualprinter::MemPeer>(printer, "answerdriven" + std::to_string(++runs));
        CurPortString = QString::fromStdString(peer->portString());
        printer.setParameterBlock(SampleBlock());
        if (fixedPauses)
            SetPauseHook([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        const bool answerDriven = TsplBinding().AnswerDriven();
        const Faults faults = FaultsFor(exchange, answer);
        const std::string outcome = exchange.run([&] { printer.setFaults(faults); });
        SetPauseHook(nullptr);
        SetAnswerTimeoutMs(0);
        EXPECT_EQ(answerDriven, !fixedPauses);
        return outcome;
    }

    // A printer answering after slowMs, past the fixed pauses, is heard within the default
    // deadline: the same outcome as a printer answering at once.
    void ExpectSlowPrinterHeard(const Exchange& exchange, int slowMs)
    {
        const std::string whole = RunOnce(exchange, Answer::AtOnce, false);
        Exchange slow = exchange;
        slow.afterMs = slowMs;
        EXPECT_EQ(RunOnce(slow, Answer::AfterTheDeadline, false, DefaultAnswerTimeoutMs), whole);
    }

    void ExpectSameAsFixedPauses(const Exchange& exchange)
    {
        const std::string whole = RunOnce(exchange, Answer::AtOnce, false);
        for (const AnswerCase& c : kAnswers) {
            SCOPED_TRACE(c.name);
            // The answer times are real: on a machine busy with other work a printer thread can
            // miss a window of a few dozen milliseconds now and then, so a case is tried up to
            // three times; a fault in the exchange fails every try.
            std::string fixed;
            std::string answerDriven;
            for (int attempt = 0; attempt < 3; ++attempt) {
                fixed = RunOnce(exchange, c.answer, true);
                answerDriven = RunOnce(exchange, c.answer, false);
                if (WithoutDeadlineWords(answerDriven) == fixed && (answerDriven == whole) == c.complete) break;
            }
            EXPECT_EQ(WithoutDeadlineWords(answerDriven), fixed);
            EXPECT_EQ(answerDriven == whole, c.complete) << answerDriven;
        }
    }

    QTemporaryDir folder;
    int runs = 0;
};

TEST_F(AnswerDriven, ReadExactOfABlockReply)
{
    // Five tries 150 ms apart: the fixed form's last read is at about 600 ms.
    Exchange exchange{256, 100, 100, 10, 1000, [](const auto& faultsFromHere) {
                          faultsFromHere();
                          PrinterBinding& binding = TsplBinding();
                          if (binding.Open(CurPortString) != 0) return std::string("no port");
                          binding.Write("\x12\x62", 2);
                          uint8_t reply[256] = {};
                          int32_t received = -1;
                          const int32_t result = binding.ReadExact(reply, 256, &received, 150, 5);
                          binding.Close();
                          return std::to_string(result) + " " + Hex(reply, received);
                      }};
    ExpectSameAsFixedPauses(exchange);
    ExpectSlowPrinterHeard(exchange, 1000);
}

TEST_F(AnswerDriven, ParameterBlockRead)
{
    // 200 ms before the first of two tries 100 ms apart; a short block gets the completion read.
    Exchange exchange{256, 80, 100, 20, 900, [](const auto& faultsFromHere) {
                          faultsFromHere();
                          ParameterBlock block{};
                          QString text;
                          const bool ok = ReadParameterBlock(block, text);
                          return std::to_string(ok) + " " + text.toStdString() + " " + std::to_string(LastResult) +
                                 " " + Hex(block.data(), static_cast<int>(block.size()));
                      }};
    ExpectSameAsFixedPauses(exchange);
}

TEST_F(AnswerDriven, KeyReply)
{
    // 50 ms, then the library's end-byte read: the zero byte ends the reply.
    Exchange exchange{11, 60, 3, 10, 600, [](const auto& faultsFromHere) {
                          faultsFromHere();
                          if (!OpenPrinterPort()) return std::string("no port");
                          const QString value = KeyGetVal(QString::fromLatin1(Key_serial_no));
                          const int32_t result = LastResult;
                          ClosePrinterPort();
                          return value.toStdString() + " " + std::to_string(result);
                      }};
    ExpectSameAsFixedPauses(exchange);
    ExpectSlowPrinterHeard(exchange, 1000);
}

TEST_F(AnswerDriven, VersionGate)
{
    // 100 ms, then one read of three bytes.
    Exchange exchange{3, 30, 1, 10, 300, [](const auto& faultsFromHere) {
                          faultsFromHere();
                          const bool passed = VersionGate(QStringLiteral("1.0.0"));
                          return std::to_string(passed) + " " + std::to_string(DetectionResult());
                      }};
    ExpectSameAsFixedPauses(exchange);
}

TEST_F(AnswerDriven, DownloadAcknowledgement)
{
    // The start is answered before the faults apply; the first block's acknowledgement comes
    // 20 ms and then up to five tries 150 ms apart after the block, and the answer-driven form
    // also gives the printer the time the block takes at 9600 baud.
    Exchange exchange{12, 100, 5, 20, 2800, [](const auto& faultsFromHere) {
                          if (!AcquirePort()) return std::string("no port");
                          KeyDoArgs(QString::fromLatin1(Key_download), QString::fromLatin1(Key_bitmaps),
                                    QStringLiteral("E_AD.GRF"));
                          std::string outcome = "no start";
                          if (AwaitDownloadStart()) {
                              faultsFromHere();
                              const QByteArray data(1500, '\x5a');
                              const BlockResult result = SendDownloadBlock(data, 0, DownloadDriver::Threaded, {});
                              outcome = std::to_string(static_cast<int>(result));
                          }
                          ReleasePort();
                          return outcome;
                      }};
    ExpectSameAsFixedPauses(exchange);
}

}  // namespace
