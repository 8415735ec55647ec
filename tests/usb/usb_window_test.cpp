// A settings window over USB: the parameter-block dialog reads and writes the block through the
// emulated printer, and a printer pulled out while the window reads is named as unplugged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <memory>
#include <thread>

#include "DialogFactory.h"
#include "FakeUsbPrinter.h"
#include "FormParaSet_Frame.h"
#include "IniTexts.h"
#include "PortAccess.h"
#include "PrinterBinding.h"
#include "RecordingUiServices.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace {

// A block whose every byte differs from its neighbours, so a byte moved or lost shows.
virtualprinter::Block PatternBlock()
{
    virtualprinter::Block block{};
    // Seven is odd, so i * 7 + 3 takes 256 different values modulo 256: byte 1 is 10, byte 36 is
    // 255 and byte 37 wraps to 6.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    block[0] = virtualprinter::kBlockMagic;
    // Sealing comes last because the checksum also counts the magic byte just stored over byte 0.
    virtualprinter::SealBlock(block);
    return block;
}

class UsbWindow : public ::testing::Test, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        std::string why;
        // googletest still runs TearDown after a skip here, so TearDown must cope with a dialog
        // that was never made.
        if (!FakeUsbPrinter::Available(&why)) GTEST_SKIP() << why;
        ResetTestState();
        ASSERT_NO_FATAL_FAILURE(folder.Install());
        SetLanguageSection(QStringLiteral("1033"));
        SetUiServices(&ui);
        virtualprinter::Profile profile;
        profile.block = PatternBlock();
        printer = std::make_unique<virtualprinter::VirtualPrinter>(profile);
        usb = std::make_unique<FakeUsbPrinter>(*printer, FakeUsbOptions{.usblp = true});
        ASSERT_TRUE(usb->ok()) << usb->error();
        // The parameter picks the path to the same device: true goes through the usblp node, false
        // through libusb.
        CurPortString = QString::fromStdString(GetParam() ? usb->usblpPortString() : usb->portString());
        CurPrinterType = QStringLiteral("K31");
        CurProtocol = ProtocolTspl;
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    void TearDown() override
    {
        // The dialog goes first, while the shared state and the emulated printer it was opened on
        // still stand.
        dialog.reset();
        ResetTestState();
    }

    // The fixture keeps ownership of the returned window; null means the factory gave nothing or
    // another class. The tests ask ReadSucceeded straight afterwards, so the read has to be over
    // by the time show returns.
    T_frmParaSet_Frame* Show()
    {
        dialog.reset(DialogFactory::Instance().Create(QStringLiteral("T_frmParaSet_K31"), nullptr));
        auto* frame = qobject_cast<T_frmParaSet_Frame*>(dialog.get());
        if (frame) frame->show();
        return frame;
    }

    // Only incoming entries count, because an answered request also leaves an outgoing entry of
    // the same kind: one block read makes two entries but counts as 1.
    int Count(const std::string& kind) const
    {
        int count = 0;
        for (const auto& entry : printer->transcript())
            count += entry.direction == virtualprinter::TranscriptEntry::Direction::In && entry.kind == kind;
        return count;
    }

    ScratchProgramFolder folder;
    RecordingUiServices ui;
    std::unique_ptr<virtualprinter::VirtualPrinter> printer;
    std::unique_ptr<FakeUsbPrinter> usb;
    std::unique_ptr<QDialog> dialog;
};

TEST_P(UsbWindow, BlockReadAndWrittenBack)
{
    T_frmParaSet_Frame* frame = Show();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->ReadSucceeded());
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();
    frame->btnSet->click();
    QDeadlineTimer limit(10000);
    while (Count("block-write") == 0 && !limit.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(Count("block-read"), 1);
    // This also shows that the block was accepted, since a refused one is recorded as
    // block-write-rejected.
    EXPECT_EQ(Count("block-write"), 1);
    EXPECT_TRUE(virtualprinter::BlockIsValid(printer->parameterBlock()));
    for (const auto& message : ui.messages) EXPECT_NE(message.icon, MessageIcon::Error) << message.text.toStdString();
}

TEST_P(UsbWindow, UnpluggedDuringTheReadIsNamed)
{
    virtualprinter::Faults slow;
    // The held-back answer leaves 400 ms in which the unplugging falls between request and reply.
    slow.delayMs = 400;
    printer->setFaults(slow);
    // The window reads on its own thread of control; the cable goes while the answer is awaited.
    std::thread cable([this] {
        if (GetParam()) {
            // The usblp node has no transfers to watch: the request's arrival tells.
            for (int waited = 0; waited < 5000 && usb->receivedBytes().empty(); waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else {
            usb->waitForPendingTransfer(true, 5000);
        }
        usb->unplug();
    });
    T_frmParaSet_Frame* frame = Show();
    // The join stands before the first ASSERT: a failing ASSERT leaves the function, and
    // destroying a thread that is still joinable terminates the program.
    cable.join();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->ReadSucceeded());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, LangText(QStringLiteral("_Err_ReadData")) + u'\n' + UnpluggedText(CurPortString));
    // The comparison above follows whatever UnpluggedText returns; this one pins the words
    // themselves.
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("the printer was unplugged")));
}

INSTANTIATE_TEST_SUITE_P(Paths, UsbWindow, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Usblp" : "Libusb"); });

}  // namespace
