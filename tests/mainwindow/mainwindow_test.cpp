// The main window: start-up, the printer list and its selection, the function grid, list
// management and the connection test.
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "FormPrinterManage_Label.h"
#include "LanguageFont.h"
#include "QtUiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "window_fixture.h"
#include "StartupConfiguration.h"

namespace {

// Joins the first three columns with the bar that PrinterList.txt uses, so a row can be compared
// with a line of the file. A column without text still leaves its bar: a row holding only K31
// becomes "K31||".
QStringList Rows(const QTreeWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.append(item->text(0) + "|" + item->text(1) + "|" + item->text(2));
    }
    return rows;
}

// Reads the selection rather than the current item, since Qt keeps the two apart and a row can be
// current without being selected. Gives -1 when nothing is selected; with several selected rows it
// would report just the first one returned.
int SelectedRow(const QTreeWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

// Calls the click handler directly, with no mouse event, so it works on a window that was never
// shown. The current item has to be set first because the handler takes no row argument. The row
// must exist: topLevelItem gives null for an index out of range.
void ClickRow(T_frmMain_Label& window, int row)
{
    window.lvPrinterList->setCurrentItem(window.lvPrinterList->topLevelItem(row));
    window.lvPrinterListClick();
}

}  // namespace

// ---- Start-up ----------------------------------------------------------------------------------

TEST_F(WindowTest, BlankPrinterListIsRewrittenToTheFirstCompanyTypeOnUsb)
{
    // The file exists and has three lines, but each holds only white space, so it yields no entry
    // and start-up falls back to a default one.
    WriteFile("PrinterList.txt", "\r\n   \r\n\t\r\n");
    T_frmMain_Label& w = StartWindow();
    EXPECT_EQ(ReadFile("PrinterList.txt"), QByteArray("K31|USB|USB\r\n"));
    EXPECT_EQ(Rows(w.lvPrinterList), QStringList{"K31|USB|USB"});
    EXPECT_EQ(SelectedRow(w.lvPrinterList), 0);
    EXPECT_EQ(CurPrinterType, "K31");
    EXPECT_EQ(CurPortString, "USB");
    EXPECT_FALSE(w.btnDeletePrinter->isEnabled());
}

TEST_F(WindowTest, MissingCompanyListAndPrinterListGiveAnEmptyWindowWithoutWriting)
{
    // With no company types there is nothing to build a default entry from, unlike the blank list
    // above, which is replaced by a K31 line.
    WriteCompanyList({});
    T_frmMain_Label& w = StartWindow();
    EXPECT_EQ(w.lvPrinterList->topLevelItemCount(), 0);
    // This test never writes the list itself, so a file found here could only come from start-up.
    EXPECT_FALSE(QFile::exists(FilesPath() + "PrinterList.txt"));
    EXPECT_FALSE(w.btnDeletePrinter->isEnabled());
    // The window stays usable: the always-shown functions are laid out, list buttons do no harm.
    EXPECT_TRUE(w.btnParameterSetting->isVisibleTo(&w));
    // The handlers are called directly, which bypasses the disabled state of a button. With no row
    // to work on they must return quietly; the check on the recorded messages also shows that no
    // deletion question was asked.
    w.btnModifyPrinterClick();
    w.btnDeletePrinterClick();
    w.lvPrinterListClick();
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WindowTest, ShortListLinesShowWhatTheyHave)
{
    WritePrinterList({"K31", "W72|NET", "X26|NET|NET,10.0.0.9|extra"});
    T_frmMain_Label& w = StartWindow();
    EXPECT_EQ(Rows(w.lvPrinterList), (QStringList{"K31||", "W72|NET|", "X26|NET|NET,10.0.0.9"}));
    EXPECT_EQ(CurPrinterType, "K31");
    // Row 0 is selected at start and has no third field, so the port string is empty rather than
    // some default port.
    EXPECT_EQ(CurPortString, "");
    ClickRow(w, 2);
    EXPECT_EQ(CurPortString, "NET,10.0.0.9");
}

TEST_F(WindowTest, CaptionIsTheCaptionTextTwoBlanksAndTheVersion)
{
    WritePrinterList({"K31|USB|USB"});
    T_frmMain_Label& w = StartWindow();
    EXPECT_EQ(w.windowTitle(), "Label Tool  V9.9");
}

TEST_F(WindowTest, LanguageSwitchIsTheFirstArgumentMatchedExactly)
{
    WritePrinterList({"K31|USB|USB"});
    // The two language sections get different captions, so the window title shows which section
    // was really read and not just which one was chosen.
    WriteLanguageFile(EnglishTexts, {{"FormMain_Label_Caption", "Chinese"}});
    // Makes Chinese the system language. A start that ignores its arguments therefore lands in
    // section 2052, and only a recognised -EN can lead to 1033.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    struct Case {
        QStringList arguments;
        QString section;
        QString caption;
    } cases[] = {
        {{"-EN"}, "1033", "Label Tool  V9.9"},
        {{"-en"}, "2052", "Chinese  V9.9"},  // lower case is ignored: the system language holds
        {{"-CN"}, "2052", "Chinese  V9.9"},
        {{"--demo", "-EN"}, "2052", "Chinese  V9.9"},  // only the first argument counts
        {{}, "2052", "Chinese  V9.9"},
    };
    for (const Case& c : cases) {
        // Each case needs a start of its own, or the language chosen by the case before would
        // still hold. The program folder is set again after the reset so that the window finds
        // this test's files.
        ResetConfigurationState();
        SetProgramFolder(HomePath());
        T_frmMain_Label& w = StartWindow(c.arguments);
        EXPECT_EQ(CurLanguageSection(), c.section) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(w.windowTitle(), c.caption) << c.arguments.join(' ').toStdString();
    }
    // The environment belongs to the whole process, so a variable left set would turn later tests
    // Chinese. The loop uses EXPECT, which carries on after a failure; a failing ASSERT would
    // leave the function before this line.
    qunsetenv("LC_ALL");
}

TEST_F(WindowTest, ModelComesFromThePrinterMapWithRx100AsDefault)
{
    // Only W72 is mapped. K31, the row selected at start, has no entry and so shows the default,
    // while the click on row 1 shows the mapped name.
    WriteIni("PrinterMap.ini", "Map", {{"W72", "W72-MODEL"}});
    WritePrinterList({"K31|USB|USB", "W72|USB|USB"});
    T_frmMain_Label& w = StartWindow();
    EXPECT_EQ(CurSdkModel, "RX100");
    ClickRow(w, 1);
    EXPECT_EQ(CurSdkModel, "W72-MODEL");
    // Checked after the change of model: the last library call succeeded and a printer object
    // exists for the newly selected type.
    EXPECT_EQ(LastResult.load(), 0);
    EXPECT_NE(TsplBinding().Handle(), nullptr);
}

// ---- Selection ---------------------------------------------------------------------------------

TEST_F(WindowTest, SelectionSetsTheCurrentPrinterAndIsRememberedAcrossReload)
{
    WritePrinterList({"K31|USB|USB", "W72|COM|COM3,BAUDRATE_9600", "X26|NET|NET,192.168.1.5"});
    T_frmMain_Label& w = StartWindow();
    ClickRow(w, 1);
    EXPECT_EQ(w.SavedIndex(), 1);
    EXPECT_EQ(CurPrinterType, "W72");
    EXPECT_EQ(CurPortString, "COM3,BAUDRATE_9600");
    // The second change goes through the key handler instead of the click handler. Both must
    // update the current printer and the saved index; setting the current item stands for what an
    // arrow key does before it is released.
    w.lvPrinterList->setCurrentItem(w.lvPrinterList->topLevelItem(2));
    w.lvPrinterListKeyUp();
    EXPECT_EQ(CurPrinterType, "X26");
    EXPECT_EQ(w.SavedIndex(), 2);
}

TEST_F(WindowTest, ClickOnEmptySpaceKeepsTheSelectionAndChangesNothing)
{
    WritePrinterList({"K31|USB|USB", "W72|NET|NET,10.1.1.1"});
    T_frmMain_Label& w = StartWindow();
    // Real mouse events and row positions need a window that is laid out and on screen, so this
    // test shows it and waits, unlike the tests that call handlers directly.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ClickRow(w, 1);
    // Remembered so that the handle can be compared after the click. The type and port would look
    // the same even if the printer had been opened anew; a changed handle would give that away.
    void* printerObject = TsplBinding().Handle();

    // Below the last row of the list.
    const QPoint below(20, w.lvPrinterList->viewport()->height() - 5);
    // Guards the premise: if the list were too short for its rows, the point would hit one and the
    // test would prove nothing.
    ASSERT_FALSE(w.lvPrinterList->indexAt(below).isValid());
    QTest::mouseClick(w.lvPrinterList->viewport(), Qt::LeftButton, {}, below);

    EXPECT_EQ(SelectedRow(w.lvPrinterList), 1);
    EXPECT_EQ(w.SavedIndex(), 1);
    EXPECT_EQ(CurPrinterType, "W72");
    EXPECT_EQ(TsplBinding().Handle(), printerObject);  // no new printer object

    // A click on a row selects it.
    const QRect firstRow = w.lvPrinterList->visualItemRect(w.lvPrinterList->topLevelItem(0));
    // Sent as a real event, so it also covers the connection from the list to its handler, which
    // ClickRow skips.
    QTest::mouseClick(w.lvPrinterList->viewport(), Qt::LeftButton, {}, firstRow.center());
    EXPECT_EQ(CurPrinterType, "K31");
    EXPECT_EQ(w.SavedIndex(), 0);
}

TEST_F(WindowTest, SelectedRowIsDrawnWhiteOnNavy)
{
    WritePrinterList({"K31|USB|USB", "W72|USB|USB"});
    T_frmMain_Label& w = StartWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Taken from the viewport, because visualItemRect gives its rectangles in viewport
    // coordinates. Row 0 is the selected one, as no row has been clicked since start.
    const QImage picture = w.lvPrinterList->viewport()->grab().toImage();
    const QRect selected = w.lvPrinterList->visualItemRect(w.lvPrinterList->topLevelItem(0));
    const QRect other = w.lvPrinterList->visualItemRect(w.lvPrinterList->topLevelItem(1));
    // A point in the third column, right of any text.
    const int x = 120 + 80 + 130;
    EXPECT_EQ(picture.pixelColor(x, selected.center().y()), QColor(0, 0, 128));
    EXPECT_EQ(picture.pixelColor(x, other.center().y()), QColor(Qt::white));
    bool whiteText = false;
    // Scans the middle line of the selected row for one bright pixel of the first column's text.
    // Navy has a lightness of (0 + 128) / 2 = 64, so a value above 200 cannot be the background. A
    // range is searched because the exact place of a glyph's strokes depends on the font.
    for (int px = 2; px < 60 && !whiteText; ++px)
        whiteText = picture.pixelColor(px, selected.center().y()).lightness() > 200;
    EXPECT_TRUE(whiteText);
}

// ---- Function grid -------------------------------------------------------------------------------

struct GridCase {
    // Printed through SCOPED_TRACE when a check fails, since all cases share the same loop and the
    // same lines.
    const char* name;
    // Maps a key to a comma-separated list of printer types. An Is key shows its button for the
    // listed types, while the NIs key hides a button that is otherwise shown.
    IniSection parameterSet;
    QStringList visible;  // in grid order
    // 60 for each started row of two buttons plus 30: 5 or 6 buttons fill 3 rows and give 210, 7
    // or 8 give 270, and 12 give 390.
    int groupBoxHeight;
};

TEST_F(WindowTest, FunctionGridPlacesTheShownButtonsRowByRow)
{
    // The window is started for K31 in each case, so only lists naming exactly K31 have an effect.
    // An empty section gives the default set of six buttons. Hiding btnStartLearn moves the later
    // buttons up one place instead of leaving a gap.
    const GridCase cases[] = {
        {"learning shown, optional buttons hidden", {}, {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnParameterSetting", "btnFactorySetting"}, 210},
        {"learning hidden", {{"NIsbtnStartLearn", ",K31,"}}, {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnParameterSetting", "btnFactorySetting"}, 210},
        {"everything",
         {{"IsbtnDLF", ",K31,"}, {"IsbtnModel", ",K31,"}, {"x1", ",K31,"}, {"IsbtnDLFont", ",K31,"}, {"IsbtnCommandTest", ",K31,"}, {"IsbtnPrinterStatus", ",K31,"}},
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnParameterSetting",
          "btnFactorySetting", "Button2", "btnModelTest", "Button3", "Button1", "btnCommandTest", "Button4"},
         390},
        // Whole names only: K31 is not K31P.
        {"whole names", {{"NIsbtnStartLearn", ",K31P,"}, {"IsbtnModel", ",K31P,AK31,"}, {"IsbtnDLF", "XK31,"}}, {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnParameterSetting", "btnFactorySetting"}, 210},
        // A list written without its outer commas still names its first and last types.
        {"no outer commas", {{"IsbtnDLF", "K31"}, {"IsbtnPrinterStatus", "W72,K31"}, {"NIsbtnStartLearn", "K31P,W72"}}, {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnParameterSetting", "btnFactorySetting", "Button2", "Button4"}, 270},
        {"one optional", {{"IsbtnPrinterStatus", ",W72,K31,"}}, {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnParameterSetting", "btnFactorySetting", "Button4"}, 270},
    };
    WritePrinterList({"K31|USB|USB"});
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteParameterSet(c.parameterSet);
        // The parameter file has just been rewritten under the same name, so cached contents from
        // the previous case must go before the next start reads it.
        IniFile::ClearCache();
        ResetConfigurationState();
        SetProgramFolder(HomePath());
        T_frmMain_Label& w = StartWindow();
        const QList<QPushButton*> all = w.gpbFunction->findChildren<QPushButton*>();
        int shown = 0;
        // The window is not shown in this test, so isVisible would be false for each button.
        // isVisibleTo asks whether the button would appear if the window did.
        for (QPushButton* button : all) shown += button->isVisibleTo(&w) ? 1 : 0;
        // Together with the loop below, the equal count proves that no button outside the expected
        // list is shown.
        EXPECT_EQ(shown, c.visible.size());
        EXPECT_EQ(w.FunctionGridCounter(), c.visible.size());
        for (int k = 0; k < c.visible.size(); ++k) {
            auto* button = w.gpbFunction->findChild<QPushButton*>(c.visible[k]);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisibleTo(&w)) << c.visible[k].toStdString();
            // Even places go to the left column at x 33, odd ones to the right column after a
            // second gap of 33. For k = 5 the row is 5 / 2 = 2, so y is 2 * 60 + 25 = 145.
            EXPECT_EQ(button->pos(), QPoint(k % 2 == 0 ? 33 : 66 + button->width(), (k / 2) * 60 + 25))
                << c.visible[k].toStdString();
        }
        EXPECT_EQ(w.gpbFunction->height(), c.groupBoxHeight);
        // Takes off the fixed 30 to leave the rows alone; what lies below the grid moves with this
        // value. A box of 210 gives 180, so btnDFU and btnQuit sit at 175 + 180 + 40 = 395 and the
        // form height is 468. A box of 390 gives 575 and 648.
        const int rowsHeight = c.groupBoxHeight - 30;
        EXPECT_EQ(w.btnDFU->y(), 175 + rowsHeight + 40);
        EXPECT_EQ(w.btnQuit->y(), 175 + rowsHeight + 40);
        EXPECT_EQ(w.btnQuit->geometry().right(), w.gpbFunction->geometry().right());
        EXPECT_EQ(w.FormHeight(), 175 + rowsHeight + 33 + 80);
        // Nothing below the bottom row is cut off.
        EXPECT_LE(w.btnQuit->geometry().bottom(), w.height());
    }
}

TEST_F(WindowTest, StatusAndCommandTestButtonsFollowTheFileAtEverySelection)
{
    WritePrinterList({"K31|USB|USB", "W72|USB|USB"});
    T_frmMain_Label& w = StartWindow();
    EXPECT_FALSE(w.Button4->isVisibleTo(&w));
    // Keys read at start keep their start value; these two are read anew.
    WriteParameterSet({{"IsbtnPrinterStatus", ",K31,"}, {"IsbtnCommandTest", ",K31,"}, {"IsbtnDLF", ",K31,"}});
    // Without this the next selection could be served from the cached file, and the new keys would
    // go unseen.
    IniFile::ClearCache();
    // Row 0 is already selected. The handler still reads the two keys again, so no change of row
    // is needed for the buttons to appear.
    ClickRow(w, 0);
    EXPECT_TRUE(w.Button4->isVisibleTo(&w));
    EXPECT_TRUE(w.btnCommandTest->isVisibleTo(&w));
    EXPECT_FALSE(w.Button2->isVisibleTo(&w));
    ClickRow(w, 1);
    EXPECT_FALSE(w.Button4->isVisibleTo(&w));
}

// ---- List management -------------------------------------------------------------------------------

class DeleteTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines after it write into the test's files and
        // use the recorder that the fixture provides.
        WindowTest::SetUp();
        WritePrinterList({"A|USB|USB", "B|USB|USB", "C|USB|USB", "D|USB|USB", "E|USB|USB"});
        // The user agrees to each deletion; without an answer the recorder says Cancel.
        ui.agreeToQuestions = true;
    }
};

TEST_F(DeleteTest, DeletingTheLastRowSelectsTheNewLastRow)
{
    T_frmMain_Label& w = StartWindow();
    ClickRow(w, 4);
    w.btnDeletePrinterClick();
    // ASSERT rather than EXPECT, because the next lines index the vector and would read past its
    // end if no question had been recorded.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Delete this printer?");
    EXPECT_EQ(ui.messages[0].caption, "Warning");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(Rows(w.lvPrinterList).size(), 4);
    // Row 4 no longer exists after the deletion, so the selection falls back to the new last
    // index, 3, and the current printer and saved index follow it.
    EXPECT_EQ(SelectedRow(w.lvPrinterList), 3);
    EXPECT_EQ(CurPrinterType, "D");
    EXPECT_EQ(w.SavedIndex(), 3);
    // The rewritten file starts with an empty line and still loads with the same rows.
    EXPECT_EQ(ReadFile("PrinterList.txt"), QByteArray("\r\nA|USB|USB\r\nB|USB|USB\r\nC|USB|USB\r\nD|USB|USB\r\n"));
}

TEST_F(DeleteTest, DeletingAMiddleRowSelectsTheRowThatMovedUp)
{
    T_frmMain_Label& w = StartWindow();
    ClickRow(w, 1);
    w.btnDeletePrinterClick();
    EXPECT_EQ(Rows(w.lvPrinterList), (QStringList{"A|USB|USB", "C|USB|USB", "D|USB|USB", "E|USB|USB"}));
    // The index stays at 1 while the rows below move up, so the selection now names C, and the
    // current printer must change with it although the row number did not.
    EXPECT_EQ(SelectedRow(w.lvPrinterList), 1);
    EXPECT_EQ(CurPrinterType, "C");
}

TEST_F(DeleteTest, CancelKeepsEverything)
{
    T_frmMain_Label& w = StartWindow();
    ClickRow(w, 2);
    // The raw bytes are kept rather than the rows, because a needless rewrite would add the
    // leading empty line and still load as the same rows.
    const QByteArray before = ReadFile("PrinterList.txt");
    // A scripted answer takes precedence over the general consent given in SetUp.
    ui.answers = {MessageAnswer::Cancel};
    w.btnDeletePrinterClick();
    EXPECT_EQ(Rows(w.lvPrinterList).size(), 5);
    EXPECT_EQ(SelectedRow(w.lvPrinterList), 2);
    EXPECT_EQ(ReadFile("PrinterList.txt"), before);
    // Where nobody answers, the question is answered No.
    ui.agreeToQuestions = false;
    w.btnDeletePrinterClick();
    // Two messages show that the second call asked as well and was then declined, rather than
    // doing nothing.
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ReadFile("PrinterList.txt"), before);
}

TEST_F(DeleteTest, DeleteButtonIsDisabledWithOneRowLeft)
{
    T_frmMain_Label& w = StartWindow();
    // Nothing is clicked, so each round deletes row 0 and the next row moves into its place: A, B,
    // C and D go, and E remains. The button is checked before each deletion, so it must stay
    // enabled down to two rows.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(w.btnDeletePrinter->isEnabled());
        w.btnDeletePrinterClick();
    }
    EXPECT_EQ(w.lvPrinterList->topLevelItemCount(), 1);
    EXPECT_FALSE(w.btnDeletePrinter->isEnabled());
    // Even when called directly, the last row stays.
    w.btnDeletePrinterClick();
    EXPECT_EQ(w.lvPrinterList->topLevelItemCount(), 1);
    EXPECT_EQ(CurPrinterType, "E");
}

TEST_F(WindowTest, AddAppendsAndSelectsTheNewLastRow)
{
    WritePrinterList({"K31|USB|USB"});
    T_frmMain_Label& w = StartWindow();
    QString modeSeen;
    // The runner takes the place of the modal loop and runs inside btnAddPrinterClick. It does
    // what the dialog would do: write the list file, then set the changed flag that tells the
    // window to reload. It captures locals by reference, so it must not be called after this test
    // returns.
    DialogFactory::Instance().SetModalRunner([&](QDialog* dialog) {
        auto* manager = qobject_cast<T_frmPrinterManage_Label*>(dialog);
        EXPECT_EQ(manager, w.PrinterManager());
        modeSeen = manager->mode;
        EXPECT_TRUE(AppendPrinterListLine("W72|NET|NET,10.0.0.2"));
        manager->changed = true;
        return int(QDialog::Accepted);
    });
    w.btnAddPrinterClick();
    // Copied out of the runner so that the check also fails when the dialog was never opened, as
    // the string would then still be empty.
    EXPECT_EQ(modeSeen, "Add");
    EXPECT_EQ(Rows(w.lvPrinterList), (QStringList{"K31|USB|USB", "W72|NET|NET,10.0.0.2"}));
    EXPECT_EQ(SelectedRow(w.lvPrinterList), 1);
    EXPECT_EQ(CurPrinterType, "W72");
    EXPECT_EQ(CurPortString, "NET,10.0.0.2");
    EXPECT_TRUE(w.btnDeletePrinter->isEnabled());
}

TEST_F(WindowTest, ModifyHandsTheSelectedEntryAndReloadsOnChange)
{
    WritePrinterList({"K31|USB|USB", "W72|COM|COM3,BAUDRATE_9600", "X26|USB|USB"});
    T_frmMain_Label& w = StartWindow();
    ClickRow(w, 1);
    // Captured by reference, so one runner serves both clicks: the first leaves the file alone,
    // the second replaces the line. Both return Accepted, so only the changed flag differs in what
    // the dialog reports.
    bool change = false;
    DialogFactory::Instance().SetModalRunner([&](QDialog* dialog) {
        auto* manager = qobject_cast<T_frmPrinterManage_Label*>(dialog);
        EXPECT_EQ(manager->mode, "Modify");
        // Counted from 0, like the rows of the list, and the same number is used for replacing the
        // line in the file.
        EXPECT_EQ(manager->rowIndex, 1);
        EXPECT_EQ(manager->printerType, "W72");
        EXPECT_EQ(manager->portType, "COM");
        EXPECT_EQ(manager->portString, "COM3,BAUDRATE_9600");
        if (change) {
            EXPECT_TRUE(ReplacePrinterListLine(1, "W72|NET|NET,10.0.0.7"));
            manager->changed = true;
        }
        return int(QDialog::Accepted);
    });
    w.btnModifyPrinterClick();  // closed without a change
    // The port must be the old one after the first pass; otherwise the final check could not be
    // put down to the reload.
    EXPECT_EQ(CurPortString, "COM3,BAUDRATE_9600");
    change = true;
    w.btnModifyPrinterClick();
    EXPECT_EQ(Rows(w.lvPrinterList)[1], "W72|NET|NET,10.0.0.7");
    EXPECT_EQ(SelectedRow(w.lvPrinterList), 1);
    EXPECT_EQ(CurPortString, "NET,10.0.0.7");
}

// ---- Connection test ----------------------------------------------------------------------------------

TEST_F(WindowTest, ConnectionTestReportsSuccessAndTheOpenErrorWithItsCode)
{
    // Held in a local so that the test printer keeps running until the test ends; its Port()
    // supplies the third field of the K31 line.
    auto printer = StartPrinter();
    // The second entry points at port 1 of the local machine, where no listener is expected, so
    // opening it is refused at once and needs no outside network.
    WritePrinterList({"K31|NET|" + printer->Port(), "W72|NET|NET,127.0.0.1:1"});
    T_frmMain_Label& w = StartWindow();
    w.btnConnectTestClick();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Connected");
    EXPECT_EQ(ui.messages[0].caption, "Message");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Information);

    ClickRow(w, 1);
    w.btnConnectTestClick();
    ASSERT_EQ(ui.messages.size(), 2u);
    // Copied once and then used to build the expected text. The test asks only that the code is
    // not 0 and that the message shows the same number, so it does not depend on a particular
    // value.
    const int32_t code = LastResult;
    EXPECT_NE(code, 0);
    EXPECT_EQ(ui.messages[1].text, "Open port failed: NET,127.0.0.1:1 \u2013 connection refused (" + QString::number(code) + ")");
    EXPECT_EQ(ui.messages[1].caption, "Error");
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Error);
}

// ---- Open-file filters ----------------------------------------------------------------------------------

TEST(QtUiServicesTest, OlderFilterFormIsConvertedToQtFilters)
{
    // Labels and patterns alternate between bars. Semicolons within a pattern become blanks, the
    // pairs are joined by ";;", and *.* becomes *, which in Qt also matches names without a dot.
    // Text without a bar passes unchanged, and a label left without a pattern stays as an entry of
    // its own.
    const std::pair<QString, QString> cases[] = {
        {"Bitmap|*.bmp", "Bitmap (*.bmp)"},
        {"Pictures|*.bmp;*.png|All files|*.*", "Pictures (*.bmp *.png);;All files (*)"},
        {"Fonts (*.ttf);;All (*)", "Fonts (*.ttf);;All (*)"},  // already Qt's form
        {"", ""},
        {"Odd|*.bin|trailing", "Odd (*.bin);;trailing"},
    };
    for (const auto& [filter, expected] : cases) EXPECT_EQ(QtUiServices::QtFileFilter(filter), expected) << filter.toStdString();
}

// The texts of the message box buttons and of the open-file dialog are the language file's.
TEST_F(WindowTest, MessageBoxButtonsAndFileDialogLabelsComeFromTheLanguageFile)
{
    IniSection texts = EnglishTexts;
    texts.insert({{"_Button_OK", "Fine"}, {"_Button_Cancel", "Leave"}, {"_Button_Yes", "Sure"}, {"_Button_No", "Nope"}, {"_FileDialog_LookIn", "Folder:"}, {"_FileDialog_FileName", "Name:"}, {"_FileDialog_FileType", "Kind:"}, {"_FileDialog_Open", "Take"}});
    WriteLanguageFile(texts);
    // Must follow the writing of the file, as the labels come from the loaded configuration. Each
    // text differs from Qt's own wording, so a label that was not replaced would show up.
    LoadConfiguration(QStringLiteral("1033"));
    const std::pair<MessageButtons, std::vector<std::pair<QMessageBox::StandardButton, QString>>> boxes[] = {
        {MessageButtons::Ok, {{QMessageBox::Ok, "Fine"}}},
        {MessageButtons::OkCancel, {{QMessageBox::Ok, "Fine"}, {QMessageBox::Cancel, "Leave"}}},
        {MessageButtons::YesNo, {{QMessageBox::Yes, "Sure"}, {QMessageBox::No, "Nope"}}},
    };
    for (const auto& [buttons, expected] : boxes) {
        // The box is only prepared and never executed, so nothing blocks. A fresh one for each set
        // keeps the buttons of the previous set out.
        QMessageBox box;
        QtUiServices::PrepareMessageBox(box, "text", "caption", MessageIcon::Question, buttons);
        for (const auto& [button, label] : expected) {
            ASSERT_NE(box.button(button), nullptr);
            EXPECT_EQ(box.button(button)->text(), label);
        }
    }
    QFileDialog dialog;
    QtUiServices::PrepareOpenFileDialog(dialog, "Open a picture", "Pictures|*.bmp");
    EXPECT_EQ(dialog.windowTitle(), "Open a picture");
    EXPECT_EQ(dialog.nameFilters(), QStringList{"Pictures (*.bmp)"});
    // The reject label has no _FileDialog_ key among the texts above: "Leave" is the text of
    // _Button_Cancel, shared with the message box.
    const std::pair<QFileDialog::DialogLabel, QString> labels[] = {
        {QFileDialog::LookIn, "Folder:"},
        {QFileDialog::FileName, "Name:"},
        {QFileDialog::FileType, "Kind:"},
        {QFileDialog::Accept, "Take"},
        {QFileDialog::Reject, "Leave"},
    };
    for (const auto& [label, text] : labels) EXPECT_EQ(dialog.labelText(label), text);
}

// ---- Language font ------------------------------------------------------------------------------------

TEST(LanguageFontTest, FontGoesToTheWindowAndItsTextControls)
{
    // Declared first so that it is destroyed last and covers all the configuration edits below;
    // this test does not use the window fixture.
    TestStateGuard state;
    QWidget window;
    auto* label = new QLabel("A label", &window);
    auto* button = new QPushButton("A button", &window);
    auto* list = new QTreeWidget(&window);
    auto* plain = new QWidget(&window);
    // Differs from the target in both family and size, so the checks below cannot pass on the
    // starting font.
    window.setFont(QFont("DejaVu Sans Mono", 7));
    plain->setFont(QFont("DejaVu Serif", 21));  // an explicit font of its own, not a text control

    EditConfiguration([&](Configuration& c) { c.languageFontName = "DejaVu Sans"; });
    EditConfiguration([&](Configuration& c) { c.languageFontSize = "14"; });
    ApplyLanguageFont(&window);
    for (QWidget* widget : std::initializer_list<QWidget*>{&window, label, button, list}) {
        EXPECT_EQ(widget->font().family(), "DejaVu Sans") << widget->metaObject()->className();
        EXPECT_EQ(widget->font().pointSize(), 14) << widget->metaObject()->className();
    }
    EXPECT_EQ(plain->font().family(), "DejaVu Serif");
    EXPECT_EQ(plain->font().pointSize(), 21);
    // The window has no layout and is never shown, so the label gets wide enough only if applying
    // the font also resizes it.
    EXPECT_GE(label->width(), label->sizeHint().width());  // labels fit their text

    // A size that is not a number keeps the size; an empty name keeps the family.
    EditConfiguration([&](Configuration& c) { c.languageFontName = ""; });
    // The previous call left DejaVu Sans at 14, so the same values afterwards show that each
    // unusable setting was passed over, not replaced by a default.
    EditConfiguration([&](Configuration& c) { c.languageFontSize = "big"; });
    ApplyLanguageFont(&window);
    EXPECT_EQ(button->font().family(), "DejaVu Sans");
    EXPECT_EQ(button->font().pointSize(), 14);
    // A null window must be accepted; the test passes if the call returns.
    ApplyLanguageFont(nullptr);
}
