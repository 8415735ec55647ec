// Every block dialog the function dispatch can open is registered with the dialog factory, and
// its layout table and caption table name only controls the dialog has.
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "DialogFactory.h"
#include "FormParaSet_Frame.h"

namespace {

// The block dialogs of the dispatch table, its older-firmware variants and its fallback.
const char* const BlockDialogs[] = {
    "T_frmParaSet_K31",
    "T_frmParaSet_K31_Seagull",
    "T_frmParaSet_W72",
    "T_frmParaSet_V58",
    "T_frmParaSet_V24",
    "T_frmParaSet_X26",
    "T_frmParaSet_J17D",
    "T_frmParaSet_B5",
    "T_frmParaSet_J17S",
    "T_frmParaSet_X63",
    "T_frmParaSet_ORB",
    "T_frmParaSet_TMR226",
    "T_frmParaSet_TVK9",
    "T_frmParaSet_TVK9_Seagull",
    "T_frmParaSet_503",
    "T_frmParaSet_503_Seagull",
    "T_frmParaSet_503_RQN88K",
    "T_frmParaSet_TMR",
};

TEST(BlockDialogRegistry, EveryDialogIsRegisteredAndItsTablesNameItsControls)
{
    for (const char* className : BlockDialogs) {
        const QString name = QString::fromLatin1(className);
        ASSERT_TRUE(DialogFactory::Instance().IsRegistered(name)) << className;
        std::unique_ptr<QDialog> created(DialogFactory::Instance().Create(name, nullptr));
        auto* frame = qobject_cast<T_frmParaSet_Frame*>(created.get());
        ASSERT_TRUE(frame) << className;
        EXPECT_EQ(frame->objectName(), name);
        ASSERT_FALSE(frame->LayoutRows().empty()) << className;
        for (const BlockFieldRow& row : frame->LayoutRows()) {
            // A row without a control is a byte the dialog derives.
            if (QLatin1String(row.control).isEmpty()) continue;
            EXPECT_TRUE(frame->Control(QString::fromLatin1(row.control))) << className << ": row " << row.control;
        }
        for (const CaptionKeyRow& caption : frame->CaptionKeys())
            EXPECT_TRUE(frame->Control(QString::fromLatin1(caption.control)))
                << className << ": caption " << caption.control;
    }
}

// The dialogs take their rows from the toolkit-free layout table, which the command line uses too.
TEST(BlockDialogRegistry, DialogRowsAreTheLayoutTable)
{
    for (const char* className : BlockDialogs) {
        const QString name = QString::fromLatin1(className);
        std::unique_ptr<QDialog> created(DialogFactory::Instance().Create(name, nullptr));
        auto* frame = qobject_cast<T_frmParaSet_Frame*>(created.get());
        ASSERT_TRUE(frame) << className;
        const std::optional<std::vector<BlockFieldRow>> table = BlockLayoutOfDialog(name);
        ASSERT_TRUE(table.has_value()) << className;
        ASSERT_EQ(table->size(), frame->LayoutRows().size()) << className;
        for (size_t i = 0; i < table->size(); ++i) {
            const BlockFieldRow& expected = (*table)[i];
            const BlockFieldRow& row = frame->LayoutRows()[i];
            EXPECT_EQ(QLatin1String(row.control), QLatin1String(expected.control)) << className;
            EXPECT_EQ(row.offset, expected.offset) << className << ": " << row.control;
            EXPECT_EQ(row.width, expected.width) << className << ": " << row.control;
            EXPECT_EQ(row.encoding, expected.encoding) << className << ": " << row.control;
            EXPECT_EQ(row.items, expected.items) << className << ": " << row.control;
        }
    }
    EXPECT_FALSE(BlockLayoutOfDialog(QStringLiteral("T_frmParaSet_QA")).has_value());
}

// Enter never writes: no button of any registered dialog is a default button or becomes one
// with the focus, so only a deliberate click reaches a printer.
TEST(DialogRegistry, NoButtonOfAnyDialogTakesEnter)
{
    const QStringList names = DialogFactory::Instance().RegisteredNames();
    ASSERT_TRUE(names.contains(QStringLiteral("T_frmParaSet_QA")) && names.contains(QStringLiteral("TfrmDLFile")));
    for (const QString& name : names) {
        std::unique_ptr<QDialog> created(DialogFactory::Instance().Create(name, nullptr));
        ASSERT_TRUE(created) << name.toStdString();
        for (const QPushButton* button : created->findChildren<QPushButton*>())
            EXPECT_FALSE(button->autoDefault() || button->isDefault())
                << name.toStdString() << ": " << button->objectName().toStdString();
    }
}

}  // namespace
