// Every input of the tool windows is found in the accessibility tree by the text of the label
// beside it, in the language shown: as its name, or (lists on Linux, whose name is the entry
// chosen) through the label relation.
#include <QAccessible>
#include <QLabel>

#include "tools_fixture.h"

namespace toolstest {
namespace {

struct NamedControl {
    const char* window;
    const char* control;
    const char* label;  // the label whose text names the control
};

const NamedControl Controls[] = {
    {"T_frmPrinterStatus", "RichEdit1", "lblPrinterStatus"},
    {"T_frmCommandTest", "txtSleepTime", "lblRecycleTerTime"},
    {"T_frmCommandTest", "txtReadLen", "lblReadDataLen"},
    {"T_frmCommandTest", "txtReadData", "lblReadData"},
    {"T_frmCommandTest", "txtLoadFileName", "btnLoadFile"},
    {"T_frmPrintTextLabel", "txtPrintText", "lblContent"},
    {"T_frmPrintTextLabel", "txtPrintableWidth", "lblPrintableWidth"},
    {"T_frmPrintTextLabel", "txtPrintableHeigh", "lblPrintableHeight"},
    {"T_frmPrintText", "txtPrintText", "lblContent"},
    {"T_frmPrintText", "cmbInternationalCharacter", "lblInternationalCharacter"},
    {"T_frmLabelPreview", "cmbLabel", "lblLabel"},
    {"T_frmLabelPreview", "txtProblems", "lblProblems"},
};

bool NamedBy(QAccessibleInterface* accessible, const QString& labelText)
{
    if (accessible->text(QAccessible::Name) == labelText) return true;
    for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
        if (other && other->text(QAccessible::Name) == labelText) return true;
    return false;
}

class ToolAccessibility : public ToolTest {};

TEST_F(ToolAccessibility, InputsAreNamedByTheirLabels)
{
    for (const char* language : {"1033", "2052"}) {
        SetLanguageSection(QString::fromLatin1(language));
        for (const NamedControl& c : Controls) {
            SCOPED_TRACE(std::string(c.window) + "." + c.control + " " + language);
            StartPrinter({});
            QDialog* window = Show<QDialog>(c.window);
            ASSERT_TRUE(window);
            QWidget* control = window->findChild<QWidget*>(QString::fromLatin1(c.control));
            QWidget* label = window->findChild<QWidget*>(QString::fromLatin1(c.label));
            ASSERT_TRUE(control && label);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
            ASSERT_TRUE(accessible);
            const QString labelText = label->property("text").toString();
            EXPECT_FALSE(labelText.isEmpty());
            EXPECT_TRUE(NamedBy(accessible, labelText)) << accessible->text(QAccessible::Name).toStdString();
        }
    }
}

}  // namespace
}  // namespace toolstest
