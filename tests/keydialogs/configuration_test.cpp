// The shipped configuration: the parameter button of the QA, QA90, QB, QBT and K31P types
// leads to these dialogs, and every text they show exists in every shipped language.
#include "FormMain_Label.h"
#include "FormParaSet_K31P.h"
#include "FormParaSet_TextKey.h"
#include "IniFile.h"
#include "TestState.h"
#include "keydialog_support.h"
#include "IniTexts.h"

namespace keydialogs {
namespace {

TEST(ShippedConfiguration, ParameterButtonOpensTheKeyDialogs)
{
    TestStateGuard state;
    SetProgramFolder(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR));
    {
        // One window serves all five types. The dialog class must therefore follow CurPrinterType
        // at each call and not be fixed when the window is built.
        T_frmMain_Label window;
        for (const auto& [type, className] : std::vector<std::pair<QString, QString>>{
                 {"QA", "T_frmParaSet_QA"},
                 {"QA90", "T_frmParaSet_QA"},
                 {"QB", "T_frmParaSet_QB"},
                 {"QBT", "T_frmParaSet_QB"},
                 {"K31P", "T_frmParaSet_K31P"}}) {
            CurPrinterType = type;
            EXPECT_EQ(window.ParameterDialogClass(), className) << type.toStdString();
            // The configuration yields the class as plain text; without a registration under that
            // very name the factory could not create the dialog.
            EXPECT_TRUE(DialogFactory::Instance().IsRegistered(className)) << className.toStdString();
        }
    }
}

TEST(ShippedConfiguration, EveryTextOfTheKeyDialogsExistsInEveryLanguage)
{
    TestStateGuard state;
    SetProgramFolder(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR));
    const QStringList sections =
        ReadIniValue(LanguageFileName, QStringLiteral("LanguageCollect"), QStringLiteral("List")).split(u',');
    // Splitting an empty value still gives one empty section, so a missing list would show up here
    // as size 1.
    ASSERT_GE(sections.size(), 2);
    QStringList keys;
    for (const char* className : {"T_frmParaSet_QA", "T_frmParaSet_QB"}) {
        std::unique_ptr<QDialog> dialog(DialogFactory::Instance().Create(QString::fromLatin1(className), nullptr));
        // QA and QB share this base class, which supplies the keys. K31P does not go through it
        // and is asked directly below.
        auto* frame = qobject_cast<T_frmParaSet_TextKey*>(dialog.get());
        ASSERT_NE(frame, nullptr);
        keys += frame->LanguageKeys();
    }
    keys += T_frmParaSet_K31P().LanguageKeys();
    // Keys used by more than one dialog are looked up once for each language, so a missing text is
    // reported once.
    keys.removeDuplicates();
    // Trimming allows blanks around the commas of the list.
    for (const QString& section : sections)
        for (const QString& key : keys)
            EXPECT_FALSE(ReadIniValue(LanguageFileName, section.trimmed(), key).isEmpty())
                << key.toStdString() << " in [" << section.toStdString() << "]";
}

}  // namespace
}  // namespace keydialogs
