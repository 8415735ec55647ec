// The firmware update and general download windows against the virtual printer, off screen:
// whole updates, every injected fault ending in its message with the port given back, damaged
// packages refused before anything is sent, and cancel or close in the middle of a wait.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "DialogFactory.h"
#include "FormDFU_K31P.h"
#include "FormGDL.h"
#include "PortAccess.h"
#include "firmware_fixture.h"

using namespace firmware;
using virtualprinter::UpdateFault;

namespace {

class WindowTest : public UpdateTest {
protected:
    void TearDown() override
    {
        // A worker may still be held in the pause hook, which loops until release is set. Freeing
        // it comes before the window is destroyed, and the window goes before the base class
        // resets the state and stops the printer.
        release = true;
        dialog.reset();
        UpdateTest::TearDown();
    }

    template <typename Dialog>
    Dialog* Show()
    {
        // The factory is asked by the class name in the meta object, so Dialog needs Q_OBJECT. The
        // new window is created before reset deletes the old one, and pointers from an earlier
        // Show dangle afterwards. The result is null if the factory gives nothing or another type.
        dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(Dialog::staticMetaObject.className()), nullptr));
        auto* shown = qobject_cast<Dialog*>(dialog.get());
        if (shown) shown->show();
        return shown;
    }

    void StartUpdatePrinter()
    {
        virtualprinter::Profile profile;
        // With 4096 bytes a packet, the 10000-byte file used below goes out as 4096, 4096 and
        // 1808: three packets, so "second" and "last" are different packets in the fault cases.
        profile.packLength = 4096;
        StartPrinter(profile);
    }

    // A firmware file the printer takes whole: size bytes with its trailer.
    QString FirmwareFile(size_t size, std::vector<uint8_t> version = {3, 0, 2})
    {
        // The trailer takes 16 of the size bytes. A size below 16 would wrap around, since size_t
        // is unsigned.
        return WriteFile(QStringLiteral("firmware.bin"),
                         ToBytes(virtualprinter::MakeFirmwareImage(PatternBytes(size - 16), version)));
    }
    QString PackageFile(const std::vector<virtualprinter::PackageEntry>& entries)
    {
        return WriteFile(QStringLiteral("update.pkg"), ToBytes(virtualprinter::MakePackage(entries)));
    }
    static std::vector<virtualprinter::PackageEntry> TwoEntries()
    {
        // Two entries of different size: 100 bytes fit one data chunk, 3000 bytes need three
        // (1024, 1024, 952). With a header for each entry that makes six requests. PatternBytes
        // starts from a fixed state, so a second call returns equal data to compare with.
        return {{2, "FONT", "1.0.0", PatternBytes(100)}, {1, "FW", "4.2.0", PatternBytes(3000)}};
    }

    TfrmGDL* ShowGDLWith(const QString& package)
    {
        TfrmGDL* gdl = Show<TfrmGDL>();
        // The answer must be queued before the click, because the click is what asks for a file.
        ui.fileDialogAnswers.push_back(package);
        gdl->btnSelectFileClick();
        return gdl;
    }

    // Both halves are needed: a cancel turns Sending false at once, while the worker can still be
    // inside its step.
    bool Idle(UpdateDialogBase* window) const { return !window->Sending() && !window->StepInFlight(); }

    // The success message with the versions before and after the update.
    static QString Success(const char* before, const char* after)
    {
        return LangText(QStringLiteral("_DownloadSuccess")) + "\n\n" +
               LangText(QStringLiteral("_VersionChange")).replace("{1}", before).replace("{2}", after);
    }

    void Screenshot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TAGSMITH_SCREENSHOT_DIR");
        if (!dir.isEmpty()) dialog->grab().save(dir + QLatin1Char('/') + name);
    }

    // Owns the window; what Show returns is only borrowed.
    std::unique_ptr<QDialog> dialog;
};

}  // namespace

TEST_F(WindowTest, FirmwareWindowUpdatesThePrinterAndCountsKilobytes)
{
    StartUpdatePrinter();
    auto* dfu = Show<TfrmDFU_K31P>();
    ASSERT_NE(dfu, nullptr);
    EXPECT_EQ(dfu->windowTitle(), LangText(QStringLiteral("FormDFU_K31P_Caption")));
    ui.fileDialogAnswers.push_back(FirmwareFile(10000));
    dfu->btnSelectFileClick();
    dfu->btnDownloadClick();
    EXPECT_EQ(dfu->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload1")));
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }));
    // Done once the printer took the last packet, with the version it reports now beside the old.
    EXPECT_EQ(MessageTexts(), std::vector<QString>{Success("1.0.0", "3.0.2")});
    EXPECT_EQ(dfu->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload")));
    EXPECT_EQ(dfu->PacketsSent(), 3);
    EXPECT_EQ(dfu->pbDownload->value(), 3);
    EXPECT_EQ(dfu->lblProgressInfo->text(),
              LangText(QStringLiteral("FormDownloadFont_lblProgressInfo")).replace("{1}", "10").replace("{2}", "10"));
    EXPECT_EQ(printer->key("version"), std::optional<std::string>("3.0.2"));
    EXPECT_FALSE(PortWatch::IsOpen());
    EXPECT_FALSE(waitedOnWindowThread);
}

TEST_F(WindowTest, PackageWindowListsEntriesAndUpdatesThePrinter)
{
    StartUpdatePrinter();
    TfrmGDL* gdl = ShowGDLWith(PackageFile(TwoEntries()));
    EXPECT_EQ(gdl->windowTitle(), LangText(QStringLiteral("FormDownloadFile_TSPL_Cpation")));
    ASSERT_EQ(gdl->lvDetails->topLevelItemCount(), 2);
    const QTreeWidgetItem* row = gdl->lvDetails->topLevelItem(1);
    EXPECT_EQ((QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}),
              (QStringList{"FW", "3000", "4.2.0", "1"}));
    EXPECT_FALSE(gdl->pbDownload->isVisibleTo(gdl));
    gdl->btnDownloadClick();
    EXPECT_TRUE(gdl->pbDownload->isVisibleTo(gdl));
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }));
    EXPECT_EQ(MessageTexts(), std::vector<QString>{Success("1.0.0", "4.2.0")});
    EXPECT_EQ(gdl->pbDownload->value(), 6);
    EXPECT_EQ(gdl->lblProgressInfo->text(),
              LangText(QStringLiteral("FormGDL_lblProgressInfo")).replace("{1}", "6").replace("{2}", "6"));
    EXPECT_EQ(Received("do-dfu").size(), 1u);
    EXPECT_EQ(printer->packageEntry("FW"), TwoEntries()[1].data);
    EXPECT_EQ(printer->key("version"), std::optional<std::string>("4.2.0"));
    EXPECT_FALSE(PortWatch::IsOpen());
    EXPECT_FALSE(waitedOnWindowThread);
}

TEST_F(WindowTest, EveryFirmwareFaultEndsInItsMessageWithTheNoteAndThePortClosed)
{
    struct Case {
        const char* name;
        UpdateFault fault;
        // Zero-based index of the packet at which the fault strikes, or kUpdateAtLast for the
        // final one.
        uint32_t at;
        uint8_t status;
        // Length of the cut-short answer to the packet-length question; -1 leaves the answer
        // whole.
        int shortReply;
    };
    const Case cases[] = {
        {"wrong CRC at the second packet", UpdateFault::WrongCrc, 1, 0, -1},
        {"status 3 at the first packet", UpdateFault::Status, 0, 3, -1},
        {"status 6 at the last packet", UpdateFault::Status, virtualprinter::kUpdateAtLast, 6, -1},
        {"silence after the last packet", UpdateFault::Silence, virtualprinter::kUpdateAtLast, 0, -1},
        {"connection dropped at the second packet", UpdateFault::Drop, 1, 0, -1},
        {"packet length of three bytes", UpdateFault::None, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        StartUpdatePrinter();
        InjectUpdateFault(c.fault, c.at, c.status);
        if (c.shortReply >= 0) {
            // setFaults replaces the whole set, so the current faults are copied and only one
            // field is changed.
            virtualprinter::Faults faults = printer->faults();
            faults.shortReply = c.shortReply;
            printer->setFaults(faults);
        }
        auto* dfu = Show<TfrmDFU_K31P>();
        ui.fileDialogAnswers.push_back(FirmwareFile(10000));
        dfu->btnSelectFileClick();
        dfu->btnDownloadClick();
        // The message alone is not enough: the port checks and the next case's new window need the
        // step to be over as well.
        ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty() && Idle(dfu); }));
        ASSERT_EQ(ui.messages.size(), 1u);
        // The six causes share one text; the note follows because the printer had already been
        // switched into its update mode.
        EXPECT_EQ(ui.messages[0].text, LangText(QStringLiteral("FormDownloadFont_ErrIO")) + "\n\n" + Note());
        EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Error")));
        EXPECT_FALSE(PortWatch::IsOpen());
        EXPECT_EQ(printer->updatesCompleted(), 0);
        EXPECT_EQ(dfu->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload")));
        // Three bytes do not make a packet length, so the update has to stop before its first
        // packet.
        if (c.shortReply >= 0) {
            EXPECT_TRUE(Received("firmware-packet").empty());
        }
    }
}

TEST_F(WindowTest, EveryPackageFaultEndsInItsMessageWithTheNoteAndThePortClosed)
{
    struct Case {
        const char* name;
        UpdateFault fault;
        // Counts headers here, not data chunks: 1 is the second entry's header, and kUpdateAtLast
        // is the final status.
        uint32_t at;
        uint8_t status;
        // The language key is looked up exactly as written. The storage key ends in a space, which
        // must stay.
        const char* key;
        // True once the first header was accepted: a fault at header 1 comes after FONT's 100
        // bytes have gone out.
        bool dataSent;
    };
    const uint32_t last = virtualprinter::kUpdateAtLast;
    const Case cases[] = {
        {"header status 1", UpdateFault::Status, 0, 1, "FormGDL_err_Type", false},
        {"header status 2", UpdateFault::Status, 0, 2, "FormGDL_err_Head", false},
        {"header status 3", UpdateFault::Status, 0, 3, "FormGDL_err_Crc", false},
        {"header status 4", UpdateFault::Status, 0, 4, "FormGDL_err_Storage ", false},
        {"header status 5", UpdateFault::Status, 0, 5, "FormGDL_err_StorageCheck", false},
        {"header status 6", UpdateFault::Status, 0, 6, "FormGDL_err_Name", false},
        {"second header status 4", UpdateFault::Status, 1, 4, "FormGDL_err_Storage ", true},
        {"final status 2", UpdateFault::Status, last, 2, "FormGDL_err_Head", true},
        {"wrong CRC reported at the end", UpdateFault::WrongCrc, last, 0, "FormGDL_err_Crc", true},
        {"no header status", UpdateFault::Silence, 0, 0, "_Err_ReadData", false},
        {"no final status", UpdateFault::Silence, last, 0, "_Err_ReadData", true},
        {"connection dropped at the second header", UpdateFault::Drop, 1, 0, "_Err_ReadData", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        StartUpdatePrinter();
        InjectUpdateFault(c.fault, c.at, c.status);
        TfrmGDL* gdl = ShowGDLWith(PackageFile(TwoEntries()));
        gdl->btnDownloadClick();
        // The case without a final status runs through the whole poll of 101 reads. It still ends
        // soon, because reads time out after 5 ms and the 1 s waits are recorded, not slept.
        ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty() && Idle(gdl); }));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, LangText(QString::fromLatin1(c.key)) + "\n\n" + Note());
        EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Error")));
        EXPECT_FALSE(PortWatch::IsOpen());
        EXPECT_EQ(!Received("package-data").empty(), c.dataSent);
        EXPECT_EQ(printer->updatesCompleted(), 0);
    }
}

// The printer is unplugged while the windows switch it into its update mode: the port that
// will not open again is named with its cause, once, beside the note that the printer may now
// wait in its update mode.
TEST_F(WindowTest, APortThatWillNotOpenAgainIsNamedOnceBesideTheNote)
{
    struct Case {
        const char* name;
        bool package;
        int unplugAtOpen;  // counted through the binding, whose open retries once on an open port
    };
    const Case cases[] = {
        {"package, the open after the switch (after those of the version and of do \"dfu\")", true, 3},
        {"firmware, the open after the switch", false, 2},
        {"firmware, the open for the packet length", false, 4},
        {"firmware, the open before the packets", false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        StartUpdatePrinter();
        const QString port = CurPortString;
        int opens = 0;
        PortWatch::BeforeOpen() = [this, &opens, &c] {
            if (++opens == c.unplugAtOpen) peer.reset();
        };
        if (c.package) {
            ShowGDLWith(PackageFile(TwoEntries()))->btnDownloadClick();
        } else {
            auto* dfu = Show<TfrmDFU_K31P>();
            ui.fileDialogAnswers.push_back(FirmwareFile(10000));
            dfu->btnSelectFileClick();
            dfu->btnDownloadClick();
        }
        auto* window = static_cast<UpdateDialogBase*>(dialog.get());
        ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty() && Idle(window); }));
        PortWatch::BeforeOpen() = nullptr;
        ASSERT_EQ(MessageTexts(), std::vector<QString>{OpenErrorText(PortWatch::LastOpen(), port) + "\n\n" + Note()});
        EXPECT_TRUE(ui.messages[0].text.startsWith(LangText(QStringLiteral("_Err_OpenPort")) + QStringLiteral(": ") + port))
            << ui.messages[0].text.toStdString();
        EXPECT_NE(PortWatch::LastOpen(), 0);
        EXPECT_TRUE(Received("firmware-packet").empty());
        EXPECT_TRUE(Received("package-header").empty());
        EXPECT_FALSE(window->Sending());
    }
}

TEST_F(WindowTest, DamagedPackagesAreRefusedWhenChosenAndNothingIsSent)
{
    // Whole, the package is 76 + 100 + 76 + 3000 = 3252 bytes. One byte less leaves FW with 2999
    // of its 3000; 76 + 100 + 30 leaves 30 of the second header's 76 bytes, so the message gives
    // the entry's number instead of its name.
    const QByteArray whole = ToBytes(virtualprinter::MakePackage(TwoEntries()));
    struct Case {
        const char* name;
        QByteArray package;
        QString names;  // the entry the message names
    };
    const Case cases[] = {
        {"second entry's data cut short", whole.left(whole.size() - 1), QStringLiteral("FW")},
        {"ends inside the second header", whole.left(76 + 100 + 30), QStringLiteral("2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        StartUpdatePrinter();
        TfrmGDL* gdl = ShowGDLWith(WriteFile(QStringLiteral("damaged.pkg"), c.package));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Error")));
        EXPECT_TRUE(ui.messages[0].text.contains(c.names)) << ui.messages[0].text.toStdString();
        EXPECT_TRUE(gdl->txtFilePath->text().isEmpty());
        EXPECT_EQ(gdl->lvDetails->topLevelItemCount(), 0);
        // With no package accepted, the click must start nothing. ReceivedAnything counts requests
        // of every kind, so the switch into update mode is ruled out too.
        gdl->btnDownloadClick();
        EXPECT_FALSE(gdl->Sending());
        EXPECT_FALSE(ReceivedAnything());
    }
}

TEST_F(WindowTest, CancelAndCloseInTheMiddleOfAWaitGiveThePortBackAndSayThePrinterWaits)
{
    struct Case {
        const char* name;
        bool package;
        // Waits are told apart by length alone: 4000 follows the firmware mode switch, 1000
        // follows a packet or an empty final read, 100 comes before a header's status.
        int heldWait;  // the wait during which the user acts
        bool close;
    };
    const Case cases[] = {
        {"firmware, cancel during the 4 s wait", false, 4000, false},
        {"firmware, close during a packet's 1 s", false, 1000, true},
        {"package, cancel during the final poll", true, 1000, false},
        {"package, close during a header's wait", true, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        // The previous case left release true, and the hook would then let the worker straight
        // through.
        release = false;
        StartUpdatePrinter();
        const int heldWait = c.heldWait;
        holdWait = [heldWait](int milliseconds) { return milliseconds == heldWait; };
        if (c.package) {
            // No final status: the poll waits 1 s after its first read.
            InjectUpdateFault(UpdateFault::Silence, virtualprinter::kUpdateAtLast);
            // Without the injected silence the final status is there at the first read, and the 1
            // s wait to be held would not occur.
            ShowGDLWith(PackageFile(TwoEntries()));
        } else {
            ui.fileDialogAnswers.push_back(FirmwareFile(10000));
            Show<TfrmDFU_K31P>()->btnSelectFileClick();
        }
        auto* window = static_cast<UpdateDialogBase*>(dialog.get());
        c.package ? static_cast<TfrmGDL*>(window)->btnDownloadClick() : static_cast<TfrmDFU_K31P*>(window)->btnDownloadClick();
        ASSERT_TRUE(WaitFor([&] { return held.load(); }));
        // The window thread is free while the worker waits.
        bool timerRan = false;
        // A zero timer fires only when the event loop turns, so it shows that the held worker does
        // not block the window.
        QTimer::singleShot(0, [&] { timerRan = true; });
        ASSERT_TRUE(WaitFor([&] { return timerRan; }));
        if (c.close)
            window->reject();
        else
            c.package ? static_cast<TfrmGDL*>(window)->btnDownloadClick() : static_cast<TfrmDFU_K31P*>(window)->btnDownloadClick();
        // Checked while the worker is still held: the window gives up sending at once and does not
        // wait for the step to return.
        EXPECT_FALSE(window->Sending());
        // A cancelled wait returns at once; the hooked one here when released.
        release = true;
        ASSERT_TRUE(WaitFor([&] { return Idle(window) && !ui.messages.empty(); }));
        ASSERT_EQ(ui.messages.size(), 1u);
        // A cancel is no failure, so the note stands alone under the warning caption.
        EXPECT_EQ(ui.messages[0].text, Note());
        EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Warn")));
        EXPECT_FALSE(PortWatch::IsOpen());
        // Closing hides the window, but the object lives on in dialog, so the message can still
        // arrive and be checked.
        EXPECT_EQ(window->isVisible(), !c.close);
        EXPECT_EQ(printer->updatesCompleted(), 0);
        // Cleared only once the window is idle, when no worker can be calling it.
        holdWait = nullptr;
    }
}

TEST_F(WindowTest, ScreenshotsOfBothWindows)
{
    // Pictures only when TAGSMITH_SCREENSHOT_DIR names a folder; the checks hold either way.
    for (const char* section : {"1033", "2052"}) {
        SCOPED_TRACE(section);
        // Set before the window is created, so that its texts and the LangText values compared
        // below come from the same section.
        SetLanguageSection(QString::fromLatin1(section));
        ui.messages.clear();
        release = false;
        StartUpdatePrinter();
        holdWait = [](int milliseconds) { return milliseconds == 1000; };
        auto* dfu = Show<TfrmDFU_K31P>();
        ui.fileDialogAnswers.push_back(FirmwareFile(10000));
        dfu->btnSelectFileClick();
        dfu->btnDownloadClick();
        // The worker is held in the first packet's 1 s wait, so the count stays at 1 and the
        // picture shows an update under way.
        ASSERT_TRUE(WaitFor([&] { return held.load() && dfu->PacketsSent() == 1; }));
        dfu->adjustSize();
        EXPECT_EQ(dfu->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload1")));
        EXPECT_FALSE(dfu->lblProgressInfo->text().isEmpty());
        Screenshot(QStringLiteral("dfu-%1.png").arg(section));
        // The second click cancels, and it comes before the release; a worker freed first could go
        // on to the next packet.
        dfu->btnDownloadClick();
        release = true;
        ASSERT_TRUE(WaitFor([&] { return Idle(dfu) && !ui.messages.empty(); }));
        holdWait = nullptr;

        ui.messages.clear();
        release = false;
        // Holds the wait before the first header's status, so the picture shows the package window
        // in the middle of a download.
        holdWait = [](int milliseconds) { return milliseconds == 100; };
        TfrmGDL* gdl = ShowGDLWith(PackageFile(TwoEntries()));
        gdl->btnDownloadClick();
        ASSERT_TRUE(WaitFor([&] { return held.load(); }));
        gdl->adjustSize();
        EXPECT_EQ(gdl->lvDetails->headerItem()->text(0), LangText(QStringLiteral("FormGDL_lvDetails_Col1")));
        Screenshot(QStringLiteral("gdl-%1.png").arg(section));
        gdl->btnDownloadClick();
        release = true;
        ASSERT_TRUE(WaitFor([&] { return Idle(gdl) && !ui.messages.empty(); }));
        holdWait = nullptr;
    }
}

TEST_F(WindowTest, AFirmwareFileThatIsEmptyOrTooSmallIsRefusedBeforeThePortOpens)
{
    struct Case {
        const char* name;
        QByteArray file;
        QString text;
    };
    const QString tooSmall = LangText(QStringLiteral("_ErrFileTooSmall")).replace("{1}", "firmware.bin").replace("{3}", "1024");
    const Case cases[] = {
        {"empty", QByteArray(), LangText(QStringLiteral("_ErrFileEmpty")).replace("{1}", "firmware.bin")},
        {"one byte", QByteArray(1, '\x01'), QString(tooSmall).replace("{2}", "1")},
        {"one byte short of a kilobyte", ToBytes(PatternBytes(1023)), QString(tooSmall).replace("{2}", "1023")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        StartUpdatePrinter();
        int opens = 0;
        PortWatch::BeforeOpen() = [&opens] { ++opens; };
        auto* dfu = Show<TfrmDFU_K31P>();
        ui.fileDialogAnswers.push_back(WriteFile(QStringLiteral("firmware.bin"), c.file));
        dfu->btnSelectFileClick();
        dfu->btnDownloadClick();
        PortWatch::BeforeOpen() = nullptr;
        EXPECT_EQ(MessageTexts(), std::vector<QString>{c.text});
        EXPECT_EQ(opens, 0);
        EXPECT_FALSE(ReceivedAnything());
        EXPECT_FALSE(dfu->Sending());
    }
}
