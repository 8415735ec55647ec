// The printer manager: adds a printer to the printer list or changes one, with its port
// settings and a connection test. Created once by the main window and reused; the main window
// sets the inputs before each show and reads `changed` afterwards.
#pragma once

#include "PrinterList.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QComboBox;
class QSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QStackedWidget;

// What the system reports about its ports: the serial device paths in enumeration order (the
// order COM<n> counts in) and the parallel printer devices present.
struct PortEnumeration {
    bool ok = true;     // false when the serial ports could not be listed
    QString errorText;  // the system's text for that failure
    QStringList serialPorts;
    QStringList parallelPorts;
};
using PortEnumerator = std::function<PortEnumeration()>;

class T_frmPrinterManage_Label : public QDialog {
    Q_OBJECT

public:
    explicit T_frmPrinterManage_Label(QWidget* parent = nullptr);
    ~T_frmPrinterManage_Label() override;

    // ---- Inputs (set before showing) and output ----
    QString mode = QStringLiteral("Add");      // "Add" or "Modify"
    int rowIndex = 0;                          // row being modified (its index among non-blank lines)
    QString printerType;                       // entry's type (Modify)
    QString portType = QStringLiteral("USB");  // entry's port type (Modify); follows cmbPortType
    QString portString;                        // entry's port string (Modify)
    bool changed = false;                      // false when shown; true after a stored OK

    // ---- Controls ----
    QLabel* lblPrinterName = nullptr;
    QComboBox* cmbPrinterName = nullptr;
    QGroupBox* gpbPortInformation = nullptr;
    QLabel* lblPortType = nullptr;
    QComboBox* cmbPortType = nullptr;  // "USB", "COM", "LPT", "NET"
    QFrame* pnlUSB = nullptr;
    QLabel* lblUSB = nullptr;
    QFrame* pnlSerial = nullptr;
    QLabel* lblSerial = nullptr;
    QComboBox* cmbSerialList = nullptr;
    QLabel* lblBaudrate = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QFrame* pnlParallel = nullptr;
    QLabel* lblParallelList = nullptr;
    QComboBox* cmbParallel = nullptr;
    QFrame* pnlTCPIP = nullptr;
    QLabel* lblIPAddress = nullptr;
    QLineEdit* txtIPAddress = nullptr;
    // How long the tool waits for any printer's answer (the user's settings file, not the list).
    QLabel* lblAnswerTimeout = nullptr;
    QSpinBox* txtAnswerTimeout = nullptr;
    QPushButton* btnConnectTest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;

    // ---- Steps and handlers ----
    void FormShow();  // runs on every show: InitLanguage, InitControls, changed := false, font
    void InitLanguage();
    void InitControls();
    void cmbPortTypeChange();
    void btnOKClick();
    void btnCloseClick();
    void btnConnectTestClick();

    // The port string the controls describe (OK and connection test).
    QString ComposedPortString() const;

    // Port names of one kind ("COM": serial device paths, "LPT": parallel devices) in
    // enumeration order. No port at all shows "no ports present !"; a failed enumeration shows
    // the system's text. Both leave the list empty.
    static QStringList ListPorts(const QString& kind);
    // Replaces the system enumeration (tests); an empty function restores it.
    static void SetPortEnumerator(PortEnumerator enumerator);
    // The system enumeration: serial ports through zemoio (libserialport), parallel ports as
    // ParallelPortNodes finds them.
    static PortEnumeration SystemPortEnumeration();

    // Rewrites the printer list file from the main window's rows (after a deletion).
    // False when the file could not be written (an error box has then been shown).
    static bool SavePrinterList(const QAbstractItemModel& rows);
    static bool SavePrinterList(const QList<PrinterListEntry>& rows);

    // The address offered for a new network entry comes from the configuration:
    // this key of this section of the printer-type table; empty when it is not set.
    static const char* const DefaultLanAddressSection;  // "PrinterManage"
    static const char* const DefaultLanAddressKey;      // "DefaultLANAddress"
    static QString DefaultLanAddress();

    // The connection test's own printer object (TSPL library), separate from the main
    // window's, so a test never replaces the object of the selected printer.
    PrinterBinding& TestPrinter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowPanel(QFrame* panel);
    void AlignPortLabels();
    QStackedWidget* panels_ = nullptr;
    std::unique_ptr<PrinterBinding> testPrinter_;
};
