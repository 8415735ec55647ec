// The frame shared by the parameter-block setting dialogs. A dialog builds its controls with the
// helpers below (Qt layouts, so hiding a group moves what follows up and shortens the dialog),
// then hands the frame its layout table (one row per setting: offset, width, control,
// encoding, entries or range) and its caption keys. The frame does the rest: the show sequence
// (read, SplitSetting, the model's after-read steps, closing 100 ms after a failed read), the
// apply sequence (pre-checks, ReplacePrintSetting, WriteParameterBlock, the block read back and
// compared row by row, messages), the key filters and the range correction of the number
// edits. Model rules hang off the virtual hooks.
//
// A dialog chosen by a firmware version gate that got no answer reads with a layout that may not
// be the printer's: the choice marks it with SetLayoutUnconfirmed (or the dialog property
// LayoutUnconfirmedProperty) before showing; the dialog then says so above its settings and Set
// writes nothing.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <map>
#include <span>
#include <vector>

#include "BlockFields.h"
#include "BlockLayouts.h"
#include "PrinterBinding.h"
#include "Detection.h"
#include "FormParaSet_ReadBack.h"
#include "ParameterBlock.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class PinEdit;
class QVBoxLayout;
class RadioGroup;

class T_frmParaSet_Frame : public QDialog {
    Q_OBJECT

public:
    // The bool dialog property that marks the layout as unconfirmed (the dispatch may set it
    // through the dialog factory's property hand-over).
    static constexpr const char* LayoutUnconfirmedProperty = "LayoutUnconfirmed";

    explicit T_frmParaSet_Frame(QWidget* parent = nullptr);
    ~T_frmParaSet_Frame() override;

    // Before showing: the layout was chosen without the printer's firmware version.
    void SetLayoutUnconfirmed(bool unconfirmed);
    bool LayoutUnconfirmed() const;

    // Show sequence; bound to the show event (once per showing).
    void FormShow();
    // Dialog caption, Set and Close, the caption keys, the key-named entries.
    virtual void InitLanguage();
    // Block to controls, row by row; then the address edits follow the stored address
    // assignment (cmbDHCPChange) in the dialogs with one.
    virtual void SplitSetting();
    // Controls to block. False when a number edit holds no number: the conversion error has
    // been shown and the block is as it was.
    virtual bool ReplacePrintSetting();
    // Apply sequence.
    void btnSetClick();
    void btnCloseClick();
    void Timer1Timer();
    // Range correction of a number edit (focus leaving it). False when its text is not a
    // number: the conversion error has been shown and the text is left as it is.
    virtual bool CheckValue(QLineEdit* edit);
    // Enables the twelve address edits exactly when cmbDHCP is at the fixed-address position
    // (AddEthernetGroup).
    void cmbDHCPChange();

    // For the dispatch and tests.
    const ParameterBlock& Block() const { return block_; }
    bool BluetoothEnabled() const { return bluetoothEnabled_; }
    bool ReadSucceeded() const { return readSucceeded_; }
    const std::vector<BlockFieldRow>& LayoutRows() const { return rows_; }
    const std::vector<CaptionKeyRow>& CaptionKeys() const { return captions_; }
    // Every language key the dialog looks up (captions, list entries, messages).
    QStringList LanguageKeys() const;
    // The control of that object name (null when the dialog has none).
    QWidget* Control(const QString& name) const;
    // True when an edit's text differs from what the read put into it (and for an edit the read
    // did not fill). Length limits, filters and range corrections concern changed edits only;
    // an unchanged edit's bytes go back as they were read.
    bool EditChanged(const QLineEdit* edit) const;

    QPushButton* btnSet = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* Timer1 = nullptr;
    // The note above the settings while the layout is unconfirmed; hidden otherwise.
    QLabel* lblLayoutUnconfirmed = nullptr;

protected:
    // ---- Model hooks ----
    // Language key of the dialog caption.
    virtual QString DialogCaptionKey() const { return QStringLiteral("_ParaSet"); }
    // Feature flags and moves before the read (show step 4).
    virtual void ModelShowSteps() {}
    // After a successful read and SplitSetting (show step 7).
    virtual void AfterRead() {}
    // Rows with the Custom encoding.
    virtual void SplitCustom(const BlockFieldRow& row) {}
    // Custom rows write into block_; when one answers false the frame puts the block back.
    virtual bool ReplaceCustom(const BlockFieldRow& row, QString& errorText) { return true; }

    // ---- Building ----
    // Called at the end of the dialog's constructor: sets the length limits, key filters and
    // focus handling of the edits and the fixed list entries.
    void SetLayout(std::vector<BlockFieldRow> rows, std::vector<CaptionKeyRow> captions);
    // The dialog's main column; the row of Set and Close sits below it.
    QVBoxLayout* Column() const { return column_; }
    // A titled group (caption from the caption keys) with a grid inside, appended to into
    // (the main column when null).
    QGroupBox* NewGroup(const char* name, QBoxLayout* into = nullptr);
    // The grid inside a group made by NewGroup.
    static QGridLayout* GroupGrid(QGroupBox* group);
    // A grid without a frame appended to into (the main column when null).
    QGridLayout* NewGrid(QBoxLayout* into = nullptr);
    QComboBox* NewCombo(const char* name);
    QLineEdit* NewEdit(const char* name);
    // A masked PIN edit of that name with its show toggle beside it (add the returned widget to
    // the layout; Control(name) finds the edit).
    PinEdit* NewPinEdit(const char* name);
    QCheckBox* NewCheck(const char* name);
    QLabel* NewLabel(const char* name, const QString& fixedText = QString());
    // A two-entry radio group, appended to into (the main column when null).
    RadioGroup* NewRadioGroup(const char* name, QBoxLayout* into = nullptr);
    // One after the other in the main column.
    void NewRadioGroups(std::initializer_list<const char*> names);
    // Appends a row to grid: caption label (labelName, may be null), the control, and an
    // optional fixed hint beside it ("(0-89)").
    void AddRow(QGridLayout* grid, const char* labelName, QWidget* control, const char* hint = nullptr);
    // As AddRow, with a captioned label (its text from the caption keys) after the control.
    void AddRowWithTrailingLabel(QGridLayout* grid, const char* labelName, QWidget* control,
                                 const char* trailingLabelName);
    // As AddRow, with any label after the control (null: none).
    void AddRowBeside(QGridLayout* grid, const char* labelName, QWidget* control, QLabel* after);
    // The Ethernet group appended to column: cmbDHCP, and the IP address, subnet mask and
    // gateway as four octet edits each (txtIP1..4, txtSubnet1..4, txtGateway1..4). The address
    // edits are enabled exactly when cmbDHCP stands at fixedAddressPosition, from SplitSetting
    // on and whenever the list changes (cmbDHCPChange).
    void AddEthernetGroup(QBoxLayout* column, int fixedAddressPosition);
    // The Bluetooth group gpbBT appended to into (the main column when null): the name edit
    // txtBTName between lblBTName and lblBTNameLen, the masked PIN edit txtBTPWD with its show
    // toggle between lblBTPWD and lblBTPWDLen, and the check box chkSimplePairing when asked for.
    QGroupBox* AddBluetoothGroup(bool simplePairing, QBoxLayout* into = nullptr);
    // A grid in the main column with the print stop position and the two origins
    // (txtPrintToStop, txtHOrigin, txtVOrigin, each with its "(0-89)" hint); more rows may be
    // added to it. OriginRows are their layout rows.
    QGridLayout* AddOriginsGrid();
    // The caption rows whose control the dialog has (for layout families whose members carry
    // different groups).
    std::vector<CaptionKeyRow> PresentCaptions(std::span<const CaptionKeyRow> captions) const;
    // True when "OnlyChinese" lists CurPrinterType (trailing-comma test).
    static bool OnlyChineseType();
    // Hides gpbLanguage for the types of "OnlyChinese"; the layout closes the gap.
    void HideLanguageGroupForOnlyChinese();
    // Apply rules of the dialogs with a checked Bluetooth PIN that restart the printer: while
    // BluetoothEnabled holds, txtBTPWD without surrounding blanks must have exactly pinLength
    // characters, else "_Err_BTPWD_Len" is shown and nothing written; a successful write is
    // followed by the key request "reset_printer" (its answer is not needed) before the
    // success message.
    void SetPinCheckAndRestart(int pinLength);

    // The row of a control; null when none.
    const BlockFieldRow* RowOf(const QString& control) const;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    ParameterBlock block_{};
    bool bluetoothEnabled_ = false;

private:
    void RememberShownTexts();
    // The PIN check of SetPinCheckAndRestart; false after its message.
    bool PinAccepted() const;
    // Puts the bytes of an unchanged edit's row back as read; false for other rows.
    bool RestoreIfUnchanged(const BlockFieldRow& row);
    void SplitRow(const BlockFieldRow& row);
    bool ReplaceRow(const BlockFieldRow& row, ParameterBlock& target, QString& errorText);
    void FillShowTimeLists();
    // After a write: the block read again and compared with what was written, row by row
    // (findings.differ names the controls whose setting the printer holds otherwise).
    ReadBackOutcome ReadBack(ReadBackFindings& findings, QString& readError) const;

    std::vector<BlockFieldRow> rows_;
    std::vector<CaptionKeyRow> captions_;
    ParameterBlock readBlock_{};
    std::map<QString, QString> shownTexts_;  // edit name -> text after the read
    QVBoxLayout* column_ = nullptr;
    int fixedAddressPosition_ = -1;  // -1: no DHCP list
    int pinLength_ = 0;              // 0: no PIN check, no restart
    bool readSucceeded_ = false;
    bool closing_ = false;
};
