// The key dialogs reach their controls and settings by name: every such name exists for every
// dialog and printer type, and a control missing under its name is reported and skipped, not a
// crash.
#include <QComboBox>

#include "FormParaSet_K31P.h"
#include "FormParaSet_TextKey.h"
#include "keydialog_support.h"

namespace keydialogs {
namespace {

using KeyDialogLookup = KeyDialogTest;

// The QA and QB dialogs share the T_frmParaSet_TextKey base and K31P has a class of its own, so
// two casts cover the three dialogs. Any other dialog, or null, yields a non-empty list, so a
// comparison with the empty list fails instead of passing unnoticed.
QStringList UnknownNamesOf(QDialog* dialog)
{
    if (auto* frame = qobject_cast<T_frmParaSet_TextKey*>(dialog)) return frame->UnknownNames();
    if (auto* k31p = qobject_cast<T_frmParaSet_K31P*>(dialog)) return k31p->UnknownNames();
    return {QStringLiteral("<not a key dialog>")};
}

TEST_F(KeyDialogLookup, EveryNameTheDialogsReachExistsForEveryType)
{
    const struct {
        const char* className;
        const char* type;
        const char* profile;
    } cases[] = {
        {"T_frmParaSet_QA", "QA", "qa.profile"},
        {"T_frmParaSet_QA", "QA90", "qa.profile"},
        {"T_frmParaSet_QA", "QAE", "qa.profile"},
        {"T_frmParaSet_QB", "QB", "qb.profile"},
        {"T_frmParaSet_QB", "QBT", "qb.profile"},
        {"T_frmParaSet_QB", "QBC", "qb.profile"},
        {"T_frmParaSet_K31P", "K31P", "k31p.profile"},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.className) + " " + c.type;
        // The type must be set before the factory runs, because the dialog takes its shape from
        // the type lists.
        CurPrinterType = QString::fromLatin1(c.type);
        StartPrinter(c.profile);
        // The dialog comes straight from the factory and not through Show(), which would also show
        // it and so start the read. This leaves a moment to check the names as built, before
        // replies have changed any control.
        dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(c.className), nullptr));
        ASSERT_TRUE(dialog) << where;
        EXPECT_EQ(UnknownNamesOf(dialog.get()), QStringList()) << where << " before the read";
        dialog->show();
        EXPECT_EQ(UnknownNamesOf(dialog.get()), QStringList()) << where << " after the read";
    }
}

TEST_F(KeyDialogLookup, AControlMissingUnderItsNameIsReportedAndTheOthersStillWork)
{
    const struct {
        const char* className;
        const char* type;
        const char* profile;
        const char* renamed;
        const char* stillRead;  // a list that must show the printer's value all the same
    } cases[] = {
        {"T_frmParaSet_QA", "QA", "qa.profile", "cmbDensity", "cmbPrintSpeed"},
        {"T_frmParaSet_QB", "QB", "qb.profile", "txtIP3", "cmbDHCP"},
        {"T_frmParaSet_K31P", "K31P", "k31p.profile", "cmbBaudRate", "cmbDensity"},
    };
    for (const auto& c : cases) {
        const std::string where = std::string(c.className) + " without " + c.renamed;
        CurPrinterType = QString::fromLatin1(c.type);
        StartPrinter(c.profile);
        dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(c.className), nullptr));
        ASSERT_TRUE(dialog) << where;
        QWidget* control = dialog->findChild<QWidget*>(QString::fromLatin1(c.renamed));
        ASSERT_TRUE(control) << where;
        // The renaming falls between creation and showing, so both the read and the later Set run
        // without this control under its name.
        control->setObjectName(QStringLiteral("renamed"));
        // The list must hold exactly the one lost name; a second entry would mean that the
        // renaming also broke another lookup.
        EXPECT_EQ(UnknownNamesOf(dialog.get()), QStringList{QString::fromLatin1(c.renamed)}) << where;
        dialog->show();
        auto* other = dialog->findChild<QComboBox*>(QString::fromLatin1(c.stillRead));
        ASSERT_TRUE(other) << where;
        // A list whose setting was not read stands at -1, so an index of 0 or more shows that the
        // read went on past the missing control.
        EXPECT_GE(other->currentIndex(), 0) << where;
        // Storing skips the control it cannot find.
        if (auto* set = dialog->findChild<QPushButton*>(QStringLiteral("btnSet"))) set->click();
    }
}

}  // namespace
}  // namespace keydialogs
