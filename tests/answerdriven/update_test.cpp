// Firmware and package updates with answer-driven acknowledgements: whole updates into the
// virtual printer with no hook in the way, and a cancel that cuts a wait for a silent printer
// short although the wait is now one read with a deadline.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <memory>
#include <string>

#include "FirmwareUpdate.h"
#include "MemPrinter.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "TestState.h"
#include "UpdatePackage.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

QByteArray ToBytes(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    return bytes;
}

class AnswerDrivenUpdate : public ::testing::Test, protected MemPrinter {
protected:
    // Declared first: the state is reset before the printer starts and after the link is gone.
    TestStateGuard state;

    void StartPrinter(const virtualprinter::Faults& faults = {})
    {
        virtualprinter::Profile profile;
        profile.packLength = 4096;
        profile.faults = faults;
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "answerdriven_update"));
        CurProtocol = ProtocolTspl;
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
        ASSERT_TRUE(link.AnswerDriven());
    }

    PackageUpdate StartPackage(const QByteArray& package)
    {
        EXPECT_EQ(KeyDo(QString::fromLatin1("\"dfu\"")), 0);
        EXPECT_EQ(TsplBinding().Open(CurPortString), 0);
        return PackageUpdate(package, link);
    }

    UpdateLink link;
};

TEST_F(AnswerDrivenUpdate, AFirmwareImageGoesInWholeAndThePrinterTakesIt)
{
    StartPrinter();
    const QByteArray image = ToBytes(virtualprinter::MakeFirmwareImage(Pattern(9000 - 16), {3, 1, 4, 0}));
    ASSERT_EQ(TsplBinding().Open(CurPortString), 0);
    FirmwareUpdate update(image, CurPortString, link);
    FirmwareStep step = update.EnterUpdateMode();
    while (step.failure == FirmwareFailure::None && !update.Finished()) step = update.SendNextPacket();
    TsplBinding().Close();
    EXPECT_EQ(step.failure, FirmwareFailure::None);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(printer->profile().version, (std::vector<uint8_t>{3, 1, 4}));
    EXPECT_EQ(printer->updatesCompleted(), 1);
}

// A printer behind a 9600 baud bridge answers a packet only once it has taken all of it: a late
// answer within the deadline and the packet's time on that line is the answer, not a failure.
TEST_F(AnswerDrivenUpdate, APacketAnsweredLateWhileThePrinterCouldStillBeTakingItIsAccepted)
{
    StartPrinter();
    const QByteArray image = ToBytes(virtualprinter::MakeFirmwareImage(Pattern(2000 - 16), {3, 1, 4, 0}));
    ASSERT_EQ(TsplBinding().Open(CurPortString), 0);
    FirmwareUpdate update(image, CurPortString, link);
    FirmwareStep step = update.EnterUpdateMode();
    ASSERT_EQ(step.failure, FirmwareFailure::None);
    // Past the pauses of the fixed timeline (1 s and 5 x 150 ms), inside the allowance: the
    // deadline and the 2029 bytes' 2.1 s on the slow line.
    virtualprinter::Faults late = printer->faults();
    late.delayMs = 2500;
    printer->setFaults(late);
    step = update.SendNextPacket();
    TsplBinding().Close();
    EXPECT_EQ(step.failure, FirmwareFailure::None);
    EXPECT_TRUE(step.finished);
    EXPECT_EQ(printer->updatesCompleted(), 1);
}

TEST_F(AnswerDrivenUpdate, APackageGoesInWholeAndItsStatusBytesAreRead)
{
    StartPrinter();
    const std::vector<uint8_t> firmware = Pattern(2500);
    const QByteArray package = ToBytes(virtualprinter::MakePackage(
        {{1, "FIRMWARE", "2.0.1", firmware}, {2, "LOGO", "1", Pattern(100)}}));
    PackageUpdate update = StartPackage(package);
    PackageStep step = update.Step();
    while (step.outcome == PackageOutcome::Continue) step = update.Step();
    TsplBinding().Close();
    EXPECT_EQ(step.outcome, PackageOutcome::Success);
    EXPECT_EQ(printer->packageEntry("FIRMWARE"), firmware);
}

TEST_F(AnswerDrivenUpdate, ACancelCutsTheWaitForASilentPrinterShort)
{
    virtualprinter::Faults faults;
    faults.update = virtualprinter::UpdateFault::Silence;
    faults.updateAt = 0;
    StartPrinter(faults);
    const QByteArray package = ToBytes(virtualprinter::MakePackage({{1, "FIRMWARE", "2.0.1", Pattern(100)}}));
    PackageUpdate update = StartPackage(package);
    PackageStep step;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        PrinterPortLease lease;  // the step runs off the test's thread, as a worker's does
        step = update.Step();
    }));
    worker->start();
    // The header is out and its status byte is being waited for (up to 100 + 5 × 150 ms).
    QThread::msleep(200);
    QElapsedTimer timer;
    timer.start();
    link.Cancel();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_LT(timer.elapsed(), 400);  // within a slice of the wait, far inside what is left of it
    EXPECT_EQ(step.outcome, PackageOutcome::Cancelled);
    TsplBinding().Close();
}

}  // namespace
