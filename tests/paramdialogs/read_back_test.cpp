// After Set the block dialogs read the block again and compare it with what they wrote: "set and
// verified" only when the printer holds every setting as written; each setting it kept otherwise
// named by its caption; a read-back without answer never reported as set. A layout chosen without
// the firmware version is shown for reading and never written.
#include <QLabel>
#include <unistd.h>

#include "acting_peer.h"
#include "frame_support.h"
#include "AnswerTiming.h"
#include "IniTexts.h"

namespace paramdialogs {
namespace {

class BlockReadBack : public DialogTest {
protected:
    void TearDown() override
    {
        dialog.reset();
        acting.reset();
        DialogTest::TearDown();
    }

    // A printer that puts the bytes at kept back as they were before each block write.
    void StartKeepingPrinter(virtualprinter::Block block, std::vector<int> kept)
    {
        static int counter = 0;
        virtualprinter::SealBlock(block);
        virtualprinter::Profile profile;
        profile.block = block;
        acting.reset();
        printer = std::make_unique<virtualprinter::VirtualPrinter>(profile);
        auto before = std::make_shared<virtualprinter::Block>(block);
        acting = std::make_unique<ActingPeer>(
            *printer, "paramdialogs-keeping-" + std::to_string(getpid()) + "-" + std::to_string(++counter),
            [before, kept](virtualprinter::VirtualPrinter& p, const std::string& kind, const std::vector<uint8_t>&) {
                if (kind != "block-write") return;
                virtualprinter::Block held = p.parameterBlock();
                for (int offset : kept) held[offset] = (*before)[offset];
                virtualprinter::SealBlock(held);
                p.setParameterBlock(held);
                *before = held;
            });
        ASSERT_TRUE(acting->registered());
        CurPortString = QString::fromStdString(acting->portString());
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    std::unique_ptr<ActingPeer> acting;
};

TEST_F(BlockReadBack, SettingsThePrinterKeptAreNamedAndTheDialogStaysOpen)
{
    const struct {
        const char* name;
        std::vector<int> kept;
        QString named;  // "" : every setting taken
    } cases[] = {
        {"all_taken", {}, QString()},
        {"density_kept", {57}, QStringLiteral("Density")},
        {"origin_and_density_kept", {12, 57}, QStringLiteral("Horizontal origin, Density")},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        ASSERT_NO_FATAL_FAILURE(StartKeepingPrinter(PatternBlock(), c.kept));
        T_frmParaSet_Frame* frame = Show("T_frmParaSet_W72");
        ASSERT_TRUE(frame && frame->ReadSucceeded()) << c.name;
        ASSERT_TRUE(Change(frame->Control("cmbDensity"), "#7"));
        ASSERT_TRUE(Change(frame->Control("txtHOrigin"), "33"));
        frame->btnSet->click();
        // Written once, then read back.
        EXPECT_EQ(Kinds(), (std::vector<std::string>{"block-read", "block-write", "block-read"})) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        if (c.named.isEmpty()) {
            EXPECT_EQ(ui.messages[0].text, LangText("_ParaSet_Verified"));
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);
            EXPECT_FALSE(frame->isVisible());
        } else {
            EXPECT_EQ(ui.messages[0].text, LangTextWith("_ParaSet_NotTaken", c.named)) << c.name;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
            // What the user chose stays on screen, to be set again.
            EXPECT_TRUE(frame->isVisible()) << c.name;
            EXPECT_EQ(Shown(frame->Control("txtHOrigin")), "33");
        }
    }
}

TEST_F(BlockReadBack, AReadBackWithoutAnswerIsNeverReportedAsSet)
{
    for (const char* className : {"T_frmParaSet_W72", "T_frmParaSet_K31"}) {
        ui.messages.clear();
        StartPrinter(PatternBlock());
        T_frmParaSet_Frame* frame = Show(className);
        ASSERT_TRUE(frame && frame->ReadSucceeded()) << className;
        ASSERT_TRUE(Change(frame->Control("cmbDensity"), "#2"));
        // The printer takes the block and then answers nothing more; its silence costs a deadline.
        SetAnswerTimeoutMs(300);
        virtualprinter::Faults silent;
        silent.silence = true;
        printer->setFaults(silent);
        frame->btnSet->click();
        EXPECT_EQ(Count("block-write"), 1) << className;
        EXPECT_EQ(Count("block-read"), 2) << className;
        ASSERT_EQ(ui.messages.size(), 1u) << className;
        const QString text = ui.messages[0].text;
        EXPECT_TRUE(text.startsWith(LangText("_ParaSet_NotVerified").section(QStringLiteral("%s"), 0, 0).trimmed()))
            << text.toStdString();
        EXPECT_TRUE(text.contains(LangText("_Err_ReadData"))) << text.toStdString();
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        EXPECT_FALSE(frame->isVisible()) << className;
    }
}

TEST_F(BlockReadBack, AnUnconfirmedLayoutIsShownForReadingAndNeverWritten)
{
    const char* const gated[] = {"T_frmParaSet_K31", "T_frmParaSet_K31_Seagull", "T_frmParaSet_503",
                                 "T_frmParaSet_503_Seagull", "T_frmParaSet_TVK9", "T_frmParaSet_TVK9_Seagull"};
    for (const char* className : gated) {
        for (const bool unconfirmed : {true, false}) {
            ui.messages.clear();
            StartPrinter(PatternBlock());
            dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(className), nullptr));
            auto* frame = qobject_cast<T_frmParaSet_Frame*>(dialog.get());
            ASSERT_NE(frame, nullptr) << className;
            // As the main window hands it over: a dialog property with a text value.
            if (unconfirmed) frame->setProperty(T_frmParaSet_Frame::LayoutUnconfirmedProperty, QStringLiteral("true"));
            frame->show();
            ASSERT_TRUE(frame->ReadSucceeded()) << className;
            EXPECT_EQ(frame->LayoutUnconfirmed(), unconfirmed) << className;
            EXPECT_EQ(frame->lblLayoutUnconfirmed->isVisible(), unconfirmed) << className;
            EXPECT_EQ(frame->lblLayoutUnconfirmed->text(), LangText("_ParaSet_LayoutUnconfirmed")) << className;
            frame->btnSet->click();
            ASSERT_EQ(ui.messages.size(), 1u) << className;
            if (unconfirmed) {
                EXPECT_EQ(ui.messages[0].text, LangText("_ParaSet_LayoutUnconfirmedSet")) << className;
                EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
                EXPECT_EQ(Count("block-write"), 0) << className;
                EXPECT_TRUE(frame->isVisible()) << className;
            } else {
                EXPECT_EQ(ui.messages[0].text, LangText("_ParaSet_Verified")) << className;
                EXPECT_EQ(Count("block-write"), 1) << className;
            }
        }
    }
    // The setter is the same flag.
    StartPrinter(PatternBlock());
    dialog.reset(DialogFactory::Instance().Create(QStringLiteral("T_frmParaSet_K31_Seagull"), nullptr));
    auto* frame = qobject_cast<T_frmParaSet_Frame*>(dialog.get());
    ASSERT_NE(frame, nullptr);
    frame->SetLayoutUnconfirmed(true);
    EXPECT_TRUE(frame->property(T_frmParaSet_Frame::LayoutUnconfirmedProperty).toBool());
}

}  // namespace
}  // namespace paramdialogs
