// The Preview button of the test-print windows and the command test: the label the input would
// print, drawn at the printer's resolution and label size, without the port ever being opened;
// the preview window's Save writes the shown label as a PNG.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "CommandText.h"
#include "FormCommandTest.h"
#include "FormLabelPreview.h"
#include "FormPrintText.h"
#include "FormPrintText_Label.h"
#include "LabelPreview.h"
#include "ScriptedLibrary.h"
#include "TestPrintJobs.h"
#include "tools_fixture.h"

namespace toolstest {
namespace {

// The current page of the command test window, in text view.
QPlainTextEdit* TextPage(QDialog* window)
{
    // The cast is not checked at run time, so the helper may be used only with windows opened as
    // T_frmCommandTest.
    auto* commandTest = static_cast<T_frmCommandTest*>(window);
    // The view is switched before the caller sets its text; afterwards the switch would try to
    // convert that text as hexadecimal.
    commandTest->rdoChar->setChecked(true);
    return commandTest->CurrentPage();
}

// Splits at the middle of the grey scale, so smoothed edges count as either black or white.
bool Black(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// QRect's bottom and right are the last row and column inside it, hence the "<=". QRect(10, 20,
// 30, 4) covers x 10 to 39 and y 20 to 23, 120 dots. The area must lie within the image.
int BlackDotsIn(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += Black(image, x, y);
    return count;
}

// Puts a recording library behind the three printer bindings, so a test can count the calls a
// preview makes to the port.
class Preview : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // Every library records its calls: a preview must open no port.
        ScriptedLibrary::Reset();
        for (PrinterBinding* binding : {&TsplBinding(), &CpclBinding(), &EscBinding()})
            binding->SetApi(ScriptedLibrary::Api());
    }

    // The preview is found as a child of the window that opened it; the result is null when none
    // was opened.
    static T_frmLabelPreview* PreviewOf(QWidget* window) { return window->findChild<T_frmLabelPreview*>(); }
    static QImage Shown(T_frmLabelPreview* preview) { return preview->lblPicture->pixmap().toImage(); }

    // Opens the window, lets fill type the input and presses Preview.
    T_frmLabelPreview* PressPreview(const char* className, const std::function<void(QDialog*)>& fill)
    {
        // Returns null when the window or its preview did not open; the tests for refused input
        // rely on that. The button is found by its object name, which lets one helper serve
        // windows of different classes.
        QDialog* window = Show<QDialog>(className, "80");
        if (!window) return nullptr;
        fill(window);
        window->findChild<QPushButton*>(QStringLiteral("btnPreview"))->click();
        QApplication::processEvents();
        return PreviewOf(window);
    }
};

// One input with the picture it must give. The black and white points lie on both sides of the
// drawn edges, so a shift by a single dot is noticed.
struct WindowCase {
    const char* name;
    const char* className;
    int32_t protocol;
    std::function<void(QDialog*)> fill;
    QSize size;
    int labels;
    std::vector<QPoint> black;
    std::vector<QPoint> white;
    QRect inked;  // every black dot lies here (empty: not checked)
};

TEST_F(Preview, EachWindowShowsWhatItWouldPrintWithoutOpeningThePort)
{
    const WindowCase cases[] = {
        {"test label: one text line in its cell on the label size typed",
         "T_frmPrintTextLabel",
         ProtocolTspl,
         [](QDialog* w) {
             auto* window = static_cast<T_frmPrintTextLabel*>(w);
             window->txtPrintText->setPlainText(QStringLiteral("HH"));
             // At 203 dpi 40 mm is 319.7 dots and 20 mm is 159.8, which gives the 320 by 160
             // picture. No black points are listed, as the dots of a letter depend on the font.
             window->txtPrintableWidth->setText(QStringLiteral("40"));
             window->txtPrintableHeigh->setText(QStringLiteral("20"));
         },
         {320, 160},
         1,
         {},
         {{5, 5}, {300, 150}},
         QRect(TestPrintX, TestPrintFirstY, 100, TestPrintLineStep)},
        {"test text on a CPCL printer: the typed job's box on the paper width",
         "T_frmPrintText",
         ProtocolCpcl,
         [](QDialog* w) {
             // The height of 120 comes from the job's first line. The box includes both corners:
             // 99 - 20 + 1 is 80 wide and 79 - 30 + 1 is 50 high. Its line is 3 dots thick, so x
             // 22 is still black and the middle is white.
             static_cast<T_frmPrintText*>(w)->txtPrintText->setPlainText(
                 QStringLiteral("! 0 200 200 120 1\nBOX 20 30 99 79 3\nPRINT"));
         },
         {384, 120},
         1,
         {{20, 30}, {99, 30}, {20, 79}, {99, 79}, {22, 50}},
         {{19, 30}, {60, 55}, {100, 79}, {20, 80}},
         QRect(20, 30, 80, 50)},
        {"command test on a TSPL printer: a bar printed twice",
         "T_frmCommandTest",
         ProtocolTspl,
         [](QDialog* w) {
             // The bar starts at 10,20 and is 30 wide and 4 high, so its last dot is 39,23. The
             // two copies count as two labels in the list.
             TextPage(w)->setPlainText(
                 QStringLiteral("SIZE 40 mm,20 mm\nCLS\nBAR 10,20,30,4\nPRINT 1,2"));
         },
         {320, 160},
         2,
         {{10, 20}, {39, 23}},
         {{9, 20}, {40, 20}, {10, 24}},
         QRect(10, 20, 30, 4)},
        {"command test, hexadecimal page: the bytes as parsed",
         "T_frmCommandTest",
         ProtocolTspl,
         [](QDialog* w) {
             auto* window = static_cast<T_frmCommandTest*>(w);
             // The page is built with a space between the bytes, which the parser takes as a
             // separator.
             window->rdoHex->setChecked(true);
             // SIZE 10 mm,5 mm / BAR 1,2,3,4 / PRINT 1
             window->CurrentPage()->setPlainText(QString::fromLatin1(
                 QByteArray("SIZE 10 mm,5 mm\r\nBAR 1,2,3,4\r\nPRINT 1\r\n").toHex(' ')));
         },
         {80, 40},
         1,
         {{1, 2}, {3, 5}},
         {{0, 2}, {4, 2}, {1, 6}},
         QRect(1, 2, 3, 4)},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is emptied for each case, so the counts of open and write below belong to
        // this preview alone.
        ScriptedLibrary::ClearCalls();
        CurProtocol = c.protocol;
        T_frmLabelPreview* preview = PressPreview(c.className, c.fill);
        ASSERT_TRUE(preview) << MessageTexts().join(u'\n').toStdString();
        EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join(u'\n').toStdString();
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(preview->cmbLabel->count(), c.labels);
        const QImage shown = Shown(preview);
        // Fatal, because the points below are read from the picture and must lie inside it.
        ASSERT_EQ(shown.size(), c.size);
        for (const QPoint& p : c.black) EXPECT_TRUE(Black(shown, p.x(), p.y())) << p.x() << "," << p.y();
        for (const QPoint& p : c.white) EXPECT_FALSE(Black(shown, p.x(), p.y())) << p.x() << "," << p.y();
        const int all = BlackDotsIn(shown, shown.rect());
        // A blank picture would pass the next check with 0 equal to 0, so there must be some black
        // dots first.
        EXPECT_GT(all, 0);
        EXPECT_EQ(BlackDotsIn(shown, c.inked), all) << "dots outside the drawn item";
        EXPECT_EQ(ScriptedLibrary::Count("open"), 0);
        EXPECT_EQ(ScriptedLibrary::Count("write"), 0);
        EXPECT_TRUE(printer == nullptr || printer->transcript().empty());
    }
}

TEST_F(Preview, ResolutionComesFromTheTypeTable)
{
    // Each entry lists its types between commas. "OTHER" is in neither list and must fall back to
    // 203 dpi.
    WriteTypeTable({{"Dpi300", ",T300,"}, {"Dpi600", ",T600,"}});
    const std::pair<const char*, int> cases[] = {{"T300", 300}, {"T600", 600}, {"OTHER", 203}};
    for (const auto& [type, dpi] : cases) {
        SCOPED_TRACE(type);
        CurPrinterType = QString::fromLatin1(type);
        T_frmLabelPreview* preview = PressPreview("T_frmPrintTextLabel", [](QDialog* w) {
            auto* window = static_cast<T_frmPrintTextLabel*>(w);
            window->txtPrintText->setPlainText(QStringLiteral("A"));
            window->txtPrintableWidth->setText(QStringLiteral("50"));
            window->txtPrintableHeigh->setText(QStringLiteral("25"));
        });
        ASSERT_TRUE(preview);
        // At 300 dpi 50 mm is 590.55 dots and becomes 591, while 25 mm is 295.28 and becomes 295.
        // The sizes are rounded to the nearest dot, not cut off.
        EXPECT_EQ(Shown(preview).size(), QSize(int(std::lround(50 * dpi / 25.4)), int(std::lround(25 * dpi / 25.4))));
        EXPECT_TRUE(preview->lblSize->text().contains(QString::number(dpi)));
    }
}

TEST_F(Preview, NothingToDrawIsSaidAndNoWindowOpens)
{
    // An empty text, and a hexadecimal page with a faulty piece.
    CurProtocol = ProtocolTspl;
    // The fill does nothing, so the text stays empty and the preview is refused with a message.
    EXPECT_FALSE(PressPreview("T_frmPrintTextLabel", [](QDialog*) {}));
    EXPECT_FALSE(PressPreview("T_frmCommandTest", [](QDialog* w) {
        auto* window = static_cast<T_frmCommandTest*>(w);
        window->rdoHex->setChecked(true);
        window->CurrentPage()->setPlainText(QStringLiteral("1B 4"));
    }));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, SharedText(QStringLiteral("_Err_ImportNull")));
    // The expected text is built by the function that words parser faults, so the check holds
    // whatever the wording is.
    EXPECT_EQ(ui.messages[1].text, HexCommandFaultText(ParseHexCommand(QStringLiteral("1B 4"))));
    EXPECT_EQ(ScriptedLibrary::Count("open"), 0);
}

TEST_F(Preview, WhatCannotBeDrawnIsListedBesideThePicture)
{
    CurProtocol = ProtocolTspl;
    T_frmLabelPreview* preview = PressPreview("T_frmCommandTest", [](QDialog* w) {
        TextPage(w)->setPlainText(
            QStringLiteral("SIZE 10 mm,5 mm\nCLS\nFROBNICATE 1\nPRINT 1"));
    });
    ASSERT_TRUE(preview);
    // The unknown command does not stop the drawing: the label still has its full size of 10 by 5
    // mm.
    EXPECT_EQ(Shown(preview).size(), QSize(80, 40));
    EXPECT_TRUE(preview->txtProblems->toPlainText().contains(QStringLiteral("FROBNICATE"))) << preview->txtProblems->toPlainText().toStdString();
    EXPECT_TRUE(preview->txtProblems->toPlainText().contains(QStringLiteral("(line 3)")));
}

class PreviewSave : public Preview {
protected:
    // A small label with one bar at 2,3 that is 5 wide and 6 high, so it covers x 2 to 6 and y 3
    // to 8.
    T_frmLabelPreview* BarPreview()
    {
        CurProtocol = ProtocolTspl;
        return PressPreview("T_frmCommandTest", [](QDialog* w) {
            TextPage(w)->setPlainText(
                QStringLiteral("SIZE 10 mm,5 mm\nCLS\nBAR 2,3,5,6\nPRINT 1"));
        });
    }
    QTemporaryDir folder;
};

TEST_F(PreviewSave, SaveWritesTheShownLabelAsPng)
{
    T_frmLabelPreview* preview = BarPreview();
    ASSERT_TRUE(preview);
    const QString path = folder.filePath(QStringLiteral("bar.png"));
    ui.fileDialogAnswers = {path};
    preview->btnSave->click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.suggestedSaveNames, std::vector<QString>{QStringLiteral("label.png")});
    // Read back from the disk, so the checks apply to the file and not to the picture in the
    // window.
    const QImage saved(path);
    ASSERT_EQ(saved.size(), QSize(80, 40));
    EXPECT_TRUE(Black(saved, 2, 3));
    EXPECT_TRUE(Black(saved, 6, 8));
    EXPECT_FALSE(Black(saved, 7, 3));
    // 5 by 6 dots and nothing else: the file holds the label without any frame from the window.
    EXPECT_EQ(BlackDotsIn(saved, saved.rect()), 30);
    // PNG stores the resolution in dots per metre: 203 / 0.0254 is 7992.1, saved as 7992. It lets
    // other programs show the label at its real size.
    EXPECT_EQ(saved.dotsPerMeterX(), int(std::lround(203 / 0.0254)));
}

TEST_F(PreviewSave, CancelWritesNothingAndAnUnwritableFileIsNamed)
{
    T_frmLabelPreview* preview = BarPreview();
    ASSERT_TRUE(preview);
    // An empty name is what Qt's file dialogs return when the user cancels.
    ui.fileDialogAnswers = {QString()};
    preview->btnSave->click();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // The folder "missing" does not exist, so the file cannot be created and saving has to fail.
    const QString path = folder.filePath(QStringLiteral("missing/bar.png"));
    ui.fileDialogAnswers = {path};
    preview->btnSave->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(ui.messages[0].text.contains(path)) << ui.messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace toolstest
