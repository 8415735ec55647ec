// The Bluetooth PIN edits: masked on screen, with a show toggle beside them whose text comes
// from the language file in every language, reachable by name in the accessibility tree.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>

#include "PinEdit.h"
#include "print_fixture.h"

namespace blockdialogs {
namespace {

class PinEdits : public BlockDialogTest {
protected:
    // The base class must run first: it installs the program folder and writes an empty type
    // table. This second write replaces that table; in the other order the entries would be lost.
    void SetUp() override
    {
        BlockDialogTest::SetUp();
        WriteTypeTable({{"W72WithBT", ",BTTYPE,"}, {"X26_ParameterSetting_WithBT", ",BTTYPE,"}});
    }
};

// Goes through four dialogs that keep the PIN at different offsets and checks the mask, the
// toggle's text and place, the accessible names and finally the bytes written.
TEST_F(PinEdits, MaskedWithAShowToggleBeside)
{
    const struct {
        const char* className;
        int offset;
    } cases[] = {{"T_frmParaSet_W72", 231}, {"T_frmParaSet_V58", 25}, {"T_frmParaSet_V24", 20}, {"T_frmParaSet_X26", 20}};
    for (const auto& c : cases) {
        virtualprinter::Block block = PatternBlock();
        Lay(block, c.offset, {'4', '7', '1', '1'});
        Open(QString::fromLatin1(c.className), QStringLiteral("BTTYPE"), block);
        // An ASSERT that fails inside Open leaves only Open, not this test. Stopping here keeps
        // the lines below from using a dialog that is missing or was never read.
        if (HasFatalFailure()) return;
        auto* edit = Find<QLineEdit>("txtBTPWD");
        auto* toggle = Find<QCheckBox>("chkShow_txtBTPWD");
        // Find reports a missing control without ending the test and then returns null, so both
        // pointers are checked before they are used.
        ASSERT_TRUE(edit && toggle) << c.className;
        EXPECT_EQ(edit->text(), QStringLiteral("4711"));
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << c.className;
        // Were the language text missing, an empty toggle would equal an empty text and the next
        // comparison would prove nothing.
        EXPECT_FALSE(LangText(QStringLiteral("_ShowPIN")).isEmpty());
        EXPECT_EQ(toggle->text(), LangText(QStringLiteral("_ShowPIN"))) << c.className;
        EXPECT_EQ(toggle->accessibleName(), toggle->text()) << c.className;
        EXPECT_TRUE(toggle->isVisible() && toggle->isEnabled()) << c.className;
        // Beside the edit: same row, to its right.
        const QPoint editAt = edit->mapTo(dialog.get(), QPoint(0, edit->height() / 2));
        // Both points are the middle of a control's left edge in dialog coordinates, which makes
        // them comparable even if the controls have different parents.
        const QPoint toggleAt = toggle->mapTo(dialog.get(), QPoint(0, toggle->height() / 2));
        EXPECT_GT(toggleAt.x(), editAt.x()) << c.className;
        EXPECT_NEAR(toggleAt.y(), editAt.y(), edit->height()) << c.className;
        // The caption label names the edit itself, also in the accessibility tree.
        EXPECT_EQ(Find<QLabel>("lblBTPWD")->buddy(), edit) << c.className;
        EXPECT_FALSE(Find<QLabel>("lblBTPWD")->text().isEmpty());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(edit)->text(QAccessible::Name), Find<QLabel>("lblBTPWD")->text())
            << c.className;

        toggle->click();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal) << c.className;
        toggle->click();
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << c.className;
        // Showing the PIN changes nothing that is written.
        toggle->click();
        // The PIN is in plain view at this moment, after the third click, so the write is checked
        // in the state that differs from the usual one.
        dialog->btnSet->click();
        const Bytes written = PrinterBlock();
        EXPECT_EQ(Bytes(written.begin() + c.offset, written.begin() + c.offset + 4), Bytes({'4', '7', '1', '1'}));
    }
}

// PLAIN is not in the type table written by SetUp, and the edit starts out disabled. Enabling the
// edit directly must enable the toggle too, without any call on the toggle itself.
TEST_F(PinEdits, TheToggleFollowsTheEdit)
{
    Open("T_frmParaSet_V24", "PLAIN", PatternBlock());
    EXPECT_FALSE(Find<QLineEdit>("txtBTPWD")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("chkShow_txtBTPWD")->isEnabled());
    Find<QLineEdit>("txtBTPWD")->setEnabled(true);
    EXPECT_TRUE(Find<QCheckBox>("chkShow_txtBTPWD")->isEnabled());
}

TEST_F(PinEdits, ToggleTextInEveryLanguageOfTheFile)
{
    const QStringList sections = ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("List"))
                                     .split(u',', Qt::SkipEmptyParts);
    // An empty list would let the loop pass without checking a single language.
    ASSERT_FALSE(sections.isEmpty());
    QFile file(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR "files/TagsmithForLabelLanguage.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    for (const QString& section : sections) {
        // Only the sections the file holds are shown.
        if (!content.contains(QStringLiteral("[%1]").arg(section.trimmed()))) continue;
        // Names are trimmed because the list may have blanks around its commas. An empty result
        // means the section lacks the toggle's text, and the failure names that section.
        EXPECT_FALSE(ReadIniValue(LanguageFileName, section.trimmed(), QString::fromLatin1(PinEdit::RevealTextKey))
                         .isEmpty())
            << section.toStdString();
    }
}

}  // namespace
}  // namespace blockdialogs
