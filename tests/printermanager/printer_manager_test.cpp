// The printer manager dialog: what it shows for each entry, the port strings it composes, the
// lines OK stores, the connection test against a virtual printer, and pictures of the dialog.
#include "FormPrinterManage_Label.h"
#include "AnswerTiming.h"
#include "IniFile.h"
#include "ScriptedLibrary.h"
#include "test_home.h"
#include "virtual_printer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include "StartupConfiguration.h"

namespace {

// Drives the printer manager dialog as its caller and its user would, then checks what can be seen
// and what was stored. A test puts a list file in place, shows the dialog in Add or Modify mode,
// changes controls and clicks a button. It then compares the controls, the bytes of the list file
// and the messages recorded in ui_. Serial and parallel ports come from ports_, which a test may
// change before it chooses a port type. The inputs must be set before the show, and controls may
// be edited only after it, because showing puts the dialog back to its start values.
class PrinterManager : public TestHome {
protected:
    // The base fixture goes first so that the dialog is constructed with the test environment
    // already in place.
    void SetUp() override
    {
        TestHome::SetUp();
        dialog_ = std::make_unique<T_frmPrinterManage_Label>();
    }
    // Runs in the reverse order of SetUp. Without the reset, dialog_ would live until the
    // fixture's destructor and so outlast the environment that the base class takes down here.
    void TearDown() override
    {
        dialog_.reset();
        TestHome::TearDown();
    }

    // As the main window does: inputs, then show.
    void ShowModify(int row, const QString& type, const QString& portType, const QString& port)
    {
        // In Qt, show() does nothing on a widget that is already visible. The dialog is still open
        // after a previous table case or a refused OK, so it is hidden first to make this a new
        // show with the new inputs.
        dialog_->hide();
        dialog_->mode = "Modify";
        dialog_->rowIndex = row;
        dialog_->printerType = type;
        dialog_->portType = portType;
        dialog_->portString = port;
        dialog_->show();
    }
    // Sets only the mode. The inputs of an earlier ShowModify are not cleared here, so a test that
    // calls both also checks that Add does not depend on them.
    void ShowAdd()
    {
        dialog_->hide();
        dialog_->mode = "Add";
        dialog_->show();
    }
    void ChoosePortType(const QString& type)
    {
        dialog_->cmbPortType->setCurrentText(type);
        // Setting the text from code does not emit the combo box's activated signal, which stands
        // for a choice by the user, so the handler is called by hand. It has to run once per
        // choice: MissingOrFailingPortEnumeration counts one message for one call.
        dialog_->cmbPortTypeChange();
    }
    // The panels that can be seen: exactly one at any time.
    QList<QFrame*> VisiblePanels() const
    {
        QList<QFrame*> visible;
        // isVisible() is also false while the dialog itself is hidden, so this is of use only
        // after a show. Callers compare the whole list, so a missing panel fails the test just as
        // a second visible one does.
        for (QFrame* panel : {dialog_->pnlUSB, dialog_->pnlSerial, dialog_->pnlParallel, dialog_->pnlTCPIP}) {
            if (panel->isVisible()) visible.append(panel);
        }
        return visible;
    }
    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& message : ui_.messages) texts.push_back(message.text);
        return texts;
    }

    std::unique_ptr<T_frmPrinterManage_Label> dialog_;
};

// Z99 stands in the list file only, so a type taken from there would appear as a fourth item. The
// order of the types matters too, as the first one, K31, is what Add preselects.
TEST_F(PrinterManager, ShowsTextsCompanyTypesAndTheUsbPanelForAdd)
{
    WriteBytes(ListPath(), "Z99|USB|USB\r\n");  // types of the list file are not offered
    ShowAdd();
    EXPECT_EQ(dialog_->windowTitle(), "Printer Manager");
    EXPECT_EQ(dialog_->btnClose->text(), "Close");
    EXPECT_EQ(dialog_->lblBaudrate->text(), "Baud rate:");
    QStringList types;
    for (int i = 0; i < dialog_->cmbPrinterName->count(); ++i) types << dialog_->cmbPrinterName->itemText(i);
    EXPECT_EQ(types, QStringList({"K31", "V58", "X63"}));
    EXPECT_EQ(dialog_->cmbPrinterName->currentText(), "K31");
    EXPECT_EQ(dialog_->cmbPortType->currentText(), "USB");
    EXPECT_EQ(VisiblePanels(), QList<QFrame*>{dialog_->pnlUSB});
    EXPECT_FALSE(dialog_->changed);
}

// One dialog goes through all the cases in turn, so each case also shows that the panel and
// selection of the case before it are gone.
TEST_F(PrinterManager, ModifyPreselectsTheStoredEntry)
{
    struct Case {
        const char* type;
        const char* portType;
        const char* port;
        const char* expectType;
        // Pointers to members let the table name a control without a dialog object. They are
        // applied to the current dialog in the loop, as in (*dialog_).*c.panel.
        QFrame* T_frmPrinterManage_Label::*panel;
        QComboBox* T_frmPrinterManage_Label::*list;  // the port list of the panel, if any
        const char* expectPort;
        const char* expectRate;  // "" = not looked at
        const char* expectAddress;
    };
    using D = T_frmPrinterManage_Label;
    // The stored text and the item in the list differ: "COM3,BAUDRATE_9600" has to select the port
    // "COM3:" and the rate "9600", while a device path has no colon to add. Port types and COM
    // names are found in either case, so "com" with "com3" selects "COM3:" as well.
    const Case cases[] = {
        {"V58", "COM", "COM3,BAUDRATE_9600", "V58", &D::pnlSerial, &D::cmbSerialList, "COM3:", "9600", ""},
        {"V58", "COM", "/dev/ttyUSB0,BAUDRATE_115200", "V58", &D::pnlSerial, &D::cmbSerialList, "/dev/ttyUSB0", "115200", ""},
        {"V58", "com", "com3,BAUDRATE_57600", "V58", &D::pnlSerial, &D::cmbSerialList, "COM3:", "57600", ""},
        // Unknown port and rate, or no rate at all: the first of each list.
        {"V58", "COM", "COM9,BAUDRATE_1200", "V58", &D::pnlSerial, &D::cmbSerialList, "COM1:", "4800", ""},
        {"V58", "COM", "COM3", "V58", &D::pnlSerial, &D::cmbSerialList, "COM3:", "4800", ""},
        // The stored parallel port has no trailing ":"; it is found all the same.
        {"X63", "LPT", "LPT2", "X63", &D::pnlParallel, &D::cmbParallel, "LPT2:", "", ""},
        {"X63", "LPT", "/dev/usb/lp0", "X63", &D::pnlParallel, &D::cmbParallel, "/dev/usb/lp0", "", ""},
        {"X63", "LPT", "LPT7", "X63", &D::pnlParallel, &D::cmbParallel, "LPT1:", "", ""},
        {"K31", "NET", "NET,10.20.30.40:9100", "K31", &D::pnlTCPIP, nullptr, "", "", "10.20.30.40:9100"},
        {"K31", "Net", "NET,", "K31", &D::pnlTCPIP, nullptr, "", "", ""},
        {"K31", "USB", "USB", "K31", &D::pnlUSB, nullptr, "", "", ""},
        // Type matching is exact and case-sensitive; an unknown port type falls back to USB.
        {"k31", "XYZ", "whatever", "K31", &D::pnlUSB, nullptr, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.portType) + " " + c.port);
        ShowModify(0, c.type, c.portType, c.port);
        EXPECT_EQ(dialog_->cmbPrinterName->currentText(), c.expectType);
        EXPECT_EQ(VisiblePanels(), QList<QFrame*>{(*dialog_).*c.panel});
        // The show also writes the port type back: the input "com" has to end as the combo box's
        // own text, and "XYZ" as that of the fallback.
        EXPECT_EQ(dialog_->portType, dialog_->cmbPortType->currentText());
        if (c.list) {
            EXPECT_EQ(((*dialog_).*c.list)->currentText(), c.expectPort);
        }
        if (*c.expectRate) {
            EXPECT_EQ(dialog_->cmbBaudrate->currentText(), c.expectRate);
        }
        // An empty address is a real expectation here, for the stored port "NET,", so it cannot
        // mean "not looked at" as an empty rate does. The panel decides instead whether the
        // address is compared.
        if ((*dialog_).*c.panel == dialog_->pnlTCPIP) {
            EXPECT_EQ(dialog_->txtIPAddress->text(), c.expectAddress);
        }
    }
    // Falling back to a first item or to USB is silent: none of the unknown values above may raise
    // a message.
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PrinterManager, ComposesThePortStringFromTheControls)
{
    struct Case {
        const char* portType;
        const char* serial;
        const char* rate;
        const char* parallel;
        const char* address;
        const char* expected;
    };
    // The trailing colon of a port name is dropped and the rate appended: "COM3:" with "9600"
    // gives "COM3,BAUDRATE_9600", and "LPT1:" gives "LPT1". The address goes in unchanged after
    // "NET,", including its spaces. USB ignores what the other controls hold. The port type must
    // match exactly here, so "usb" gives "Invalid".
    const Case cases[] = {
        {"COM", "COM3:", "9600", "", "", "COM3,BAUDRATE_9600"},
        {"COM", "/dev/ttyUSB0", "115200", "", "", "/dev/ttyUSB0,BAUDRATE_115200"},
        {"COM", "", "", "", "", ",BAUDRATE_"},  // nothing is validated
        {"LPT", "", "", "LPT1:", "", "LPT1"},
        {"LPT", "", "", "/dev/usb/lp0", "", "/dev/usb/lp0"},
        {"LPT", "", "", "", "", ""},
        {"USB", "COM3:", "9600", "LPT1:", "10.0.0.1", "USB"},
        {"NET", "", "", "", " 10.0.0.1:9100 ", "NET, 10.0.0.1:9100 "},
        {"NET", "", "", "", "", "NET,"},
        {"", "", "", "", "", "Invalid"},
        {"usb", "", "", "", "", "Invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.portType) + "/" + c.serial + c.parallel + c.address);
        EXPECT_EQ(ComposePortString(c.portType, c.serial, c.rate, c.parallel, c.address), c.expected);
    }
    // The dialog composes from exactly these controls.
    ShowAdd();
    ChoosePortType("COM");
    dialog_->cmbSerialList->setCurrentText("COM3:");
    dialog_->cmbBaudrate->setCurrentText("19200");
    EXPECT_EQ(dialog_->ComposedPortString(), "COM3,BAUDRATE_19200");
}

TEST_F(PrinterManager, PortTypeChangeFillsThePanel)
{
    ShowAdd();
    ChoosePortType("COM");
    EXPECT_EQ(VisiblePanels(), QList<QFrame*>{dialog_->pnlSerial});
    EXPECT_EQ(dialog_->cmbSerialList->count(), 3);
    EXPECT_EQ(dialog_->cmbSerialList->currentText(), "COM1:");
    // A fresh choice of COM preselects 115200. That differs from Modify, where a missing or
    // unknown stored rate selects 4800, the first of the list.
    EXPECT_EQ(dialog_->cmbBaudrate->currentText(), "115200");
    EXPECT_EQ(dialog_->portType, "COM");

    ChoosePortType("LPT");
    EXPECT_EQ(VisiblePanels(), QList<QFrame*>{dialog_->pnlParallel});
    EXPECT_EQ(dialog_->cmbParallel->currentText(), "LPT1:");

    ChoosePortType("NET");
    EXPECT_EQ(VisiblePanels(), QList<QFrame*>{dialog_->pnlTCPIP});
    EXPECT_EQ(dialog_->txtIPAddress->text(), "192.168.1.87");  // from the configuration

    ChoosePortType("USB");
    EXPECT_EQ(VisiblePanels(), QList<QFrame*>{dialog_->pnlUSB});
    EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PrinterManager, MissingOrFailingPortEnumeration)
{
    ShowAdd();
    // No serial port, but a parallel one: the serial list stays empty, the rate unselected.
    ports_.serialPorts.clear();
    ChoosePortType("COM");
    EXPECT_EQ(dialog_->cmbSerialList->count(), 0);
    EXPECT_EQ(dialog_->cmbBaudrate->currentIndex(), -1);
    EXPECT_TRUE(ui_.messages.empty());

    // No port at all.
    ports_.parallelPorts.clear();
    ChoosePortType("LPT");
    EXPECT_EQ(dialog_->cmbParallel->count(), 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "The system reports no port.");

    // The enumeration itself fails: the system's text, and the list stays empty.
    ports_ = PortEnumeration{false, "Permission denied", {"COM1:"}, {}};
    ChoosePortType("COM");
    EXPECT_EQ(dialog_->cmbSerialList->count(), 0);
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[1].text, "Permission denied");
    EXPECT_EQ(ui_.messages[1].icon, MessageIcon::Error);
    // The parallel devices are read apart from the serial ports: their list stays.
    ports_ = PortEnumeration{false, "Permission denied", {}, {"/dev/usb/lp0"}};
    ChoosePortType("LPT");
    EXPECT_EQ(dialog_->cmbParallel->currentText(), "/dev/usb/lp0");
    EXPECT_EQ(ui_.messages.size(), 2u);
    ports_.parallelPorts.clear();
    ChoosePortType("LPT");
    ASSERT_EQ(ui_.messages.size(), 3u);
    EXPECT_EQ(ui_.messages[2].text, "Permission denied");

    // An unset default address offers an empty box.
    WriteConfigFile("PrinterTypeList_Label.ini", "[ParameterSet]\r\n");
    ChoosePortType("NET");
    EXPECT_EQ(dialog_->txtIPAddress->text(), "");
}

TEST_F(PrinterManager, OkInAddModeAppendsTheLine)
{
    WriteBytes(ListPath(), "K31|USB|USB\r\n");
    ShowAdd();
    dialog_->cmbPrinterName->setCurrentText("V58");
    ChoosePortType("NET");
    // click() runs the handler before it returns, so the file and the dialog's state can be
    // checked on the next lines.
    dialog_->btnOK->click();
    EXPECT_TRUE(dialog_->changed);
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(FileBytes(ListPath()), QByteArray("K31|USB|USB\r\nV58|NET|NET,192.168.1.87\r\n"));

    ShowAdd();  // reused instance: back to the start values
    EXPECT_FALSE(dialog_->changed);
    EXPECT_EQ(dialog_->cmbPortType->currentText(), "USB");
    ChoosePortType("COM");
    dialog_->cmbSerialList->setCurrentText("COM3:");
    dialog_->cmbBaudrate->setCurrentText("9600");
    dialog_->btnOK->click();
    // The new line starts with K31 although V58 was chosen the time before, so the second show has
    // reset the printer type as well as the port type.
    EXPECT_EQ(FileBytes(ListPath()),
              QByteArray("K31|USB|USB\r\nV58|NET|NET,192.168.1.87\r\nK31|COM|COM3,BAUDRATE_9600\r\n"));
}

// The answer deadline is the user's setting for every printer: shown as stored, and written by
// OK only when changed, keeping the rest of the settings file.
TEST_F(PrinterManager, OkStoresAChangedAnswerDeadlineOnly)
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString settings = config.path() + QStringLiteral("/tagsmith/tagsmith.ini");

    ShowAdd();
    EXPECT_EQ(dialog_->txtAnswerTimeout->value(), DefaultAnswerTimeoutMs);
    EXPECT_EQ(dialog_->lblAnswerTimeout->buddy(), dialog_->txtAnswerTimeout);
    dialog_->btnOK->click();
    EXPECT_FALSE(QFile::exists(settings)) << "an unchanged deadline writes nothing";

    QDir().mkpath(config.path() + QStringLiteral("/tagsmith"));
    WriteBytes(settings, "[Connection]\nPortWaitMs=2000\n");
    IniFile::ClearCache();
    ShowAdd();
    dialog_->txtAnswerTimeout->setValue(3200);
    dialog_->btnOK->click();
    EXPECT_TRUE(dialog_->changed);
    EXPECT_EQ(FileBytes(settings), QByteArray("[Connection]\nPortWaitMs=2000\nAnswerTimeoutMs=3200\n"));
    IniFile::ClearCache();
    EXPECT_EQ(AnswerTimeoutMs(), 3200);
    ShowAdd();
    EXPECT_EQ(dialog_->txtAnswerTimeout->value(), 3200);

    if (previous.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
}

TEST_F(PrinterManager, OkInModifyModeRewritesTheRow)
{
    // Row numbers start at 0 and count only non-blank lines. The empty first line is therefore not
    // row 0, and row 1 is the V58 entry both before and after the rewrite that removes that line.
    WriteBytes(ListPath(), "\r\nK31|USB|USB\r\nV58|NET|NET,10.0.0.7\r\nX63|COM|COM3,BAUDRATE_9600\r\n");
    // Unedited: the same lines come back (the blank first line goes, as readers skip it).
    ShowModify(1, "V58", "NET", "NET,10.0.0.7");
    dialog_->btnOK->click();
    EXPECT_TRUE(dialog_->changed);
    EXPECT_EQ(FileBytes(ListPath()),
              QByteArray("K31|USB|USB\r\nV58|NET|NET,10.0.0.7\r\nX63|COM|COM3,BAUDRATE_9600\r\n"));

    ShowModify(2, "X63", "COM", "COM3,BAUDRATE_9600");
    dialog_->cmbBaudrate->setCurrentText("38400");
    dialog_->btnOK->click();
    EXPECT_EQ(FileBytes(ListPath()),
              QByteArray("K31|USB|USB\r\nV58|NET|NET,10.0.0.7\r\nX63|COM|COM3,BAUDRATE_38400\r\n"));
}

TEST_F(PrinterManager, CloseAndFailedWritesStoreNothing)
{
    const QByteArray old = "K31|USB|USB\r\n";
    WriteBytes(ListPath(), old);
    ShowAdd();
    ChoosePortType("NET");
    dialog_->btnClose->click();
    EXPECT_FALSE(dialog_->changed);
    EXPECT_EQ(FileBytes(ListPath()), old);

    // A row that vanished from the file, and a full disk: an error, the list as it was, the
    // dialog still open with what was entered.
    ShowModify(5, "K31", "USB", "USB");
    // The file has one row, so index 5 does not exist and the replacement is refused. The message
    // counts from 1 and therefore names row 6.
    dialog_->btnOK->click();
    ShowAdd();
    SetPrinterListContentWriter([](QIODevice&, const QByteArray&) { return false; });
    dialog_->btnOK->click();
    EXPECT_FALSE(dialog_->changed);
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(FileBytes(ListPath()), old);
    ASSERT_EQ(ui_.messages.size(), 2u);
    EXPECT_EQ(ui_.messages[0].caption, "Error");
    EXPECT_EQ(ui_.messages[0].text, "Row 6 is gone.");
    EXPECT_EQ(ui_.messages[1].text, "Cannot write " + ListPath() + ".");
    EXPECT_EQ(ui_.messages[1].icon, MessageIcon::Error);
}

// "|" separates the fields of a line: an entry holding one would come back split differently,
// so OK refuses it, says why, and keeps the dialog open with what was entered.
TEST_F(PrinterManager, OkRefusesTheFieldSeparatorInAnyField)
{
    const QByteArray old = "K31|USB|USB\r\n";
    // The printer type box offers the company list, so a type holding the separator has to be put
    // there and loaded before it can be selected. The serial port below is likewise added before
    // COM is chosen, since that choice fills the list.
    WriteConfigFile(QStringLiteral("CompanyPrinterList_Label.txt"), "K31\r\nK|31\r\n");
    LoadConfiguration(QStringLiteral("1033"));
    ports_.serialPorts.append(QStringLiteral("/dev/serial/by-id/a|b"));
    struct Case {
        const char* name;
        // A function and not a value, because the entry has to be made after the show, which
        // resets the controls.
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"typed address", [&] { ChoosePortType("NET"); dialog_->txtIPAddress->setText("10.0.0.1|9100"); }},
        {"serial device path", [&] { ChoosePortType("COM"); dialog_->cmbSerialList->setCurrentText("/dev/serial/by-id/a|b"); }},
        {"printer type", [&] { dialog_->cmbPrinterName->setCurrentText("K|31"); }},
    };
    for (const bool modify : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (modify ? " (modify)" : " (add)"));
            // The file and the messages are reset in each round, so that a failure in one case
            // does not carry over into the next and exactly one message can be expected.
            WriteBytes(ListPath(), old);
            ui_.messages.clear();
            if (modify)
                ShowModify(0, "K31", "USB", "USB");
            else
                ShowAdd();
            c.enter();
            dialog_->btnOK->click();
            EXPECT_FALSE(dialog_->changed);
            EXPECT_TRUE(dialog_->isVisible());
            EXPECT_EQ(FileBytes(ListPath()), old);
            ASSERT_EQ(ui_.messages.size(), 1u);
            EXPECT_EQ(ui_.messages[0].text, "No field may hold the character |.");
            EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Error);
        }
    }
}

TEST_F(PrinterManager, SavePrinterListReportsAFailedWrite)
{
    const QByteArray old = "K31|USB|USB\r\nV58|USB|USB\r\n";
    WriteBytes(ListPath(), old);
    SetPrinterListContentWriter([](QIODevice&, const QByteArray&) { return false; });
    // Called on the class, without a dialog. The new list would drop the V58 row; as the write
    // fails, both rows must still be in the file and the user must be told.
    EXPECT_FALSE(T_frmPrinterManage_Label::SavePrinterList(QList<PrinterListEntry>{{"K31", "USB", "USB"}}));
    EXPECT_EQ(FileBytes(ListPath()), old);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].icon, MessageIcon::Error);
}

// ---- Connection test ------------------------------------------------------------------------

TEST_F(PrinterManager, ConnectionTestAgainstAVirtualPrinter)
{
    virtualprinter::VirtualPrinter printer;
    virtualprinter::TcpServer server(printer);
    std::string error;
    // Port 0 lets the system pick a free port, so parallel test runs do not collide. server.port()
    // then gives the number to type into the address box.
    ASSERT_TRUE(server.Listen("127.0.0.1", 0, &error)) << error;

    // Remembered before the test connection so that the check below can show that the selected
    // printer's handle was not replaced.
    void* const selectedPrinter = TsplBinding().Handle();
    ShowAdd();
    ChoosePortType("NET");
    dialog_->txtIPAddress->setText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    dialog_->btnConnectTest->click();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "Connection succeeded");
    EXPECT_EQ(ui_.messages[0].caption, "Message");
    EXPECT_EQ(LastResult.load(), 0);
    // The test has a printer object of its own; the selected printer's stays in place.
    EXPECT_NE(dialog_->TestPrinter().Handle(), nullptr);
    EXPECT_EQ(TsplBinding().Handle(), selectedPrinter);
    EXPECT_TRUE(dialog_->isVisible());

    // The same port once nobody listens there any more.
    const int port = server.port();
    server.Stop();
    dialog_->btnConnectTest->click();
    ASSERT_EQ(ui_.messages.size(), 2u);
    // The code has to be non-zero, and the same value is expected in brackets at the end of the
    // message.
    EXPECT_NE(LastResult.load(), 0);
    // The port under test is named, not the selected printer's.
    EXPECT_EQ(ui_.messages[1].text, QStringLiteral("Port could not be opened: NET,127.0.0.1:%1 \u2013 connection refused (%2)")
                                        .arg(port)
                                        .arg(LastResult.load()));
    EXPECT_EQ(ui_.messages[1].caption, "Error");
    EXPECT_EQ(ui_.messages[1].icon, MessageIcon::Error);
}

// Which model the test creates, and a creation that fails.
TEST_F(PrinterManager, ConnectionTestModelNameAndCreationFailure)
{
    ScriptedLibrary::Reset();
    // Only the dialog's own test printer gets the scripted functions, so no real port is opened
    // and the calls can be counted.
    dialog_->TestPrinter().SetApi(ScriptedLibrary::Api());

    ShowAdd();
    // The model name is not always the type with a prefix: K31 becomes TK31, but V58 becomes
    // RX100.
    const std::pair<const char*, std::u16string> models[] = {{"K31", u"TK31"}, {"V58", u"RX100"}};
    for (const auto& [type, model] : models) {
        ScriptedLibrary::Load({.createAnswer = 0});
        dialog_->cmbPrinterName->setCurrentText(type);
        dialog_->btnConnectTest->click();
        EXPECT_EQ(ScriptedLibrary::Last("create").text, model) << type;
    }
    // One open for each of the two types. Load does not clear the recorded calls, so the count
    // must still be 2 after the failed creation below.
    EXPECT_EQ(ScriptedLibrary::Count("open"), 2);

    ui_.messages.clear();
    ScriptedLibrary::Load({.createAnswer = -7});
    dialog_->btnConnectTest->click();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text, "Printer object could not be created:-7");
    EXPECT_EQ(ScriptedLibrary::Count("open"), 2);  // no open after a failed creation
}

// ---- Pictures -------------------------------------------------------------------------------

// Writes a picture of each panel under the build folder and checks that no label or button is
// narrower than its text.
TEST_F(PrinterManager, PicturesOfEveryPanelShowTextsUnclipped)
{
    const QString shipped = QStringLiteral(TAGSMITH_SHIPPED_CONFIG "/files/TagsmithForLabelLanguage.ini");
    QStringList sections{"1033"};
    if (QFile::exists(shipped)) {
        // QFile::copy does not overwrite an existing file, so the fixture's language file has to
        // go first. Without the shipped file only section 1033 is pictured.
        QFile::remove(FilesFolder() + "TagsmithForLabelLanguage.ini");
        ASSERT_TRUE(QFile::copy(shipped, FilesFolder() + "TagsmithForLabelLanguage.ini"));
        sections << "2052";
    }
    const QString folder = QStringLiteral(PRINTERMANAGER_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& section : sections) {
        LoadConfiguration(section);
        for (const char* portType : {"USB", "COM", "LPT", "NET"}) {
            SCOPED_TRACE((section + " " + portType).toStdString());
            ShowAdd();
            ChoosePortType(portType);
            // Done after the panel is chosen, so that the size fits the controls now visible and
            // the widths below are the ones a user would see.
            dialog_->adjustSize();
            const QImage picture = dialog_->grab().toImage();
            ASSERT_FALSE(picture.isNull());
            EXPECT_TRUE(picture.save(QStringLiteral("%1/printermanager_%2_%3.png").arg(folder, section, portType)));
            for (QWidget* control : dialog_->findChildren<QWidget*>()) {
                // Controls on the three hidden panels are skipped, as their layout is not the one
                // being pictured.
                if (!control->isVisible() || !(qobject_cast<QLabel*>(control) || qobject_cast<QPushButton*>(control))) continue;
                // A wrapping label may be narrower than its size hint, because its text continues
                // on the next line.
                if (auto* label = qobject_cast<QLabel*>(control); label && label->wordWrap()) continue;
                // For a label or button the size hint includes the width of its text, so a control
                // 70 pixels wide with a hint of 80 would cut the text off and fails here by name.
                EXPECT_GE(control->width(), control->sizeHint().width()) << control->objectName().toStdString();
            }
        }
    }
}

}  // namespace
