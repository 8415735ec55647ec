/*
 * Adds a printer to the stored list or changes one, and tests its connection. A show goes through
 * FormShow, which sets the texts and then fills the controls from the public inputs; the port type
 * picks the visible panel and, for COM and LPT, starts a port listing. OK and the connection test
 * both take the port string from ComposedPortString, so what was tested is what gets stored. OK
 * writes the answer deadline, then the list line, and sets changed just before closing. The port
 * enumerator is shared by the whole process, the test printer belongs to the dialog.
 */
#include "FormPrinterManage_Label.h"

#include "AnswerTiming.h"
#include "Detection.h"
#include "LanguageFont.h"
#include "PortAccess.h"
#include "UiServices.h"
#include "WidgetKit.h"
#include "IniTexts.h"
#include "mdlGlobal.h"
#include "zemoio.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// USB must stay first: InitControls selects index 0 and shows the USB panel for a new entry. The
// handlers compare against these exact spellings.
const QStringList kPortTypes{QStringLiteral("USB"), QStringLiteral("COM"), QStringLiteral("LPT"),
                             QStringLiteral("NET")};
// Kept in ascending order, because cmbPortTypeChange takes the last entry as the fastest rate for
// a newly chosen serial port.
const QStringList kBaudRates{QStringLiteral("4800"), QStringLiteral("9600"),
                             QStringLiteral("19200"), QStringLiteral("38400"),
                             QStringLiteral("57600"), QStringLiteral("115200")};
// The section of the printer map that turns a printer type into the model name for the connection
// test; a type without an entry there is tested as the default model.
const QString kModelSection = QStringLiteral("Map");
const QString kDefaultModel = QStringLiteral("RX100");

// The static lives inside the function, so it is constructed on first use and does not depend on
// initialisation order between source files. Callers get a reference, which lets SetPortEnumerator
// assign to it. An empty function means the system enumeration.
PortEnumerator& InstalledEnumerator()
{
    static PortEnumerator enumerator;
    return enumerator;
}

// Works on a copy because remove() changes its string in place. Colons go wherever they stand, so
// "LPT1:" becomes "LPT1".
QString WithoutColons(const QString& name)
{
    return QString(name).remove(QLatin1Char(':'));
}

// Port names are compared without the trailing ":" that system port names may carry and the
// stored port strings never do, so a stored port is found again.
int IndexOfPort(const QComboBox* list, const QString& name)
{
    const QString wanted = WithoutColons(name);
    for (int index = 0; index < list->count(); ++index) {
        if (WithoutColons(list->itemText(index)).compare(wanted, Qt::CaseInsensitive) == 0) {
            return index;
        }
    }
    // No match; the callers then fall back to the first listed port.
    return -1;
}

// Clearing first keeps ports of an earlier listing from staying beside the new ones.
void FillList(QComboBox* list, const QStringList& items)
{
    list->clear();
    list->addItems(items);
}

QFrame* NewPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

}  // namespace

const char* const T_frmPrinterManage_Label::DefaultLanAddressSection = "PrinterManage";
const char* const T_frmPrinterManage_Label::DefaultLanAddressKey = "DefaultLANAddress";

// Builds the widgets once, without language texts or entry values; FormShow supplies those on each
// show. The widgets are owned through their Qt parents, so the raw pointers need no delete.
T_frmPrinterManage_Label::T_frmPrinterManage_Label(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmPrinterManage_Label"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);

    lblPrinterName = new QLabel(this);
    lblPrinterName->setObjectName(QStringLiteral("lblPrinterName"));
    cmbPrinterName = new QComboBox(this);
    cmbPrinterName->setObjectName(QStringLiteral("cmbPrinterName"));
    // The list is refilled on each show, so its width follows the contents; the minimum length
    // keeps a short or empty list usable.
    cmbPrinterName->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbPrinterName->setMinimumContentsLength(12);

    gpbPortInformation = new QGroupBox(this);
    gpbPortInformation->setObjectName(QStringLiteral("gpbPortInformation"));
    lblPortType = new QLabel(gpbPortInformation);
    lblPortType->setObjectName(QStringLiteral("lblPortType"));
    cmbPortType = new QComboBox(gpbPortInformation);
    cmbPortType->setObjectName(QStringLiteral("cmbPortType"));
    cmbPortType->addItems(kPortTypes);
    cmbPortType->setMinimumContentsLength(8);

    panels_ = new QStackedWidget(gpbPortInformation);

    pnlUSB = NewPanel(panels_, "pnlUSB");
    lblUSB = new QLabel(pnlUSB);
    lblUSB->setObjectName(QStringLiteral("lblUSB"));
    lblUSB->setWordWrap(true);
    auto* usbLayout = new QVBoxLayout(pnlUSB);
    // The panel layouts have no margins, so their label column starts at the same left edge as the
    // port-type row above them. AlignPortLabels relies on this.
    usbLayout->setContentsMargins(0, 0, 0, 0);
    usbLayout->addWidget(lblUSB);
    usbLayout->addStretch();

    pnlSerial = NewPanel(panels_, "pnlSerial");
    lblSerial = new QLabel(pnlSerial);
    lblSerial->setObjectName(QStringLiteral("lblSerial"));
    cmbSerialList = new QComboBox(pnlSerial);
    cmbSerialList->setObjectName(QStringLiteral("cmbSerialList"));
    cmbSerialList->setMinimumContentsLength(14);
    lblBaudrate = new QLabel(pnlSerial);
    lblBaudrate->setObjectName(QStringLiteral("lblBaudrate"));
    cmbBaudrate = new QComboBox(pnlSerial);
    cmbBaudrate->setObjectName(QStringLiteral("cmbBaudrate"));
    cmbBaudrate->addItems(kBaudRates);
    // Adding items to an empty combo box selects the first one; this takes that selection back, so
    // no rate is set before a serial port is chosen.
    cmbBaudrate->setCurrentIndex(-1);
    auto* serialLayout = new QGridLayout(pnlSerial);
    serialLayout->setContentsMargins(0, 0, 0, 0);
    serialLayout->addWidget(lblSerial, 0, 0);
    serialLayout->addWidget(cmbSerialList, 0, 1);
    serialLayout->addWidget(lblBaudrate, 1, 0);
    serialLayout->addWidget(cmbBaudrate, 1, 1);
    serialLayout->setColumnStretch(1, 1);
    serialLayout->setRowStretch(2, 1);

    pnlParallel = NewPanel(panels_, "pnlParallel");
    lblParallelList = new QLabel(pnlParallel);
    lblParallelList->setObjectName(QStringLiteral("lblParallelList"));
    cmbParallel = new QComboBox(pnlParallel);
    cmbParallel->setObjectName(QStringLiteral("cmbParallel"));
    cmbParallel->setMinimumContentsLength(14);
    auto* parallelLayout = new QGridLayout(pnlParallel);
    parallelLayout->setContentsMargins(0, 0, 0, 0);
    parallelLayout->addWidget(lblParallelList, 0, 0);
    parallelLayout->addWidget(cmbParallel, 0, 1);
    parallelLayout->setColumnStretch(1, 1);
    parallelLayout->setRowStretch(1, 1);

    pnlTCPIP = NewPanel(panels_, "pnlTCPIP");
    lblIPAddress = new QLabel(pnlTCPIP);
    lblIPAddress->setObjectName(QStringLiteral("lblIPAddress"));
    txtIPAddress = new QLineEdit(pnlTCPIP);
    txtIPAddress->setObjectName(QStringLiteral("txtIPAddress"));
    auto* networkLayout = new QGridLayout(pnlTCPIP);
    networkLayout->setContentsMargins(0, 0, 0, 0);
    networkLayout->addWidget(lblIPAddress, 0, 0);
    networkLayout->addWidget(txtIPAddress, 0, 1);
    networkLayout->setColumnStretch(1, 1);
    networkLayout->setRowStretch(1, 1);

    // The order of the pages does not matter, since ShowPanel selects them by pointer and not by
    // index.
    for (QFrame* panel : {pnlUSB, pnlSerial, pnlParallel, pnlTCPIP}) panels_->addWidget(panel);

    auto* portTypeRow = new QHBoxLayout;
    portTypeRow->addWidget(lblPortType);
    portTypeRow->addWidget(cmbPortType);
    portTypeRow->addStretch();
    auto* portLayout = new QVBoxLayout(gpbPortInformation);
    portLayout->addLayout(portTypeRow);
    portLayout->addWidget(panels_);

    lblAnswerTimeout = new QLabel(this);
    lblAnswerTimeout->setObjectName(QStringLiteral("lblAnswerTimeout"));
    txtAnswerTimeout = new QSpinBox(this);
    txtAnswerTimeout->setObjectName(QStringLiteral("txtAnswerTimeout"));
    // The spin box clamps typed and assigned values to this range, so btnOKClick needs no range
    // check of its own.
    txtAnswerTimeout->setRange(MinimumAnswerTimeoutMs, MaximumAnswerTimeoutMs);
    txtAnswerTimeout->setSingleStep(100);
    lblAnswerTimeout->setBuddy(txtAnswerTimeout);

    btnConnectTest = ui::NewButton(this, "btnConnectTest");
    btnOK = ui::NewButton(this, "btnOK");
    btnClose = ui::NewButton(this, "btnClose");

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(lblPrinterName);
    nameRow->addWidget(cmbPrinterName);
    nameRow->addStretch();
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(btnConnectTest);
    buttonRow->addStretch();
    buttonRow->addWidget(btnOK);
    buttonRow->addWidget(btnClose);
    auto* answerRow = new QHBoxLayout;
    answerRow->addWidget(lblAnswerTimeout);
    answerRow->addWidget(txtAnswerTimeout);
    answerRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(gpbPortInformation, 1);
    layout->addLayout(answerRow);
    layout->addLayout(buttonRow);
    // A dialog of fixed size, as large as its largest panel, so switching panels never
    // moves the buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    gpbPortInformation->setMinimumWidth(340);
    for (QPushButton* button : {btnConnectTest, btnOK, btnClose}) button->setMinimumWidth(88);

    // The signal is activated, which Qt emits for a user's choice and not for setCurrentIndex.
    // InitControls can therefore select the stored port type without this handler running and
    // replacing the stored port, rate or address with defaults.
    connect(cmbPortType, &QComboBox::activated, this, [this] { cmbPortTypeChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnConnectTest, &QPushButton::clicked, this, [this] { btnConnectTestClick(); });
}

T_frmPrinterManage_Label::~T_frmPrinterManage_Label() = default;

void T_frmPrinterManage_Label::showEvent(QShowEvent* event)
{
    // A window restored by the system is not a new show: the user's choices stay.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

// Must run before the dialog is used, as it clears what an earlier use left. With changed reset
// here, a dialog closed without a stored OK reports false.
void T_frmPrinterManage_Label::FormShow()
{
    InitLanguage();
    InitControls();
    changed = false;
    ApplyLanguageFont(this);
    // Comes last because the label widths it measures depend on both the texts and the font set
    // before.
    AlignPortLabels();
}

void T_frmPrinterManage_Label::AlignPortLabels()
{
    // The port-type list and the lists of every panel start in one column, whatever the
    // length of the texts of the current language.
    const QList<QLabel*> labels{lblPortType, lblSerial, lblBaudrate, lblParallelList, lblIPAddress};
    for (QLabel* label : labels) label->setMinimumWidth(0);
    // The widest label sets the width for the others: with hints of 60, 45 and 80 pixels, each
    // label gets at least 80. A shared layout column cannot do this, as the labels sit in separate
    // layouts.
    int width = 0;
    for (QLabel* label : labels) width = std::max(width, label->sizeHint().width());
    for (QLabel* label : labels) label->setMinimumWidth(width);
}

// Runs on each show and not in the constructor, so a language changed between two shows takes
// effect in the reused dialog.
void T_frmPrinterManage_Label::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormPrinterManage_Caption")));
    lblPrinterName->setText(LangText(QStringLiteral("FormPrinterManage_lblPrinterName")));
    gpbPortInformation->setTitle(LangText(QStringLiteral("FormPrinterManage_gpbPortInformation")));
    lblPortType->setText(LangText(QStringLiteral("FormPrinterManage_lblPortType")));
    lblUSB->setText(LangText(QStringLiteral("FormPrinterManage_lblUSB")));
    lblSerial->setText(LangText(QStringLiteral("FormPrinterManage_lblSerial")));
    lblBaudrate->setText(LangText(QStringLiteral("FormPrinterManage_lblBaudrate")));
    lblParallelList->setText(LangText(QStringLiteral("FormPrinterManage_lblParallelList")));
    lblIPAddress->setText(LangText(QStringLiteral("FormPrinterManage_lblIPAddress")));
    lblAnswerTimeout->setText(LangText(QStringLiteral("FormPrinterManage_lblAnswerTimeout")));
    // The suffix is display text; value() still returns the plain number that btnOKClick compares
    // and stores.
    txtAnswerTimeout->setSuffix(QStringLiteral(" ms"));
    btnConnectTest->setText(LangText(QStringLiteral("FormPrinterManage_btnConnectTest")));
    btnOK->setText(LangText(QStringLiteral("FormPrinterManage_btnOK")));
    btnClose->setText(SharedText(QStringLiteral("_Close")));
}

void T_frmPrinterManage_Label::InitControls()
{
    // Every list is rebuilt: nothing of an earlier use of this instance carries over.
    FillList(cmbPrinterName, CurrentConfiguration()->companyPrinterTypes);
    cmbPrinterName->setCurrentIndex(cmbPrinterName->count() > 0 ? 0 : -1);
    cmbPortType->setCurrentIndex(0);
    cmbSerialList->clear();
    cmbParallel->clear();
    cmbBaudrate->setCurrentIndex(-1);
    txtIPAddress->clear();
    // Starts from the deadline now in force. btnOKClick compares with the same function to tell
    // whether the user changed it.
    txtAnswerTimeout->setValue(AnswerTimeoutMs());

    // Any mode other than "Modify" counts as adding. The portType input is overwritten here, so
    // the type of a previously modified entry does not leak into the new one.
    if (mode != QLatin1String("Modify")) {
        portType = cmbPortType->currentText();
        ShowPanel(pnlUSB);
        return;
    }

    // A stored type that is not in the list leaves the first type selected, as set above.
    const int typeIndex = cmbPrinterName->findText(printerType, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (typeIndex >= 0) cmbPrinterName->setCurrentIndex(typeIndex);

    // An unknown port type matches nothing and leaves USB selected, so the last branch below shows
    // the USB panel.
    for (int index = 0; index < cmbPortType->count(); ++index) {
        if (cmbPortType->itemText(index).compare(portType, Qt::CaseInsensitive) == 0) {
            cmbPortType->setCurrentIndex(index);
            break;
        }
    }
    // From here on the port type is the list's spelling, so "com" in a hand-edited file still
    // opens the serial panel and is written back as "COM".
    portType = cmbPortType->currentText();

    if (portType == QLatin1String("COM")) {
        ShowPanel(pnlSerial);
        FillList(cmbSerialList, ListPorts(QStringLiteral("COM")));
        // The port comes before the first comma, and the rate follows the first underscore of the
        // second field: "/dev/ttyS0,x_9600" gives the port "/dev/ttyS0" and the rate "9600", index
        // 1 of the rates. value() returns an empty string for a missing field, so a short port
        // string does no harm.
        const QStringList fields = portString.split(QLatin1Char(','));
        const int portIndex = IndexOfPort(cmbSerialList, fields.value(0));
        // A stored port that is not present now gives way to the first listed one, or to no
        // selection when the listing is empty.
        cmbSerialList->setCurrentIndex(portIndex >= 0 ? portIndex : (cmbSerialList->count() > 0 ? 0 : -1));
        const QString setting = fields.value(1);
        const qsizetype underscore = setting.indexOf(QLatin1Char('_'));
        const QString rate = underscore >= 0 ? setting.mid(underscore + 1) : QString();
        const int rateIndex = cmbBaudrate->findText(rate, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A missing or unlisted rate falls back to the first entry, the slowest.
        cmbBaudrate->setCurrentIndex(rateIndex >= 0 ? rateIndex : 0);
    } else if (portType == QLatin1String("LPT")) {
        ShowPanel(pnlParallel);
        FillList(cmbParallel, ListPorts(QStringLiteral("LPT")));
        // The whole string is the port name here; a parallel port has no further fields to split
        // off.
        const int portIndex = IndexOfPort(cmbParallel, portString);
        cmbParallel->setCurrentIndex(portIndex >= 0 ? portIndex : (cmbParallel->count() > 0 ? 0 : -1));
    } else if (portType == QLatin1String("NET")) {
        ShowPanel(pnlTCPIP);
        // "NET,host" shows as "host", and so does "net,host". A string without the prefix is taken
        // whole as the address.
        const QString prefix = QStringLiteral("NET,");
        txtIPAddress->setText(portString.startsWith(prefix, Qt::CaseInsensitive)
                                  ? portString.mid(prefix.size())
                                  : portString);
    } else {
        ShowPanel(pnlUSB);
    }
}

// Offers defaults for a port type the user has just picked, unlike InitControls, which restores
// stored settings. Qt also sends the signal when the same entry is picked again, so choosing COM
// or LPT twice lists the ports afresh.
void T_frmPrinterManage_Label::cmbPortTypeChange()
{
    portType = cmbPortType->currentText();
    if (portType == QLatin1String("COM")) {
        ShowPanel(pnlSerial);
        FillList(cmbSerialList, ListPorts(QStringLiteral("COM")));
        if (cmbSerialList->count() > 0) {
            cmbSerialList->setCurrentIndex(0);
            // The last index is 5 of the six rates, "115200". Without a port the rate is cleared
            // too, so the controls do not show a setting that belongs to nothing.
            cmbBaudrate->setCurrentIndex(cmbBaudrate->count() - 1);
        } else {
            cmbBaudrate->setCurrentIndex(-1);
        }
    } else if (portType == QLatin1String("LPT")) {
        ShowPanel(pnlParallel);
        FillList(cmbParallel, ListPorts(QStringLiteral("LPT")));
        if (cmbParallel->count() > 0) cmbParallel->setCurrentIndex(0);
    } else if (portType == QLatin1String("NET")) {
        ShowPanel(pnlTCPIP);
        // Replaces whatever address was typed, also when NET is picked a second time.
        txtIPAddress->setText(DefaultLanAddress());
    } else {
        ShowPanel(pnlUSB);
    }
}

// Passes the values of the hidden panels as well; the port type, given first, tells
// ComposePortString which kind is meant.
QString T_frmPrinterManage_Label::ComposedPortString() const
{
    return ComposePortString(cmbPortType->currentText(), cmbSerialList->currentText(),
                             cmbBaudrate->currentText(), cmbParallel->currentText(),
                             txtIPAddress->text());
}

void T_frmPrinterManage_Label::ShowPanel(QFrame* panel)
{
    panels_->setCurrentWidget(panel);
}

// Each failure returns before accept(), so the dialog stays open with the user's input. The checks
// come before the first write.
void T_frmPrinterManage_Label::btnOKClick()
{
    PrinterListEntry entry;
    entry.printerType = cmbPrinterName->currentText();
    entry.portType = cmbPortType->currentText();
    entry.portString = ComposedPortString();
    if (!PrinterListFieldsAreStorable(entry)) {
        // The separator would split the entry into other fields when the list is read again.
        ShowError(LangText(QStringLiteral("FormPrinterManage_MSGSeparator")));
        return;
    }
    const QString line = ComposePrinterListLine(entry);
    // The deadline is written only when the user changed it, and before the list, so that a
    // failure leaves the dialog open with nothing stored.
    if (txtAnswerTimeout->value() != AnswerTimeoutMs() && !StoreAnswerTimeoutSetting(txtAnswerTimeout->value())) {
        ShowError(LangTextWith(QStringLiteral("FormPrinterManage_MSGSettingNotStored"), UserSettingsFile()));
        return;
    }

    QString errorText;
    // rowIndex counts non-blank lines of the list file and must still match the file when OK is
    // pressed. Both calls put the reason for a failure into errorText.
    const bool stored = mode == QLatin1String("Modify")
                            ? ReplacePrinterListLine(rowIndex, line, &errorText)
                            : AppendPrinterListLine(line, &errorText);
    if (!stored) {
        // The list on disk is unchanged; the dialog stays open so nothing typed is lost.
        ShowError(errorText);
        return;
    }
    // Set before accept(), so code that reacts to the dialog finishing already sees the new value.
    changed = true;
    accept();
}

// changed keeps the false that FormShow gave it, even after a connection test.
void T_frmPrinterManage_Label::btnCloseClick()
{
    reject();
}

// Created at the first test and kept for later ones, also across shows. The dialog owns it, so the
// reference must not outlive the dialog.
PrinterBinding& T_frmPrinterManage_Label::TestPrinter()
{
    if (!testPrinter_) testPrinter_ = std::make_unique<PrinterBinding>(TarvekApi(), true);
    return *testPrinter_;
}

// Tests what the controls show now, without storing anything. A deadline typed into the spin box
// but not yet stored by OK is not passed to the test.
void T_frmPrinterManage_Label::btnConnectTestClick()
{
    const QString port = ComposedPortString();
    QString model = ReadIniValue(PrinterMapFileName, kModelSection, cmbPrinterName->currentText().trimmed());
    if (model.isEmpty()) model = kDefaultModel;

    PrinterBinding& printer = TestPrinter();
    // Done on each click, since the user may have picked another printer type since the last test.
    // A non-zero result ends the test before a port is opened.
    const int32_t created = printer.Create(model);
    if (created != 0) {
        ShowCreateError(created);
        return;
    }
    // Connected only when the printer answered a harmless question; the test closes the port.
    const ConnectionTest test = TestConnection(printer, port, cmbPrinterName->currentText().trimmed());
    // Holds the open's code if the port did not open, else the code of the question's write or
    // read.
    LastResult = test.code;
    // Silent and WriteOnly both end in the last branch as errors: the port opened, but no printer
    // confirmed itself, so neither may look like a successful test.
    if (test.answer == ConnectionAnswer::OpenFailed)
        ShowError(OpenErrorText(test.code, port));  // the port under test, not the current printer's
    else if (test.answer == ConnectionAnswer::Answered)
        ShowInformation(ConnectionTestText(test, port));
    else
        ShowError(ConnectionTestText(test, port));
}

QString T_frmPrinterManage_Label::DefaultLanAddress()
{
    return ReadIniValue(PrinterTypeListFileName, QLatin1String(DefaultLanAddressSection),
                        QLatin1String(DefaultLanAddressKey));
}

// ---- Ports ---------------------------------------------------------------------------------

void T_frmPrinterManage_Label::SetPortEnumerator(PortEnumerator enumerator)
{
    // Applies to later listings of all instances of the dialog, until another function or an empty
    // one is set.
    InstalledEnumerator() = std::move(enumerator);
}

PortEnumeration T_frmPrinterManage_Label::SystemPortEnumeration()
{
    PortEnumeration result;
    // Filled before the serial listing, so the parallel ports are still in the result when that
    // listing fails and returns early.
    result.parallelPorts = ParallelPortNodes();
    std::vector<char> buffer(64 * 1024);
    // A successful call need not reset errno, so an old value could otherwise be reported as the
    // reason for this failure.
    errno = 0;
    const int32_t count = zemo_io_list_serial_ports(buffer.data(), static_cast<int32_t>(buffer.size()));
    if (count < 0) {
        result.ok = false;
        // Uses the system's text when errno was set, else the bare return code, so that -1 without
        // errno shows as "-1".
        result.errorText = LangTextWith(QStringLiteral("FormPrinterManage_MSGPortListFailed"),
                                        errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString::number(count));
        return result;
    }
    // With a count of 0 the buffer is not read and the serial list stays empty, while ok stays
    // true: having no ports is not a failure.
    if (count > 0) {
        // The buffer holds one path per line in the local 8-bit encoding. Skipping empty parts
        // keeps a final line break from adding a nameless port: "a\nb\n" gives two entries, not
        // three.
        result.serialPorts =
            QString::fromLocal8Bit(buffer.data()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return result;
}

// Enumerates afresh on each call, so a device plugged in since the last listing appears. It may
// show a message box, which blocks until answered, and returns an empty list in that case.
QStringList T_frmPrinterManage_Label::ListPorts(const QString& kind)
{
    const PortEnumerator& enumerator = InstalledEnumerator();
    const PortEnumeration ports = enumerator ? enumerator() : SystemPortEnumeration();
    const bool serial = kind.compare(QLatin1String("COM"), Qt::CaseInsensitive) == 0;
    // Serial ports and parallel devices are listed apart: the serial listing's failure says
    // nothing of the parallel devices found.
    if (!ports.ok && (serial || ports.parallelPorts.isEmpty())) {
        Ui().ShowMessage(ports.errorText, SharedText(QStringLiteral("_MSG_Title_Error")),
                         MessageIcon::Error, MessageButtons::Ok);
        return {};
    }
    // The message needs both lists to be empty. With one parallel device and no serial port,
    // asking for "COM" returns an empty list without a message. The test of ok matters because a
    // failed serial listing that did find parallel devices gets this far.
    if (ports.ok && ports.serialPorts.isEmpty() && ports.parallelPorts.isEmpty()) {
        Ui().ShowMessage(LangText(QStringLiteral("FormPrinterManage_MSGNoPorts")),
                         SharedText(QStringLiteral("_MSG_Title_Message")),
                         MessageIcon::Information, MessageButtons::Ok);
        return {};
    }
    if (serial) return ports.serialPorts;
    if (kind.compare(QLatin1String("LPT"), Qt::CaseInsensitive) == 0) return ports.parallelPorts;
    // A kind other than "COM" or "LPT" has no list.
    return {};
}

// ---- Printer list --------------------------------------------------------------------------

bool T_frmPrinterManage_Label::SavePrinterList(const QAbstractItemModel& rows)
{
    QString errorText;
    // The leading :: selects the free function that writes the file. Without it, name lookup would
    // stop at this class's own overloads, which take no error text.
    if (::SavePrinterList(rows, &errorText)) return true;
    ShowError(errorText);
    return false;
}

// The same for rows held as entries instead of an item model; the failure is shown here too, so
// the caller needs no message of its own.
bool T_frmPrinterManage_Label::SavePrinterList(const QList<PrinterListEntry>& rows)
{
    QString errorText;
    if (::SavePrinterList(rows, &errorText)) return true;
    ShowError(errorText);
    return false;
}
