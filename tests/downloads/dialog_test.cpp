// The three download dialogs against the virtual printer, off screen: what they send, what they
// store in the printer, the messages they end in, and that a close never waits for a worker.
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QValidator>

#include "DialogFactory.h"
#include "FormDLF.h"
#include "CodePageText.h"
#include "TypedText.h"
#include "FormDLFile.h"
#include "FormDLUF.h"
#include "ImageConversion.h"
#include "StepWorker.h"
#include "download_fixture.h"
#include "IniTexts.h"
#include "Numbers.h"

using namespace downloads;
using virtualprinter::DownloadFault;

namespace {

class DialogTest : public PrinterTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        PrinterTest::TearDown();
    }

    template <typename Dialog>
    Dialog* Show()
    {
        dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(Dialog::staticMetaObject.className()), nullptr));
        auto* shown = qobject_cast<Dialog*>(dialog.get());
        if (shown) shown->show();
        return shown;
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // A picture of width × height dots whose rows all differ.
    QString WritePicture(const QString& name, int width, int height)
    {
        const QString path = folder.path() + QLatin1Char('/') + name;
        DistinctRowsPicture(width, height).save(path);
        return path;
    }

    // The warning that the printer may keep part of a stored file, as the dialogs show it.
    QString PartialNote(const QString& name, const QString& deleteText) const
    {
        return LangText(QStringLiteral("_PartialFileNote")).replace("{1}", name).replace("{2}", deleteText);
    }

    bool SuccessShown() const
    {
        for (const auto& message : ui.messages)
            if (message.text == LangText(QStringLiteral("_DownloadSuccess"))) return true;
        return false;
    }

    static QString LibraryNote(const char* encoding)
    {
        return LangText(QStringLiteral("_PartialLibraryNote")).replace("{1}", QString::fromLatin1(encoding));
    }

    // Saves a picture of the dialog when TAGSMITH_SCREENSHOT_DIR names a folder.
    void Screenshot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("TAGSMITH_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        // Layouts follow the texts set while showing once the window has had its events.
        WaitFor([] { return false; }, 200);
        dialog->grab().save(dir + QLatin1Char('/') + name);
    }

    std::unique_ptr<QDialog> dialog;
};

}  // namespace

TEST(DownloadDialogs, AreRegisteredUnderTheirClassNames)
{
    for (const char* name : {"TfrmDLF", "TfrmDLUF", "TfrmDLFile"})
        EXPECT_TRUE(DialogFactory::Instance().IsRegistered(QString::fromLatin1(name))) << name;
}

TEST_F(DialogTest, FileDownloadConvertsSendsWithProgressAndListsTheImage)
{
    StartPrinter();
    const QString picture = WritePicture(QStringLiteral("logo.png"), 400, 180);
    auto* form = Show<TfrmDLFile>();
    ASSERT_TRUE(form);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(form->lblSpaceInfo->isVisible());
    EXPECT_EQ(form->cmbLakeBoart->currentIndex(), 1);

    ui.fileDialogAnswers = {picture};
    form->btnSelectFile->click();
    EXPECT_EQ(form->txtFilePath->text(), picture);
    form->btnDownload->click();
    // Mid-transfer: the window thread is free, the bar and the kilobyte counter move.
    EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgCC")));
    EXPECT_TRUE(form->pbDownload->isVisible());
    ASSERT_TRUE(WaitFor([&] { return form->pbDownload->value() >= 3; }));
    EXPECT_NE(form->lblDLI->text(), "0");
    Screenshot(QStringLiteral("TfrmDLFile-mid-transfer.png"));
    ASSERT_TRUE(WaitFor([&] { return SuccessShown(); }));

    // Worked out from the picture's pixels, not through the conversion under test: every row in
    // its place.
    const QByteArray expected = ExpectedImageFile(QImage(picture));
    ASSERT_EQ(expected.size(), 4 + 50 * 8 * 23);
    EXPECT_EQ(printer->storedFile("bitmaps", "E_logo.GRF"), ToVector(expected));
    EXPECT_EQ(form->pbDownload->value(), form->pbDownload->maximum());
    EXPECT_EQ(form->lblDLI->text(), QString::number(DownloadBlockCount(expected.size())));
    ASSERT_EQ(form->lvImages->topLevelItemCount(), 1);
    EXPECT_EQ(form->lvImages->topLevelItem(0)->text(0), LangText(QStringLiteral("FormDLFile_cmbLakeBoart2")));
    EXPECT_EQ(form->lvImages->topLevelItem(0)->text(1), "logo.GRF");
    EXPECT_TRUE(form->lblSpaceInfo->text().contains(FormatThousands(QString::number(4096000 - expected.size()))))
        << form->lblSpaceInfo->text().toStdString();
    EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgDL")));
    EXPECT_FALSE(PortHeld());
}

struct WidthCase {
    int dpi;
    int width;
    bool refused;
};

TEST_F(DialogTest, FileDownloadRefusesPicturesWiderThanTheDpiLimitBeforeSendingAnything)
{
    for (const WidthCase& c : {WidthCase{203, 864, false}, WidthCase{203, 865, true}, WidthCase{300, 1248, false},
                               WidthCase{300, 1249, true}}) {
        virtualprinter::Profile profile;
        profile.dpi = c.dpi;
        StartPrinter(profile);
        ui.messages.clear();
        auto* form = Show<TfrmDLFile>();
        ui.fileDialogAnswers = {WritePicture(QStringLiteral("wide.bmp"), c.width, 8)};
        form->btnSelectFile->click();
        form->btnDownload->click();
        const std::string label = std::to_string(c.dpi) + " dpi, " + std::to_string(c.width) + " dots";
        if (c.refused) {
            ASSERT_EQ(MessageTexts(), std::vector<QString>{LangText(QStringLiteral("_E_ITW"))}) << label;
            EXPECT_EQ(Count("download"), 0) << label;
            EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgDL"))) << label;
        } else {
            EXPECT_TRUE(ui.messages.empty()) << label;
            EXPECT_EQ(Count("download"), 1) << label;
        }
        dialog->close();  // cancels a running transfer, which gives the port back when it ends
        ASSERT_TRUE(WaitFor([&] { return !form->WorkerBusy(); })) << label;
        EXPECT_FALSE(PortHeld()) << label;
        dialog.reset();
    }
}

struct FailureCase {
    const char* name;
    const char* fileName;
    std::function<void(DialogTest*, virtualprinter::Profile&)> setUp;
    const char* messageKey;
};

TEST_F(DialogTest, FileDownloadFailuresEndInTheirMessageWithTheBlocksUnsentAndThePortReleased)
{
    const std::vector<FailureCase> cases = {
        {"corrupt picture", "broken.png", [](DialogTest*, virtualprinter::Profile&) {}, "_E_IC"},
        {"storage full", "logo.png", [](DialogTest*, virtualprinter::Profile& p) { p.flashCapacity = 1000; }, "mNoSP"},
        {"no OK to the start", "logo.png", [](DialogTest*, virtualprinter::Profile& p) { p.faults.download = DownloadFault::NoOk; },
         "FormGDL_ErrIO"},
    };
    for (const FailureCase& c : cases) {
        virtualprinter::Profile profile;
        c.setUp(this, profile);
        StartPrinter(profile);
        ui.messages.clear();
        const QString path = QString::fromLatin1(c.fileName) == QLatin1String("broken.png")
                                 ? WriteFile(QStringLiteral("broken.png"), "\x89PNG\r\n\x1a\nbroken")
                                 : WritePicture(QStringLiteral("logo.png"), 100, 100);
        auto* form = Show<TfrmDLFile>();
        ui.fileDialogAnswers = {path};
        form->btnSelectFile->click();
        form->btnDownload->click();
        EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QString::fromLatin1(c.messageKey))}) << c.name;
        EXPECT_EQ(Count("download-block"), 0) << c.name;
        EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgDL"))) << c.name;
        EXPECT_FALSE(PortHeld()) << c.name;
        dialog.reset();
    }
}

TEST_F(DialogTest, APictureDownloadThatFailsOrIsCancelledSaysWhatThePrinterMayKeep)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "refused block");
        virtualprinter::Profile profile;
        profile.faults.delayMs = cancel ? 20 : 0;
        StartPrinter(profile);
        if (!cancel) InjectDownloadFault(DownloadFault::Status, 1);
        ui.messages.clear();
        auto* form = Show<TfrmDLFile>();
        ui.fileDialogAnswers = {WritePicture(QStringLiteral("logo.png"), 400, 180)};
        form->btnSelectFile->click();
        form->btnDownload->click();
        const QString note = PartialNote(QStringLiteral("logo.GRF"), form->btnDelCurImage->text());
        if (cancel) {
            ASSERT_TRUE(WaitFor([&] { return form->Transfer()->blocksSent >= 2; }));
            form->btnDownload->click();
            EXPECT_EQ(MessageTexts(), std::vector<QString>{note});
            EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Warn")));
            // The list then shows the part the printer kept.
            ASSERT_TRUE(WaitFor([&] { return form->lvImages->topLevelItemCount() == 1; }));
            EXPECT_EQ(form->lvImages->topLevelItem(0)->text(1), "logo.GRF");
        } else {
            ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }));
            EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QStringLiteral("FormGDL_ErrIO")) + "\n\n" + note});
            EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Error")));
        }
        ASSERT_TRUE(WaitFor([&] { return form->btnGetAllImage->isEnabled(); }));
        EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgDL")));
        EXPECT_FALSE(PortHeld());
        dialog.reset();
    }
}

TEST_F(DialogTest, StoredImagesAreListedPrintedAndDeleted)
{
    StartPrinter();
    printer->putStoredFile("bitmaps", "E_A.GRF", {1, 2, 3});
    printer->putStoredFile("bitmaps", "R_B.GRF", {4, 5});
    printer->putStoredFile("bitmaps", "E_C.GRF", {6});
    auto* form = Show<TfrmDLFile>();
    ReleasePort();
    form->btnGetAllImage->click();
    ASSERT_EQ(form->lvImages->topLevelItemCount(), 3);
    EXPECT_EQ(form->lvImages->topLevelItem(2)->text(0), LangText(QStringLiteral("FormDLFile_cmbLakeBoart1")));

    form->btnPrintImage->click();  // nothing selected
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QStringLiteral("msgsi"))});
    EXPECT_EQ(Count("print-stored") + Count("print-missing"), 0);

    form->lvImages->setCurrentItem(form->lvImages->topLevelItem(2));  // R:B.GRF
    form->btnPrintImage->click();
    EXPECT_EQ(Count("print-stored"), 1);
    form->btnDelCurImage->click();
    EXPECT_FALSE(printer->storedFile("bitmaps", "R_B.GRF"));
    EXPECT_EQ(form->lvImages->topLevelItemCount(), 2);

    form->btnDelAllImage->click();
    EXPECT_EQ(form->lvImages->topLevelItemCount(), 0);
    EXPECT_EQ(printer->key("bitmaps"), "");
    EXPECT_EQ(Count("delete-stored"), 3);
    EXPECT_FALSE(PortHeld());
}

// A name another tool stored with a double quote would, sent in quotes, make the request one
// about another file (deleting A"B.GRF would delete A): nothing is sent for it, the file-name
// error names it, and it stays listed.
TEST_F(DialogTest, AStoredNameThatWouldChangeTheRequestIsNeverSent)
{
    StartPrinter();
    printer->putStoredFile("bitmaps", "E_A", {1});
    printer->putStoredFile("bitmaps", "E_A\"B.GRF", {2});
    auto* form = Show<TfrmDLFile>();
    ReleasePort();
    form->btnGetAllImage->click();
    ASSERT_EQ(form->lvImages->topLevelItemCount(), 2);
    QTreeWidgetItem* quoted = form->lvImages->findItems(QStringLiteral("A\"B.GRF"), Qt::MatchExactly, 1).value(0);
    ASSERT_TRUE(quoted);
    const QString refusal = LangText(QStringLiteral("msgASCIIFileName")) + QStringLiteral("\nE_A\"B.GRF");
    form->lvImages->setCurrentItem(quoted);
    form->btnPrintImage->click();
    form->btnDelCurImage->click();
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{refusal, refusal}));
    EXPECT_EQ(Count("print-stored") + Count("print-missing") + Count("delete-stored") + Count("delete-missing"), 0);
    EXPECT_TRUE(printer->storedFile("bitmaps", "E_A"));

    // Delete all deletes the others and keeps that one, listed.
    ui.messages.clear();
    form->btnDelAllImage->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{refusal});
    EXPECT_FALSE(printer->storedFile("bitmaps", "E_A"));
    EXPECT_TRUE(printer->storedFile("bitmaps", "E_A\"B.GRF"));
    ASSERT_EQ(form->lvImages->topLevelItemCount(), 1);
    EXPECT_EQ(form->lvImages->topLevelItem(0)->text(1), QStringLiteral("A\"B.GRF"));
    EXPECT_EQ(Count("delete-stored"), 1);
    EXPECT_FALSE(PortHeld());
}

// The font-library window meets a printer object it cannot create or a port it cannot open:
// one message for the one failure, the port named with its cause, and nothing sent.
TEST_F(DialogTest, FontLibraryDownloadThatCannotReachThePrinterSaysWhyOnce)
{
    StartPrinter();
    auto* form = Show<TfrmDLUF>();
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("gbk.lib"), PatternBytes(2048))};
    form->btnSelectFile->click();
    const QString printerPort = CurPortString;

    CurPortString = QStringLiteral("MEM,downloads-nobody");
    form->btnDownload->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(LangText(QStringLiteral("_Err_OpenPort")) + QStringLiteral(": MEM,downloads-nobody \u2013 ") +
                                               LangText(QStringLiteral("_PortCause_NoDevice"))))
        << ui.messages[0].text.toStdString();
    EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Error")));
    EXPECT_FALSE(form->Sending());

    ui.messages.clear();
    CurPortString = printerPort;
    CurSdkModel = QString(40, u'X');  // no library makes a printer object of this model
    form->btnDownload->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.startsWith(LangText(QStringLiteral("_Err_CreatePrinter")) + u':')) << ui.messages[0].text.toStdString();
    EXPECT_FALSE(form->Sending());
    EXPECT_EQ(Count("userfont_download") + Count("download-block"), 0);

    // Unplugged after the window's open, at the start request's own: its open error alone.
    ui.messages.clear();
    CurSdkModel = QStringLiteral("RX100");
    int opens = 0;
    PortWatch::BeforeOpen() = [this, &opens] {
        if (++opens == 2) peer.reset();
    };
    form->btnDownload->click();
    PortWatch::BeforeOpen() = nullptr;
    ASSERT_EQ(ui.messages.size(), 1u) << ui.messages.back().text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.startsWith(LangText(QStringLiteral("_Err_OpenPort")) + QStringLiteral(": ") + printerPort))
        << ui.messages[0].text.toStdString();
    EXPECT_FALSE(form->Sending());
    EXPECT_EQ(Count("userfont_download") + Count("download-block"), 0);
}

TEST_F(DialogTest, FontDownloadStoresTheFontAndReportsEachInjectedFault)
{
    struct Case {
        DownloadFault fault;
        const char* messageKey;  // empty: completes
    };
    StartPrinter();
    auto* form = Show<TfrmDLF>();
    ASSERT_TRUE(form);
    const QByteArray font = FontBytes(2 * 1024 + 100);
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("ARIAL.TTF"), font)};
    form->btnSelectFont->click();
    for (const Case& c : {Case{DownloadFault::WrongEcho, "FormGDL_ErrIO"}, Case{DownloadFault::AckChecksum, "_Err_CheckSum"},
                          Case{DownloadFault::Drop, "FormGDL_ErrIO"}, Case{DownloadFault::None, ""}}) {
        InjectDownloadFault(c.fault, 1);
        ui.messages.clear();
        form->btnDownload->click();
        // A failed transfer also tells what the printer may keep and how to delete it.
        const QString expected = *c.messageKey ? LangText(QString::fromLatin1(c.messageKey)) + "\n\n" +
                                                     PartialNote(QStringLiteral("ARIAL.TTF"), form->btnDeleteCurFont->text())
                                               : LangText(QStringLiteral("_DownloadSuccess"));
        ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); })) << c.messageKey;
        EXPECT_EQ(MessageTexts(), std::vector<QString>{expected});
        EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgDL")));
    }
    EXPECT_EQ(printer->storedFile("fonts", "E_ARIAL.TTF"), ToVector(font));
    ASSERT_EQ(form->lvFonts->topLevelItemCount(), 1);
    EXPECT_EQ(form->lvFonts->topLevelItem(0)->text(1), "ARIAL.TTF");
}

TEST_F(DialogTest, FontDownloadRefusesAFileLargerThanTheFreeSpace)
{
    virtualprinter::Profile profile;
    profile.flashCapacity = 2000;
    StartPrinter(profile);
    auto* form = Show<TfrmDLF>();
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("BIG.TTF"), FontBytes(2001))};
    form->btnSelectFont->click();
    form->btnDownload->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, LangText(QStringLiteral("mNoSP")));
    EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Warn")));
    EXPECT_EQ(Count("download"), 0);
}

TEST_F(DialogTest, ClosingTheDownloadDialogsMidTransferReturnsAtOnceAndThePortIsFreeAfterwards)
{
    struct Case {
        const char* name;
        bool font;     // TfrmDLF, else TfrmDLFile
        bool destroy;  // the dialog goes right after the close
    };
    for (const Case& c : {Case{"font, closed", true, false}, Case{"font, destroyed", true, true},
                          Case{"picture, closed", false, false}, Case{"picture, destroyed", false, true}}) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        // Each acknowledgement takes a while, so the transfer is still under way at the close.
        virtualprinter::Profile slow;
        slow.faults.delayMs = 150;
        StartPrinter(slow);
        std::shared_ptr<DownloadTransfer> transfer;
        QString note;
        QDialog* form = nullptr;
        if (c.font) {
            auto* fonts = Show<TfrmDLF>();
            ui.fileDialogAnswers = {WriteFile(QStringLiteral("LONG.TTF"), FontBytes(60 * 1024))};
            fonts->btnSelectFont->click();
            fonts->btnDownload->click();
            ASSERT_TRUE(WaitFor([&] { return fonts->Transfer()->blocksSent >= 2; }));
            transfer = fonts->Transfer();
            note = PartialNote(QStringLiteral("LONG.TTF"), LangText(QStringLiteral("FormDLF_btnDeleteCurFont")));
            form = fonts;
        } else {
            auto* files = Show<TfrmDLFile>();
            ui.fileDialogAnswers = {WritePicture(QStringLiteral("logo.png"), 400, 180)};
            files->btnSelectFile->click();
            files->btnDownload->click();
            ASSERT_TRUE(WaitFor([&] { return files->Transfer()->blocksSent >= 2; }));
            transfer = files->Transfer();
            note = PartialNote(QStringLiteral("logo.GRF"), LangText(QStringLiteral("FormDLFile_btnDelCurImage")));
            form = files;
        }
        QElapsedTimer clock;
        clock.start();
        form->close();
        if (c.destroy) dialog.reset();
        // The block under way waits 150 ms for its answer: a window that waited for it would
        // take that long.
        EXPECT_LT(clock.elapsed(), 100);
        EXPECT_EQ(transfer->cancel, -1);
        // The worker ends at its next block and gives the port back, with the dialog or without.
        ASSERT_TRUE(WaitFor([] { return !PortWatch::IsOpen(); }));
        ASSERT_TRUE(StepWorker::WaitForAll(5000));
        EXPECT_FALSE(PortHeld());
        EXPECT_LT(transfer->blocksSent, transfer->blockCount);
        EXPECT_EQ(Count("download-block"), transfer->blocksSent.load());
        // The close says that part of the file may stay in the printer.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, note);
        EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Warn")));
        dialog.reset();
    }
}

TEST_F(DialogTest, ACancelledFontDownloadSaysThePrinterMayKeepPartOfItWhichTheListThenDeletes)
{
    virtualprinter::Profile slow;
    slow.faults.delayMs = 20;
    StartPrinter(slow);
    auto* form = Show<TfrmDLF>();
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("HALF.TTF"), FontBytes(60 * 1024))};
    form->btnSelectFont->click();
    form->btnDownload->click();
    ASSERT_TRUE(WaitFor([&] { return form->Transfer()->blocksSent >= 2; }));
    form->btnDownload->click();  // cancel
    ASSERT_EQ(MessageTexts(), std::vector<QString>{PartialNote(QStringLiteral("HALF.TTF"), form->btnDeleteCurFont->text())});
    EXPECT_EQ(ui.messages[0].caption, LangText(QStringLiteral("_MSG_Title_Warn")));
    // Once the transfer has stopped, the list shows what the printer kept, and deletes it.
    ASSERT_TRUE(WaitFor([&] { return form->lvFonts->topLevelItemCount() == 1; }));
    ASSERT_TRUE(printer->storedFile("fonts", "E_HALF.TTF").has_value());
    EXPECT_LT(printer->storedFile("fonts", "E_HALF.TTF")->size(), 60u * 1024u);
    form->lvFonts->setCurrentItem(form->lvFonts->topLevelItem(0));
    form->btnDeleteCurFont->click();
    EXPECT_FALSE(printer->storedFile("fonts", "E_HALF.TTF").has_value());
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(DialogTest, AFontNameTheDialogRefusedIsNeverSent)
{
    StartPrinter();
    auto* form = Show<TfrmDLF>();
    struct Case {
        const char* name;
        QString refusal;
    };
    for (const Case& c : {Case{"MY FONT.TTF", LangText(QStringLiteral("msgASCIIFileName"))},
                          Case{"MY\"FONT.TTF", LangText(QStringLiteral("msgASCIIFileName"))},
                          Case{"AVERYLONGFONTNAMEOFMORETHAN32.TTF", LangTextWith(QStringLiteral("_Err_FileNameLength"), QStringLiteral("32"))}}) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.fileDialogAnswers = {WriteFile(QString::fromLatin1(c.name), PatternBytes(100))};
        form->btnSelectFont->click();
        EXPECT_EQ(MessageTexts(), std::vector<QString>{c.refusal});
        EXPECT_TRUE(form->txtFontPath->text().endsWith(QString::fromLatin1(c.name)));  // shown, not taken
        form->btnDownload->click();
        EXPECT_EQ(MessageTexts(), (std::vector<QString>{c.refusal, c.refusal}));
        EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgDL")));
        EXPECT_EQ(Count("download"), 0);
    }
    // A name the printer takes, chosen after a refused one, is the one stored.
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("GOOD.TTF"), FontBytes(100))};
    form->btnSelectFont->click();
    form->btnDownload->click();
    ASSERT_TRUE(WaitFor([&] { return SuccessShown(); }));
    EXPECT_EQ(printer->storedFile("fonts", "E_GOOD.TTF"), ToVector(FontBytes(100)));
    EXPECT_EQ(Count("download"), 1);
}

TEST_F(DialogTest, FontSampleJobsAndTheSizeEdits)
{
    EXPECT_EQ(TfrmDLF::TestJob(ProtocolTspl, QStringLiteral("Abc"), QStringLiteral("ARIAL.TTF"), QStringLiteral("E_"),
                               QStringLiteral("30"), QStringLiteral("30")),
              QByteArray("SIZE 30 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"ARIAL.TTF\",0,48,48,\"Abc\"\r\nPRINT 1,1\r\n"));
    EXPECT_EQ(TfrmDLF::TestJob(ProtocolZpl, QStringLiteral("Abc"), QStringLiteral("ARIAL.TTF"), QStringLiteral("R_"),
                               QStringLiteral("30"), QStringLiteral("30")),
              QByteArray("^XA\r\n^A@N,50,50,R_ARIAL.TTF\r\n^FO100,100\r\n^FDAbc^FS\r\n^XZ\r\n"));

    QFile table(folder.path() + QStringLiteral("/files/PrinterTypeList_Label.ini"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("[ParameterSet]\r\nPaperWidth56=T56,\r\nPaperWidth80=T56,T80,\r\n");
    table.close();
    CurPrinterType = QStringLiteral("T56");
    StartPrinter();
    printer->putStoredFile("fonts", "E_ARIAL.TTF", {1});
    auto* form = Show<TfrmDLF>();
    EXPECT_EQ(TfrmDLF::MaxPrintableWidth(), 56);
    EXPECT_TRUE(form->lblWidthRange->text().contains(QStringLiteral("10-56")));
    form->txtWidth->setText(QStringLiteral("200"));
    emit form->txtWidth->editingFinished();
    EXPECT_EQ(form->txtWidth->text(), "56");
    form->txtHeight->setText(QStringLiteral("5"));
    emit form->txtHeight->editingFinished();
    EXPECT_EQ(form->txtHeight->text(), "10");
    int position = 0;
    QString typed = QStringLiteral("1a");
    EXPECT_EQ(form->txtWidth->validator()->validate(typed, position), QValidator::Invalid);

    // A click on the list enables the sample for a TSPL printer; the job goes out as print data.
    ASSERT_EQ(form->lvFonts->topLevelItemCount(), 1);
    EXPECT_FALSE(form->btnTestFont->isEnabled());
    form->lvFonts->setCurrentItem(form->lvFonts->topLevelItem(0));
    form->lvFontsClick();
    ASSERT_TRUE(form->btnTestFont->isEnabled());
    form->txtTestText->setText(QStringLiteral("Abc"));
    form->btnTestFont->click();
    EXPECT_TRUE(WaitFor([&] { return Count("print-tspl") == 1; }, 3000));
    EXPECT_FALSE(PortHeld());

    // A quote would end the TEXT command's string: refused, naming it, and the port untouched.
    ui.messages.clear();
    form->txtTestText->setText(QStringLiteral("5\""));
    form->btnTestFont->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{UnprintableTextError(ProtocolTspl, QStringLiteral("5\""), AnsiCodePage())});
    EXPECT_FALSE(PortWatch::IsOpen());
    form->txtTestText->setText(QStringLiteral("Abc"));

    // A write that fails says so and gives the port back all the same.
    ui.messages.clear();
    PortWatch::FailWrites() = true;
    form->btnTestFont->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QStringLiteral("_Err_WriteData"))});
    EXPECT_FALSE(PortHeld());
    EXPECT_FALSE(PortWatch::IsOpen());
}

TEST_F(DialogTest, FontLibraryDownloadRunsOnTimerTicksWithTheWindowResponsive)
{
    // A printer that answers each request after 100 ms: the window must keep running its
    // timers while the transfer waits for it.
    virtualprinter::Profile slow;
    slow.faults.delayMs = 100;
    StartPrinter(slow);
    auto* form = Show<TfrmDLUF>();
    ASSERT_TRUE(form);
    // The size limit: one byte below it is taken, the limit itself is refused.
    const QString tooBig = WriteFile(QStringLiteral("big.lib"), {});
    QFile(tooBig).resize(FontLibraryLimit);
    ui.fileDialogAnswers = {tooBig};
    form->btnSelectFile->click();
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QStringLiteral("_Err_FileToBig"))});
    EXPECT_TRUE(form->txtFilePath->text().isEmpty());
    QFile(tooBig).resize(FontLibraryLimit - 1);
    ui.fileDialogAnswers = {tooBig};
    form->btnSelectFile->click();
    EXPECT_EQ(form->txtFilePath->text(), tooBig);

    const QByteArray library = PatternBytes(2 * 1024 + 7);
    ui.messages.clear();
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("big5.lib"), library)};
    form->btnSelectFile->click();
    form->cmbLanguage->setCurrentIndex(form->cmbLanguage->findText(QStringLiteral("BIG5")));
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(10);
    form->btnDownload->click();
    EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload1")));
    ASSERT_TRUE(WaitFor([&] { return SuccessShown(); }));
    // The waits for the printer's answers passed with the window's own timers running: a window
    // thread held for each 100 ms answer would see about one heartbeat per block (3), a free one
    // about 30; a busy machine (sanitizers, parallel tests) has been seen to give 19.
    EXPECT_GT(ticks, 10);
    EXPECT_EQ(printer->storedFile("userfont", "big5"), ToVector(library));
    EXPECT_EQ(form->pbDownload->value(), 3);
    EXPECT_EQ(form->lblProgressInfo->text(),
              LangText(QStringLiteral("FormDownloadFont_lblProgressInfo")).replace("{1}", "3").replace("{2}", "3"));
    EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload")));
}

TEST_F(DialogTest, FontLibraryDownloadStopsAtARefusedBlockAndCancelClosesThePort)
{
    StartPrinter();
    auto* form = Show<TfrmDLUF>();
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("gbk.lib"), PatternBytes(4 * 1024))};
    form->btnSelectFile->click();
    InjectDownloadFault(DownloadFault::Status, 1);
    form->btnDownload->click();
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty(); }));
    // The refusal, and that the printer may keep part of the library.
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QStringLiteral("FormDownloadFont_ErrIO")) + "\n\n" + LibraryNote("GBK")});
    EXPECT_EQ(Count("download-block"), 1);
    EXPECT_TRUE(PortWatch::IsOpen());
    // After the failure the button cancels (closing the port, with nothing more to say); a new
    // start then sends the whole library.
    form->btnDownload->click();
    EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload")));
    EXPECT_FALSE(PortWatch::IsOpen());
    EXPECT_EQ(ui.messages.size(), 1u);
    ui.messages.clear();
    form->btnDownload->click();
    ASSERT_TRUE(WaitFor([&] { return SuccessShown(); }));
    EXPECT_EQ(printer->storedFile("userfont", "gbk"), ToVector(PatternBytes(4 * 1024)));
}

TEST_F(DialogTest, FontLibraryRestartAfterACancelBeginsAtBlockZeroAndEscapeTakesTheClosePath)
{
    // Every answer takes a while, so a block is still waiting for its acknowledgement when the
    // user acts.
    virtualprinter::Profile slow;
    slow.faults.delayMs = 150;
    StartPrinter(slow);
    auto* form = Show<TfrmDLUF>();
    const QByteArray library = PatternBytes(4 * 1024);
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("gbk.lib"), library)};
    form->btnSelectFile->click();

    form->btnDownload->click();
    ASSERT_TRUE(WaitFor([&] { return form->BlockInFlight(); }));
    // Without running the window's events: block 0 goes out, and the word that it went out waits
    // in the window's queue behind the user's clicks.
    for (int i = 0; i < 3000 && Count("download-block") < 1; ++i) QThread::msleep(1);
    ASSERT_EQ(Count("download-block"), 1);
    QThread::msleep(20);
    form->btnDownload->click();  // cancel
    EXPECT_FALSE(form->Sending());
    // No new start overlaps the block still out: the button is back once it has ended.
    EXPECT_FALSE(form->btnDownload->isEnabled());
    form->btnDownload->click();
    EXPECT_FALSE(form->Sending());
    ASSERT_TRUE(WaitFor([&] { return form->btnDownload->isEnabled(); }));
    EXPECT_FALSE(form->BlockInFlight());
    form->btnDownload->click();  // and start again
    ASSERT_TRUE(form->Sending());
    ASSERT_TRUE(WaitFor([&] { return !form->Sending(); }));
    // The new run sent every block from 0: the printer took the whole library.
    EXPECT_EQ(MessageTexts(), (std::vector<QString>{LibraryNote("GBK"), LangText(QStringLiteral("_DownloadSuccess"))}));
    EXPECT_EQ(printer->storedFile("userfont", "gbk"), ToVector(library));
    EXPECT_EQ(Count("download-block-refused"), 0);

    // Escape in the middle of a download: the window closes at once with the timer stopped;
    // the block under way ends on the worker, which then closes the port; nothing more is sent.
    ui.messages.clear();
    printer->clearTranscript();
    form->btnDownload->click();
    ASSERT_TRUE(WaitFor([&] { return form->BlockInFlight(); }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::sendEvent(form, &escape);
    EXPECT_LT(clock.elapsed(), 100);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Sending());
    EXPECT_FALSE(form->timSend.isActive());
    ASSERT_TRUE(WaitFor([&] { return !form->BlockInFlight(); }));
    EXPECT_FALSE(PortWatch::IsOpen());
    const int sent = Count("download-block");
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Count("download-block"), sent);
    EXPECT_LT(sent, 4);
    EXPECT_FALSE(PortWatch::IsOpen());
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LibraryNote("GBK")});
    EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("FormDownloadFont_btnDownload")));
}

// Every caption, label and button of the three dialogs comes from the language file: none is
// empty in English or Chinese, and the window titles differ between them.
TEST_F(DialogTest, EveryVisibleTextComesFromTheLanguageFileInEnglishAndChinese)
{
    StartPrinter();
    printer->putStoredFile("bitmaps", "E_LOGO.GRF", std::vector<uint8_t>(9204, 1));
    printer->putStoredFile("fonts", "E_ARIAL.TTF", std::vector<uint8_t>(2048, 1));
    for (const char* className : {"TfrmDLF", "TfrmDLUF", "TfrmDLFile"}) {
        QStringList titles;
        for (const char* section : {"1033", "2052"}) {
            SetLanguageSection(QString::fromLatin1(section));
            dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(className), nullptr));
            dialog->show();
            ReleasePort();
            titles << dialog->windowTitle();
            for (QWidget* control : dialog->findChildren<QWidget*>()) {
                if (!control->isVisibleTo(dialog.get())) continue;
                QString text;
                if (auto* label = qobject_cast<QLabel*>(control))
                    text = label->text();
                else if (auto* button = qobject_cast<QAbstractButton*>(control))
                    text = button->text();
                else
                    continue;
                EXPECT_FALSE(text.isEmpty()) << className << " " << section << " " << control->metaObject()->className();
            }
            if (auto* files = qobject_cast<TfrmDLFile*>(dialog.get())) files->btnGetAllImage->click();
            Screenshot(QStringLiteral("%1-%2.png").arg(QString::fromLatin1(className), section == QLatin1String("1033") ? "EN" : "CN"));
            dialog.reset();
        }
        EXPECT_FALSE(titles[0].isEmpty()) << className;
        EXPECT_NE(titles[0], titles[1]) << className;
    }
}

// Files that must not go out are refused in the window before the port is opened for them:
// nothing of them, not even the start request, reaches the printer.
TEST_F(DialogTest, EmptyFilesAndFontsThatAreNoneAreRefusedBeforeThePortOpens)
{
    struct Case {
        const char* window;
        const char* file;
        QByteArray bytes;
        const char* key;
    };
    const Case cases[] = {
        {"TfrmDLF", "FAKE.TTF", PatternBytes(4096), "_ErrNotAFont"},
        {"TfrmDLF", "SHORT.OTF", QByteArray("OTTO\x00\x05", 6) + PatternBytes(30), "_ErrNotAFont"},
        {"TfrmDLF", "EMPTY.TTF", QByteArray(), "_ErrFileEmpty"},
        {"TfrmDLF", "EMPTY.prtf", QByteArray(), "_ErrFileEmpty"},
        {"TfrmDLUF", "gbk.lib", QByteArray(), "_ErrFileEmpty"},
        {"TfrmDLFile", "logo.png", QByteArray(), "_ErrFileEmpty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + c.file);
        StartPrinter();
        dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(c.window), nullptr));
        ASSERT_TRUE(dialog);
        dialog->show();
        const QString path = WriteFile(QString::fromLatin1(c.file), c.bytes);
        ui.fileDialogAnswers = {path};
        ui.messages.clear();
        int opens = 0;
        PortWatch::BeforeOpen() = [&opens] { ++opens; };
        printer->clearTranscript();
        if (auto* fonts = qobject_cast<TfrmDLF*>(dialog.get())) {
            fonts->btnSelectFont->click();
            fonts->btnDownload->click();
        } else if (auto* library = qobject_cast<TfrmDLUF*>(dialog.get())) {
            library->btnSelectFile->click();
            library->btnDownload->click();
        } else if (auto* pictures = qobject_cast<TfrmDLFile*>(dialog.get())) {
            pictures->btnSelectFile->click();
            pictures->btnDownload->click();
        }
        PortWatch::BeforeOpen() = nullptr;
        EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QString::fromLatin1(c.key)).replace("{1}", c.file)});
        EXPECT_EQ(opens, 0);
        EXPECT_TRUE(Kinds().empty());
        dialog.reset();
        ReleasePort();
    }
}

// A remaining capacity that is no amount of bytes refuses the download, naming the answer,
// where it used to count as no space (or, negative, as less than none).
TEST_F(DialogTest, AFreeSpaceAnswerThatIsNoAmountOfBytesRefusesTheDownloadNamingIt)
{
    for (const char* answer : {"-5", "12 34", "ERR"}) {
        SCOPED_TRACE(answer);
        virtualprinter::Profile profile;
        profile.keys["remain_capacity"] = answer;
        StartPrinter(profile);
        auto* form = Show<TfrmDLF>();
        ui.fileDialogAnswers = {WriteFile(QStringLiteral("SANS.TTF"), FontBytes(2000))};
        form->btnSelectFont->click();
        ui.messages.clear();
        form->btnDownload->click();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, LangText(QStringLiteral("_ErrFreeSpace"))
                                           .replace("{1}", QString::fromLatin1(answer))
                                           .replace("{2}", QString::number(MaximumFreeSpace)));
        EXPECT_EQ(Count("download"), 0);
        EXPECT_EQ(Count("download-block"), 0);
        dialog.reset();
        ReleasePort();
    }
}

// The printer goes away in the middle of a font download: one message, the failure with what
// the printer may keep, and no open error from the list that can no longer be read.
TEST_F(DialogTest, AFontDownloadWhosePrinterIsGoneMidTransferSaysSoOnce)
{
    StartPrinter();
    auto* form = Show<TfrmDLF>();
    ui.fileDialogAnswers = {WriteFile(QStringLiteral("GONE.TTF"), FontBytes(5 * 1024))};
    form->btnSelectFont->click();
    InjectDownloadFault(DownloadFault::Drop, 2);
    ui.messages.clear();
    form->btnDownload->click();
    // From here on the printer cannot be reached again.
    PortWatch::BeforeOpen() = [this] { peer.reset(); };
    ASSERT_TRUE(WaitFor([&] { return !ui.messages.empty() && !form->WorkerBusy(); }));
    WaitFor([] { return false; }, 100);  // a second message would come right after the first
    PortWatch::BeforeOpen() = nullptr;
    EXPECT_EQ(MessageTexts(), std::vector<QString>{LangText(QStringLiteral("FormGDL_ErrIO")) + "\n\n" +
                                                   PartialNote(QStringLiteral("GONE.TTF"), form->btnDeleteCurFont->text())});
    EXPECT_EQ(form->btnDownload->text(), LangText(QStringLiteral("msgDL")));
    EXPECT_FALSE(PortHeld());
}
