// One owner for the printer ports inside the program: a thread that was not handed the ports
// never reaches the printer, and a worker handed them (a lease) does, then gives them back.
#include <gtest/gtest.h>

#include <thread>

#include "MemPrinter.h"
#include "PrinterBinding.h"
#include "TestState.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

class PortOwnerTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        StartMemPrinter(virtualprinter::Profile{}, "port-owner");
        ASSERT_EQ(TsplBinding().Create(QStringLiteral("RX100")), 0);
        // Refused and reported instead of ending the program, so the refusal can be seen.
        SetPortOwnerViolationFatal(false);
    }
    void TearDown() override
    {
        SetPortOwnerViolationFatal(true);
        TsplBinding().Close();
        StopMemPrinter();
        ResetTestState();
    }
    // Sends the version request from another thread, with or without a lease.
    static int32_t WriteFromAnotherThread(bool leased)
    {
        int32_t result = 1;
        std::thread other([&] {
            std::optional<PrinterPortLease> lease;
            if (leased) lease.emplace();
            result = TsplBinding().Write("ZZZGETVERSION\r\n", 15);
        });
        other.join();
        return result;
    }
};

TEST_F(PortOwnerTest, OnlyTheOwnerOrAThreadHandedThePortsReachesThePrinter)
{
    ASSERT_EQ(TsplBinding().Open(CurPortString), 0);  // this thread owns the ports from here
    EXPECT_EQ(PrinterPortsOwner(), std::this_thread::get_id());

    EXPECT_EQ(WriteFromAnotherThread(false), kNotPortOwner);
    EXPECT_TRUE(ReceivedRequests().empty()) << "a refused request must not reach the printer";

    EXPECT_EQ(WriteFromAnotherThread(true), 0);
    EXPECT_EQ(ReceivedRequests().size(), 1u);
    // The lease gave the ports back: the owner goes on, the other thread is refused again.
    EXPECT_EQ(PrinterPortsOwner(), std::this_thread::get_id());
    uint8_t version[3] = {};
    int32_t received = 0;
    EXPECT_EQ(TsplBinding().ReadAfter(100, version, 3, &received), 0);
    EXPECT_EQ(received, 3);
    EXPECT_EQ(WriteFromAnotherThread(false), kNotPortOwner);
}

}  // namespace
