/*
 * Runs the main window: a printer list above a grid of function buttons that changes with the
 * selected printer type. Selecting a row fills the globals CurPrinterType, CurSdkModel and
 * CurPortString, lays out the grid and marks a new printer object as due. WorkersEnded creates
 * that object once the step workers have finished, so a busy worker only postpones it. savedIndex_
 * carries the chosen row across list reloads, and loadingFlag_ protects it during start-up.
 * FormCreate has to run before the window is first shown, because that first show loads
 * configuration, texts and list.
 */
#include "FormMain_Label.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <functional>
#include <QTreeWidget>

#include "DialogFactory.h"
#include "StepWorker.h"
#include "FormPrinterManage_Label.h"
#include "LanguageFont.h"
#include "PrinterList.h"
#include "UiServices.h"
#include "WidgetKit.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "PrinterFunctions.h"
#include "TypeFunctions.h"
#include "mdlGlobal.h"
#include "StartupConfiguration.h"

namespace {

const QColor SelectedRowBackground(0, 0, 128);

// The list's own row drawing: the selected row white on navy, the others black on white, each
// text clipped to its column. Nothing of the style's item drawing (focus frame, hover) is used.
class PrinterRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        // The view uses one painter for all cells; without save and restore, this cell's pen, font
        // and clip would carry over to the next.
        painter->save();
        painter->fillRect(option.rect, selected ? SelectedRowBackground : QColor(Qt::white));
        painter->setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
        painter->setFont(option.font);
        const QRect textRect = option.rect.adjusted(4, 0, -2, 0);
        painter->setClipRect(option.rect);
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the style's size but makes the row at least 4 pixels taller than the font: a
        // 16-pixel font gives 20 or more.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), option.fontMetrics.height() + 4));
        return size;
    }
};

// The list view reports a click once the view itself has handled it, so the selection the
// handler sees is the one the click left. A press on empty space leaves no row selected.
class PrinterListView : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Both callbacks may stay unset. They are tested before each call, since calling an empty
    // std::function throws.
    std::function<void()> onClick;
    std::function<void()> onKeyUp;

protected:
    // The base class goes first because it may change the selection itself. After a left press on
    // empty space, the release finds no row and lvPrinterListClick highlights the saved one again.
    void mousePressEvent(QMouseEvent* event) override
    {
        QTreeWidget::mousePressEvent(event);
        if (!indexAt(event->position().toPoint()).isValid()) clearSelection();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QTreeWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && onClick) onClick();
    }
    // A held key sends repeated release events. Skipping those means that holding an arrow key
    // across ten rows runs the selection once, for the row where it stops. Which key was released
    // is not checked.
    void keyReleaseEvent(QKeyEvent* event) override
    {
        QTreeWidget::keyReleaseEvent(event);
        if (!event->isAutoRepeat() && onKeyUp) onKeyUp();
    }
};

QString SectionText(const char* key) { return LangText(QString::fromLatin1(key)); }

}  // namespace

// Builds the widgets without any texts; InitLanguage supplies them at the first show. The list's
// rows also come later, from LoadPrinterList.
T_frmMain_Label::T_frmMain_Label(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("T_frmMain_Label"));
    // A fixed window with a single border: no maximise, no resizing.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    lblPrinterList = new QLabel(this);
    lblPrinterList->setObjectName(QStringLiteral("lblPrinterList"));
    lblPrinterList->move(8, 6);

    auto* listView = new PrinterListView(this);
    // The list is a child of this window and is destroyed with it, so the captured this stays
    // valid for the callbacks.
    listView->onClick = [this] { lvPrinterListClick(); };
    listView->onKeyUp = [this] { lvPrinterListKeyUp(); };
    lvPrinterList = listView;
    lvPrinterList->setObjectName(QStringLiteral("lvPrinterList"));
    lvPrinterList->setGeometry(8, 24, 345, 145);
    // Columns are printer type, port type and port string. RunPrinterSelection and
    // btnModifyPrinterClick read them by these numbers.
    lvPrinterList->setColumnCount(3);
    lvPrinterList->setHeaderHidden(true);
    lvPrinterList->setRootIsDecorated(false);
    lvPrinterList->setItemsExpandable(false);
    lvPrinterList->setUniformRowHeights(true);
    lvPrinterList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPrinterList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPrinterList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No focus frame across the row: the style would paint it over the own row colours.
    lvPrinterList->setAllColumnsShowFocus(false);
    // The widths add up to 340 of the list's 345 pixels. They hold only because stretching of the
    // last section is turned off below.
    lvPrinterList->setColumnWidth(0, 120);
    lvPrinterList->setColumnWidth(1, 80);
    lvPrinterList->setColumnWidth(2, 140);
    lvPrinterList->header()->setStretchLastSection(false);
    lvPrinterList->setItemDelegate(new PrinterRowDelegate(lvPrinterList));

    // Left edge 360 plus width 129 ends at 489, in line with the right edge of the group box (8 +
    // 481).
    auto listButton = [this](const char* name, int top) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(360, top, 129, 30);
        return button;
    };
    btnAddPrinter = listButton("btnAddPrinter", 26);
    btnModifyPrinter = listButton("btnModifyPrinter", 60);
    btnDeletePrinter = listButton("btnDeletePrinter", 95);
    btnConnectTest = listButton("btnConnectTest", 130);

    gpbFunction = new QGroupBox(this);
    gpbFunction->setObjectName(QStringLiteral("gpbFunction"));
    // Room for three rows to begin with; LayOutFunctionGrid sets the height again for the buttons
    // actually shown.
    gpbFunction->setGeometry(8, GroupBoxTop, 481, 3 * (FunctionButtonHeight + FunctionGridGap) + 30);

    btnPrinterInformation = NewFunctionButton("btnPrinterInformation");
    btnPrintText = NewFunctionButton("btnPrintText");
    btnPrintConfigInfo = NewFunctionButton("btnPrintConfigInfo");
    btnStartLearn = NewFunctionButton("btnStartLearn");
    btnModelTest = NewFunctionButton("btnModelTest");
    btnParameterSetting = NewFunctionButton("btnParameterSetting");
    btnFactorySetting = NewFunctionButton("btnFactorySetting");
    // The names of these four do not tell their purpose. LayOutFunctionGrid ties Button1 to the
    // font library, Button2 to file management, Button3 to stored fonts and Button4 to the printer
    // status.
    Button1 = NewFunctionButton("Button1");
    Button2 = NewFunctionButton("Button2");
    Button3 = NewFunctionButton("Button3");
    Button4 = NewFunctionButton("Button4");
    btnCommandTest = NewFunctionButton("btnCommandTest");

    btnDFU = new QPushButton(this);
    btnDFU->setObjectName(QStringLiteral("btnDFU"));
    btnQuit = new QPushButton(this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    // Only the sizes are set here. The positions depend on the number of grid rows and come from
    // LayOutFunctionGrid.
    btnDFU->resize(133, 33);
    btnQuit->resize(81, 33);

    connect(btnAddPrinter, &QPushButton::clicked, this, &T_frmMain_Label::btnAddPrinterClick);
    connect(btnModifyPrinter, &QPushButton::clicked, this, &T_frmMain_Label::btnModifyPrinterClick);
    connect(btnDeletePrinter, &QPushButton::clicked, this, &T_frmMain_Label::btnDeletePrinterClick);
    connect(btnConnectTest, &QPushButton::clicked, this, &T_frmMain_Label::btnConnectTestClick);
    connect(btnQuit, &QPushButton::clicked, this, &T_frmMain_Label::btnQuitClick);
    connect(btnDFU, &QPushButton::clicked, this, &T_frmMain_Label::btnDFUClick);
    connect(btnParameterSetting, &QPushButton::clicked, this, &T_frmMain_Label::btnParameterSettingClick);
    connect(btnCommandTest, &QPushButton::clicked, this, &T_frmMain_Label::btnCommandTestClick);
    connect(Button4, &QPushButton::clicked, this, &T_frmMain_Label::Button4Click);
    // These buttons share one handler. The clicked signal does not say which button sent it, so
    // each lambda keeps its own copy of the pointer and passes it on.
    for (QPushButton* button : {btnPrintConfigInfo, btnStartLearn, btnModelTest, btnFactorySetting,
                                btnPrinterInformation, btnPrintText, Button1, Button2, Button3}) {
        connect(button, &QPushButton::clicked, this, [this, button] { MouseClick(button); });
    }

    // One dialog object serves both adding and modifying, so its mode and its changed mark must be
    // set before each use.
    printerManager_ = new T_frmPrinterManage_Label(this);

    LayOutFunctionGrid();
}

T_frmMain_Label::~T_frmMain_Label() = default;

// The button becomes a child of the group box, so its later position is relative to the box. The
// explicit hide keeps it invisible when the window appears, until SetBtnPosi shows it.
QPushButton* T_frmMain_Label::NewFunctionButton(const char* name)
{
    auto* button = new QPushButton(gpbFunction);
    button->setObjectName(QString::fromLatin1(name));
    button->resize(FunctionButtonWidth, FunctionButtonHeight);
    button->hide();
    return button;
}

// ---- Start-up --------------------------------------------------------------------------------

void T_frmMain_Label::FormCreate(const QStringList& arguments)
{
    // Only the first argument counts. Without arguments the section stays empty, and
    // LoadConfiguration receives it that way.
    presetLanguageSection_ = arguments.isEmpty() ? QString() : LanguageSectionForArgument(arguments.first());
}

// Qt sends this event each time the window is shown again, but the start-up work may run only
// once. The flag is set before FormShow so that a nested show event cannot start it a second time.
void T_frmMain_Label::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void T_frmMain_Label::FormShow()
{
    // Set here too, so that a direct call before the window is visible is not repeated by
    // showEvent.
    shownOnce_ = true;
    // Has to come before LoadPrinterList, which takes the default printer type from the
    // configuration.
    LoadConfiguration(presetLanguageSection_);
    ui::LoadWindowIcon(this);
    CurProtocol = ProtocolTspl;
    InitLanguage();
    // While this is not 0, lvPrinterListClick leaves savedIndex_ alone, so a row clamped to a
    // short list does not overwrite the saved number.
    loadingFlag_ = -1;
    LoadPrinterList();
    UpdateDeleteButton();
    loadingFlag_ = 0;
    // The font has to be applied before the label is placed, because the move uses the label's
    // height. A 16-pixel label goes to y 6 and ends at 22, just above the list at 24; one taller
    // than 22 stays at 0.
    ApplyLanguageFont(this);
    // The font can make the label taller than the gap above the list.
    lblPrinterList->move(8, std::max(0, 22 - lblPrinterList->height()));
    // Centring needs the final size, which LayOutFunctionGrid fixed during the list load. Later
    // selections may change the height, but they do not centre the window again.
    if (const QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
}

void T_frmMain_Label::InitLanguage()
{
    setWindowTitle(SectionText("FormMain_Label_Caption") + QStringLiteral("  ") +
                   ReadIniValue(LanguageFileName, QStringLiteral("Global"), QStringLiteral("_Version")));
    lblPrinterList->setText(SectionText("FormMain_Label_lblPrinterList"));
    lblPrinterList->adjustSize();
    btnAddPrinter->setText(SectionText("FormMain_Label_btnAddPrinter"));
    btnModifyPrinter->setText(SectionText("FormMain_Label_btnModifyPrinter"));
    btnDeletePrinter->setText(SectionText("FormMain_Label_btnDeletePrinter"));
    btnConnectTest->setText(SectionText("FormMain_Label_btnConnectTest"));
    gpbFunction->setTitle(SectionText("FormMain_Label_gpbFunction"));
    btnPrinterInformation->setText(SectionText("FormMain_Label_btnPrinterInformation"));
    btnPrintText->setText(SectionText("FormMain_Label_btnPrintText"));
    btnPrintConfigInfo->setText(SectionText("FormMain_Label_btnPrintConfigInfo"));
    btnStartLearn->setText(SectionText("FormMain_Label_btnStartLearn"));
    btnModelTest->setText(SectionText("FormMain_Label_btnModelTest"));
    btnParameterSetting->setText(SectionText("FormMain_Label_btnParameterSetting"));
    btnFactorySetting->setText(SectionText("FormMain_Label_btnFactorySetting"));
    // From here to Button4 the text keys differ from the object names, so a key cannot be derived
    // from the button's name.
    Button1->setText(SectionText("FormMain_Label_btnDLF"));
    Button2->setText(SectionText("FormMain_Label_btnDLFile"));
    Button3->setText(SectionText("FormMain_Label_btnDLUF"));
    Button4->setText(SectionText("FormMain_Label_btnPrinterStatus"));
    btnCommandTest->setText(SectionText("FormMain_Label_btnCommandTest"));
    btnDFU->setText(SectionText("FormMain_Label_btnDFU"));
    btnQuit->setText(SectionText("FormMain_Label_btnQuit"));
    deleteConfirmationText_ = SectionText("FormMain_Label_MSGDeletePrinter");
    resetConfirmationText_ = SectionText("FormMain_Label_MSGRestore");
    ReadLanguageFont();
    ReadStartupParameterSet();
}

// Rebuilds the list from the file, then selects the saved row and runs its selection, which also
// makes a new printer object due. It serves start-up, adding, modifying and a failed delete.
void T_frmMain_Label::LoadPrinterList()
{
    QStringList lines = ReadPrinterListLines();
    if (lines.isEmpty() && !CurrentConfiguration()->companyPrinterTypes.isEmpty()) {
        // An empty list starts over with the default printer on USB. Should the file not be
        // writable, the row is still offered for this run.
        const QString line = CurrentConfiguration()->companyPrinterTypes.first() + QStringLiteral("|USB|USB");
        WritePrinterListLines({line});
        // Reading back shows whether the write worked: the list is still empty if it did not.
        lines = ReadPrinterListLines();
        if (lines.isEmpty()) lines.append(line);
    }
    lvPrinterList->clear();
    for (const QString& line : lines) {
        const PrinterListEntry entry = ParsePrinterListLine(line);
        auto* item = new QTreeWidgetItem(lvPrinterList);
        item->setText(0, entry.printerType);
        item->setText(1, entry.portType);
        item->setText(2, entry.portString);
    }
    if (lvPrinterList->topLevelItemCount() == 0) {
        // Nothing to select (no printer list and no company printer types): the buttons are
        // still laid out, for the start-up printer state.
        LayOutFunctionGrid();
        return;
    }
    // Selecting in code does not trigger onClick, which fires only on mouse releases. The click
    // handler is therefore called by hand to update the globals, the grid and the printer object.
    SelectRow(savedIndex_);
    lvPrinterListClick();
}

// ---- Printer selection -----------------------------------------------------------------------

int T_frmMain_Label::SelectedRow() const
{
    // The list allows a single selection, so the first item is the only one. -1 means that no row
    // is selected.
    const QList<QTreeWidgetItem*> selected = lvPrinterList->selectedItems();
    if (selected.isEmpty()) return -1;
    return lvPrinterList->indexOfTopLevelItem(selected.first());
}

void T_frmMain_Label::SelectRow(int row)
{
    const int count = lvPrinterList->topLevelItemCount();
    // Also needed for the clamp below: with no rows its bounds would be 0 and -1, which std::clamp
    // does not permit. With three rows, -1 becomes 0 and 7 becomes 2.
    if (count == 0) return;
    // A saved index beyond the list (the file was shortened outside the tool) takes the last row.
    row = std::clamp(row, 0, count - 1);
    lvPrinterList->setCurrentItem(lvPrinterList->topLevelItem(row));
}

// A right-button press on empty space clears the selection, and its release does not bring it
// back. The button handlers call this first so that they have a row to work on. It restores the
// highlight without running the selection.
void T_frmMain_Label::EnsureSelection()
{
    if (SelectedRow() < 0) SelectRow(savedIndex_);
}

void T_frmMain_Label::lvPrinterListClick()
{
    const int row = SelectedRow();
    // Only the highlight was lost; the globals still describe the last printer run, so nothing has
    // to be created again.
    if (row < 0) {
        SelectRow(savedIndex_);
        return;
    }
    if (loadingFlag_ == 0) savedIndex_ = row;
    RunPrinterSelection();
}

void T_frmMain_Label::lvPrinterListKeyUp() { lvPrinterListClick(); }

// The order matters: the grid asks what CurPrinterType offers, and WorkersEnded creates the object
// for CurSdkModel, so both are set first.
void T_frmMain_Label::RunPrinterSelection()
{
    const QTreeWidgetItem* item = lvPrinterList->topLevelItem(SelectedRow());
    // With no row selected the index is -1, for which topLevelItem gives null.
    if (!item) return;
    CurPrinterType = item->text(0);
    CurSdkModel = ReadIniValue(PrinterMapFileName, QStringLiteral("Map"), CurPrinterType);
    // A type without an entry in the map file is driven as this model.
    if (CurSdkModel.isEmpty()) CurSdkModel = QStringLiteral("RX100");
    CurPortString = item->text(2);
    LayOutFunctionGrid();
    // If workers are still busy, the flag stays set and the next successful WorkersEnded call
    // creates the object, using the CurSdkModel of that moment.
    printerObjectDue_ = true;
    WorkersEnded();
}

// True means the workers have finished, not that a printer object exists: a failed creation is
// shown and kept in LastResult, yet still answers true. False means the wait ran out, and the user
// has already been told.
bool T_frmMain_Label::WorkersEnded()
{
    if (!StepWorker::WaitForAll(workerEndMs)) {
        ShowError(LangText(QStringLiteral("FormMain_Label_MSGWorkerStillBusy")));
        return false;
    }
    if (printerObjectDue_) {
        // Cleared before the attempt, so a failed creation is not repeated until a printer
        // selection runs again.
        printerObjectDue_ = false;
        const int32_t result = TsplBinding().Create(CurSdkModel);
        LastResult = result;
        if (result != 0) ShowCreateError(result);
    }
    return true;
}

void T_frmMain_Label::LayOutFunctionGrid()
{
    // The same facts decide what tagsmith-cli sends to this type.
    auto offers = [](TypeFunction function) { return TypeOffers(CurPrinterType, function); };
    // The order of the entries is the order on screen. Hidden buttons take no place, so later ones
    // move up to fill the gap.
    const struct {
        QPushButton* button;
        bool shown;
    } grid[] = {
        {btnPrinterInformation, true},
        {btnPrintText, true},
        {btnPrintConfigInfo, true},
        {btnStartLearn, offers(TypeFunction::LabelLearning)},
        {btnParameterSetting, true},
        {btnFactorySetting, true},
        {Button2, offers(TypeFunction::FileManagement)},
        {btnModelTest, offers(TypeFunction::ModuleTest)},
        {Button3, offers(TypeFunction::StoredFonts)},
        {Button1, offers(TypeFunction::FontLibrary)},
        {btnCommandTest, offers(TypeFunction::CommandTest)},
        {Button4, offers(TypeFunction::PrinterStatus)},
    };
    functionGridCounter_ = 0;
    for (const auto& entry : grid) {
        if (entry.shown)
            SetBtnPosi(entry.button);
        else
            entry.button->hide();
    }

    // Two buttons share a row, rounded up. Five entries are always shown, giving (5 + 1) / 2 = 3
    // rows; all twelve give 6.
    const int rows = (functionGridCounter_ + 1) / 2;
    // NewFunctionButton gives every grid button the same size, so the height of one stands for
    // all.
    const int pitch = Button4->height() + FunctionGridGap;
    const int groupTop = gpbFunction->y();
    gpbFunction->resize(gpbFunction->width(), rows * pitch + 30);
    const int bottomRowTop = groupTop + rows * pitch + 40;
    btnDFU->move(gpbFunction->x(), bottomRowTop);
    // QRect::right() is one less than left plus width, hence the + 1. The box spans 8 to 489, so
    // the 81-pixel button starts at 408.
    btnQuit->move(gpbFunction->geometry().right() + 1 - btnQuit->width(), bottomRowTop);
    // The bottom buttons end 73 pixels below the last grid pitch (40 + 33) and this height reaches
    // 113, which leaves 40 below them before the frame allowance is taken off.
    formHeight_ = groupTop + rows * pitch + btnQuit->height() + 80;
    setFixedSize(gpbFunction->geometry().right() + 1 + 8, formHeight_ - WindowFrameAllowance);
}

// The counter is the button's place in the grid: even numbers go left, odd ones right. Number 3
// lands in the second row, right column. LayOutFunctionGrid must reset the counter before the
// first call.
void T_frmMain_Label::SetBtnPosi(QPushButton* button)
{
    if (!button) return;
    const int k = functionGridCounter_;
    const int top = (k / 2) * (button->height() + FunctionGridGap) + FunctionGridTop;
    const int left = (k % 2 == 0) ? FunctionGridMargin : 2 * FunctionGridMargin + button->width();
    button->move(left, top);
    ++functionGridCounter_;
    button->show();
}

// ---- List management ---------------------------------------------------------------------------

void T_frmMain_Label::UpdateDeleteButton()
{
    // The last remaining printer cannot be deleted. This has to be called again whenever the
    // number of rows may have changed.
    btnDeletePrinter->setEnabled(lvPrinterList->topLevelItemCount() > 1);
}

void T_frmMain_Label::btnAddPrinterClick()
{
    EnsureSelection();
    printerManager_->mode = QStringLiteral("Add");
    printerManager_->changed = false;
    DialogFactory::Instance().ShowModal(printerManager_);
    if (printerManager_->changed) {
        lvPrinterList->clear();
        LoadPrinterList();
        // LoadPrinterList has already run the previously saved row. The new printer is expected in
        // the last row; clicking that row makes it current and stores its index.
        SelectRow(lvPrinterList->topLevelItemCount() - 1);
        lvPrinterListClick();
    }
    UpdateDeleteButton();
}

void T_frmMain_Label::btnModifyPrinterClick()
{
    EnsureSelection();
    const QTreeWidgetItem* item = lvPrinterList->topLevelItem(SelectedRow());
    if (!item) return;  // an empty list has nothing to modify
    printerManager_->mode = QStringLiteral("Modify");
    // The dialog receives the row number as well as the three texts of the row being edited.
    printerManager_->rowIndex = savedIndex_;
    printerManager_->printerType = item->text(0);
    printerManager_->portType = item->text(1);
    printerManager_->portString = item->text(2);
    printerManager_->changed = false;
    DialogFactory::Instance().ShowModal(printerManager_);
    if (printerManager_->changed) {
        lvPrinterList->clear();
        LoadPrinterList();
        SelectRow(savedIndex_);
        lvPrinterListClick();
    }
}

void T_frmMain_Label::btnDeletePrinterClick()
{
    EnsureSelection();
    // The button is disabled with one row left; the list never becomes empty here.
    if (lvPrinterList->topLevelItemCount() <= 1) return;
    const MessageAnswer answer = Ui().ShowMessage(deleteConfirmationText_, SharedText(QStringLiteral("_MSG_Title_Warn")),
                                                  MessageIcon::Question, MessageButtons::OkCancel);
    if (answer != MessageAnswer::Ok) return;
    const int row = SelectedRow();
    if (row < 0) return;
    // takeTopLevelItem hands the item over to the caller, who has to delete it. The row must be
    // gone before saving, because SavePrinterList works from the list's model.
    delete lvPrinterList->takeTopLevelItem(row);
    if (!T_frmPrinterManage_Label::SavePrinterList(*lvPrinterList->model())) {
        // The file still holds the row (the error has been shown): show the list as it is.
        lvPrinterList->clear();
        LoadPrinterList();
        UpdateDeleteButton();
        return;
    }
    const int count = lvPrinterList->topLevelItemCount();
    // The next row has moved up into the deleted place, so the same number selects it. If row 2 of
    // three was deleted, the count is now 2 and row 1 is taken.
    SelectRow(row == count ? row - 1 : row);
    lvPrinterListClick();
    UpdateDeleteButton();
}

void T_frmMain_Label::btnConnectTestClick()
{
    EnsureSelection();
    // Besides waiting, this creates a printer object that is still due, so the test runs against
    // the selected model.
    if (!WorkersEnded()) return;
    // Connected only when the printer answered a harmless request after the open.
    RunConnectionTest();
}

void T_frmMain_Label::btnQuitClick()
{
    // By default Qt ends the program on close only when no other window remains open, so quit is
    // requested as well.
    close();
    QCoreApplication::quit();
}
