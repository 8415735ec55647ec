// The main window: the printer list, the list buttons, the function buttons laid out for the
// selected printer type, the firmware-update and quit buttons. Selecting a row makes that
// printer the current one for every function.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QShowEvent;
class QDialog;
class T_frmPrinterManage_Label;

class T_frmMain_Label : public QWidget {
    Q_OBJECT

public:
    // Geometry of the window's fixed layout, in pixels.
    static constexpr int FunctionButtonWidth = 192;
    static constexpr int FunctionButtonHeight = 41;
    static constexpr int FunctionGridMargin = 33;  // left edge of the first column
    static constexpr int FunctionGridTop = 25;     // top of the first row inside the group box
    static constexpr int FunctionGridGap = 19;     // between two rows
    static constexpr int GroupBoxTop = 175;
    // The computed window height counts a single-border window's caption and frame as well,
    // which Qt keeps outside the widget; the client area is this much smaller.
    static constexpr int WindowFrameAllowance = 30;

    explicit T_frmMain_Label(QWidget* parent = nullptr);
    ~T_frmMain_Label() override;

    // ---- Controls ----
    QLabel* lblPrinterList = nullptr;
    QTreeWidget* lvPrinterList = nullptr;
    QPushButton* btnAddPrinter = nullptr;
    QPushButton* btnModifyPrinter = nullptr;
    QPushButton* btnDeletePrinter = nullptr;
    QPushButton* btnConnectTest = nullptr;
    QGroupBox* gpbFunction = nullptr;
    QPushButton* btnPrinterInformation = nullptr;
    QPushButton* btnPrintText = nullptr;
    QPushButton* btnPrintConfigInfo = nullptr;
    QPushButton* btnStartLearn = nullptr;
    QPushButton* btnModelTest = nullptr;
    QPushButton* btnParameterSetting = nullptr;
    QPushButton* btnFactorySetting = nullptr;
    QPushButton* Button1 = nullptr;  // font download
    QPushButton* Button2 = nullptr;  // file management
    QPushButton* Button3 = nullptr;  // user font download
    QPushButton* Button4 = nullptr;  // printer status
    QPushButton* btnCommandTest = nullptr;
    QPushButton* btnDFU = nullptr;
    QPushButton* btnQuit = nullptr;

    // The printer manager, created once with the window and reused for every add and modify.
    T_frmPrinterManage_Label* PrinterManager() const { return printerManager_; }

    // ---- Start-up ----
    // Command-line language switch: only the first argument counts, matched case-sensitively
    // ("-CN", "-EN", "-TW", "-JP", "-RU", "-PT", "-ES").
    void FormCreate(const QStringList& arguments);
    // Start-up sequence; runs when the window is first shown (tests may call it directly).
    void FormShow();
    void InitLanguage();
    void LoadPrinterList();

    // ---- Printer selection and the function grid ----
    void lvPrinterListClick();
    void lvPrinterListKeyUp();
    void SetBtnPosi(QPushButton* button);
    int SavedIndex() const { return savedIndex_; }
    int FunctionGridCounter() const { return functionGridCounter_; }
    // The window height of the last layout, frame included (the client area is
    // WindowFrameAllowance smaller).
    int FormHeight() const { return formHeight_; }

    // ---- List management, connection test, quit ----
    void btnAddPrinterClick();
    void btnModifyPrinterClick();
    void btnDeletePrinterClick();
    void btnConnectTestClick();
    void btnQuitClick();

    // ---- Function dispatch ----
    void MouseClick(QPushButton* sender);
    void btnParameterSettingClick();
    void btnDFUClick();
    void btnCommandTestClick();
    void Button4Click();

    // The parameter dialog class for the current type, walking the ordered key table; the
    // three gated families ask the printer (VersionGate).
    QString ParameterDialogClass() const;
    // "FWUpdate/Firmloader" in the program folder.
    static QString FirmwareToolPath();

    // The command that puts the printer into its firmware update mode.
    static const QByteArray CmdFirmwareUpdateMode;  // "ZZZDFUMODE\r\n"

    // How long a function waits for a closed download window's worker to give the port back.
    static inline int workerEndMs = 5000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* NewFunctionButton(const char* name);
    void SelectRow(int row);
    int SelectedRow() const;
    // "If no row is selected, select the row at the saved index" of the list buttons.
    void EnsureSelection();
    void RunPrinterSelection();
    // A download window closed mid-transfer leaves its worker to end the block under way and give
    // the port back; nothing else may use the printer bindings before. Waits for it (workerEndMs
    // at most); false, said to the user, when it is still at work.
    bool WorkersEnded();
    void LayOutFunctionGrid();
    void UpdateDeleteButton();
    // Writes the bytes through the TSPL binding, records the result and closes the port.
    void SendAndClose(const QByteArray& bytes);
    // Creates the dialog of className through the factory, shows it modally and frees it.
    // A class that is not part of this build is reported by name with the function's caption.
    void RunDialog(const QString& className, QPushButton* function,
                   const char* propertyName = nullptr, const QString& propertyValue = QString());
    void ReportMissingDialog(const QString& className, QPushButton* function);

    T_frmPrinterManage_Label* printerManager_ = nullptr;
    QDialog* firmwareDialogK31P_ = nullptr;  // kept until the program ends
    bool printerObjectDue_ = false;          // selected while a worker was at work: created once it ends
    QString presetLanguageSection_;
    int savedIndex_ = 0;
    int loadingFlag_ = 0;
    QString deleteConfirmationText_;
    QString resetConfirmationText_;
    int functionGridCounter_ = 0;
    int formHeight_ = 0;
    bool shownOnce_ = false;
};
