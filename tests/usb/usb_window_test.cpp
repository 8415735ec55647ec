// The windows over USB: the parameter-block dialog reads and writes the block through the
// emulated printer, the QA key dialog reads and sets its keys, the font and firmware windows
// send a whole font and a whole firmware image, and a printer pulled out while the window reads
// is named as unplugged. Each over libusb and over the kernel's usblp node.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <memory>
#include <thread>

#include "DialogFactory.h"
#include "FakeUsbPrinter.h"
#include "FormDFU_K31P.h"
#include "FormDLF.h"
#include "FormParaSet_Frame.h"
#include "FormParaSet_QA.h"
#include "FormPrinterManage_Label.h"
#include "IniTexts.h"
#include "PortAccess.h"
#include "PrinterBinding.h"
#include "RecordingUiServices.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "UpdateLink.h"
#include "WaitFor.h"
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

QByteArray ReadShipped(const QString& relative)
{
    QFile file(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR) + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    return file.readAll();
}

class UsbWindow : public ::testing::Test, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        std::string why;
        if (!FakeUsbPrinter::Available(&why)) GTEST_SKIP() << why;
        ResetTestState();
        ASSERT_NO_FATAL_FAILURE(folder.Install());
        SetLanguageSection(QStringLiteral("1033"));
        SetUiServices(&ui);
    }

    // The printer behind the emulated device, reached through the path the case names.
    void Start(virtualprinter::Profile profile)
    {
        printer = std::make_unique<virtualprinter::VirtualPrinter>(std::move(profile));
        usb = std::make_unique<FakeUsbPrinter>(*printer, FakeUsbOptions{.usblp = true});
        ASSERT_TRUE(usb->ok()) << usb->error();
        CurPortString = QString::fromStdString(GetParam() ? usb->usblpPortString() : usb->portString());
        CurPrinterType = QStringLiteral("K31");
        CurProtocol = ProtocolTspl;
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    void StartBlockPrinter()
    {
        virtualprinter::Profile profile;
        profile.block = PatternBlock();
        Start(std::move(profile));
    }

    void TearDown() override
    {
        dialog.reset();
        SetUpdatePauseHook(nullptr);
        ResetTestState();
    }

    template <typename Dialog>
    Dialog* Show(const char* className)
    {
        dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(className), nullptr));
        auto* shown = qobject_cast<Dialog*>(dialog.get());
        if (shown) shown->show();
        return shown;
    }
    T_frmParaSet_Frame* Show() { return Show<T_frmParaSet_Frame>("T_frmParaSet_K31"); }

    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.FilePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // The one message a window ended its transfer with; empty while there is none.
    QString Outcome() const { return ui.messages.empty() ? QString() : ui.messages.back().text; }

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
    ASSERT_NO_FATAL_FAILURE(StartBlockPrinter());
    T_frmParaSet_Frame* frame = Show();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->ReadSucceeded());
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();
    frame->btnSet->click();
    QDeadlineTimer limit(10000);
    while (Count("block-write") == 0 && !limit.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The read when the dialog was shown, and the read-back after Set.
    EXPECT_EQ(Count("block-read"), 2);
    EXPECT_EQ(Count("block-write"), 1);
    EXPECT_TRUE(virtualprinter::BlockIsValid(printer->parameterBlock()));
    for (const auto& message : ui.messages) EXPECT_NE(message.icon, MessageIcon::Error) << message.text.toStdString();
}

TEST_P(UsbWindow, UnpluggedDuringTheReadIsNamed)
{
    ASSERT_NO_FATAL_FAILURE(StartBlockPrinter());
    virtualprinter::Faults slow;
    slow.delayMs = 400;
    printer->setFaults(slow);
    // The window reads on its own thread of control; the cable goes while the answer is awaited.
    std::thread cable([this] {
        // The request's arrival tells that the answer is awaited; on libusb the read of it is
        // the IN transfer that follows (the one before the request reads away stale input).
        for (int waited = 0; waited < 5000 && usb->receivedBytes().empty(); waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!GetParam()) usb->waitForPendingTransfer(true, 5000);
        usb->unplug();
    });
    T_frmParaSet_Frame* frame = Show();
    cable.join();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->ReadSucceeded());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, LangText(QStringLiteral("_Err_ReadData")) + u'\n' + UnpluggedText(CurPortString));
    EXPECT_TRUE(ui.messages[0].text.contains(QStringLiteral("the printer was unplugged")));
}

// The QA dialog reads every key it shows through the device, and Set writes a changed one back.
TEST_P(UsbWindow, KeyDialogReadsAndSetsItsKeys)
{
    folder.WriteFile(QStringLiteral("files/PrinterTypeList_Label.ini"),
                     ReadShipped(QStringLiteral("files/PrinterTypeList_Label.ini")));
    ASSERT_NO_FATAL_FAILURE(Start(virtualprinter::LoadProfile(std::string(VIRTUAL_PROFILES_DIR) + "qa.profile")));
    CurPrinterType = QStringLiteral("QA");
    auto* qa = Show<T_frmParaSet_QA>("T_frmParaSet_QA");
    ASSERT_NE(qa, nullptr);
    ASSERT_TRUE(qa->ReadSucceeded()) << Outcome().toStdString();
    EXPECT_TRUE(ui.messages.empty()) << Outcome().toStdString();
    EXPECT_EQ(qa->txtBTName->text(), "Warehouse");
    EXPECT_EQ(qa->txtIP[3]->text(), "55");
    EXPECT_EQ(qa->txtTearOff->text(), "-12");
    EXPECT_EQ(qa->cmbPrintSpeed->currentText(), "6");

    qa->txtTearOff->setText(QStringLiteral("-7"));
    qa->txtTearOff->setModified(true);
    qa->btnSet->click();
    // Read back through the device before the restart.
    ASSERT_EQ(ui.messages.size(), 1u) << Outcome().toStdString();
    EXPECT_NE(ui.messages[0].icon, MessageIcon::Error) << Outcome().toStdString();
    EXPECT_TRUE(Outcome().contains(QStringLiteral("verified"))) << Outcome().toStdString();
    // The keys are set without an answer: the printer may still be taking the last of them.
    WaitFor([&] { return printer->key("tear_off") == std::optional<std::string>("-7"); }, 5000);
    EXPECT_EQ(printer->key("tear_off"), std::optional<std::string>("-7"));
    EXPECT_EQ(printer->key("eth_ip"), std::optional<std::string>("192.168.10.55"));
}

// A font larger than many bulk transfers arrives whole through the font window.
TEST_P(UsbWindow, FontWindowStoresAWholeFont)
{
    ASSERT_NO_FATAL_FAILURE(Start({}));
    auto* form = Show<TfrmDLF>("TfrmDLF");
    ASSERT_NE(form, nullptr);
    QByteArray font(40 * 1024 + 77, '\0');
    for (qsizetype i = 0; i < font.size(); ++i) font[i] = static_cast<char>(i * 13 + i / 251);
    font.replace(0, 12, QByteArray::fromHex("000100000001001000000000"));  // as a TrueType font starts
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("ARIAL.TTF"), font)};
    form->btnSelectFont->click();
    form->btnDownload->click();
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }, 20000));
    EXPECT_EQ(Outcome(), LangText(QStringLiteral("_DownloadSuccess")));
    EXPECT_EQ(printer->storedFile("fonts", "E_ARIAL.TTF"), std::vector<uint8_t>(font.begin(), font.end()));
}

// A firmware image goes out packet by packet through the update window and the printer runs it.
TEST_P(UsbWindow, FirmwareWindowUpdatesThePrinter)
{
    SetUpdatePauseHook([](int) {});  // the printer needs none of the real pauses
    virtualprinter::Profile profile;
    profile.packLength = 4096;
    ASSERT_NO_FATAL_FAILURE(Start(std::move(profile)));
    std::vector<uint8_t> body(3 * 4096 + 500);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 29 + i / 509);
    const std::vector<uint8_t> image = virtualprinter::MakeFirmwareImage(body, {3, 0, 7});
    auto* dfu = Show<TfrmDFU_K31P>("TfrmDFU_K31P");
    ASSERT_NE(dfu, nullptr);
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("firmware.bin"),
                                      QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<qsizetype>(image.size())))};
    dfu->btnSelectFileClick();
    dfu->btnDownloadClick();
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }, 20000));
    // Then the version read again beside the old one.
    EXPECT_TRUE(Outcome().startsWith(LangText(QStringLiteral("_DownloadSuccess")) + QStringLiteral("\n\n"))) << Outcome().toStdString();
    EXPECT_TRUE(Outcome().contains(QStringLiteral("3.0.7"))) << Outcome().toStdString();
    EXPECT_EQ(dfu->PacketsSent(), 4);
    EXPECT_EQ(printer->updatesCompleted(), 1);
    EXPECT_EQ(printer->key("version"), std::optional<std::string>("3.0.7"));
}

// The printer manager lists the ports the machine has: the USB printer driver's node among the
// parallel ones, from the emulated /dev.
TEST_P(UsbWindow, PrinterManagerListsTheDriversNode)
{
    ASSERT_NO_FATAL_FAILURE(StartBlockPrinter());
    T_frmPrinterManage_Label manager;
    manager.mode = QStringLiteral("Add");
    manager.show();
    manager.cmbPortType->setCurrentText(QStringLiteral("LPT"));
    manager.cmbPortTypeChange();
    QStringList listed;
    for (int i = 0; i < manager.cmbParallel->count(); ++i) listed.append(manager.cmbParallel->itemText(i));
    EXPECT_TRUE(listed.contains(QString::fromStdString(usb->usblpNode())))
        << listed.join(u' ').toStdString();
    manager.cmbParallel->setCurrentText(QString::fromStdString(usb->usblpNode()));
    EXPECT_EQ(manager.ComposedPortString(), QString::fromStdString(usb->usblpNode()));
}

INSTANTIATE_TEST_SUITE_P(Paths, UsbWindow, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Usblp" : "Libusb"); });

}  // namespace
