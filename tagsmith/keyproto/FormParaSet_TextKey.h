// What the key-based setting dialogs share (settings moved between controls and the model by
// name, controls marked as not read) and the QA/QB dialog, which reads every setting with getval when shown and stores every
// setting with setval on Set, then restarts the printer. QA and QB are twins; a model table says
// where they differ (ribbon setting, order of "ppl", density ranges, tear-off and address rules).
// The character filters of the edits are in KeySettings, which tagsmith-cli shares.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "KeySettings.h"

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RadioGroup;

// The setting of that control name; null, with a warning naming the dialog and the name, when
// the model has none.
KeySetting* FindKeySetting(const QWidget* dialog, KeySettings& settings, const QString& name);
// Controls to model and back, setting by setting: a list or an edit through its control of the
// setting's name, an address through the four edits <name>1 .. <name>4 (an address with an
// empty octet reads as not set; one not read empties the four). A control the dialog lacks is
// skipped, with a warning.
void StoreKeyControls(const QWidget* dialog, KeySettings& settings);
void LoadKeyControls(QWidget* dialog, const KeySettings& settings);
// The names a key dialog reaches that are not there: each setting's control (an address's four
// edits) the dialog lacks, and each of direct (the settings the dialog reaches by name) that
// settings lacks. Empty for a sound dialog.
QStringList UnknownKeyDialogNames(const QWidget* dialog, const KeySettings& settings, const QStringList& direct);

// The language key of the accessible description of a control whose setting was not read.
inline constexpr const char* NotReadTextKey = "_NotRead";
// A key dialog's controls that show nothing (no entry, no radio button, an empty edit) are
// described as not read; the others lose that description.
void MarkNotReadControls(QWidget* dialog);
// The same for one control, after a change of its own: typing and loading values touch only it.
void MarkNotReadControl(QWidget* control);

class T_frmParaSet_TextKey : public QDialog {
    Q_OBJECT

public:
    T_frmParaSet_TextKey(const KeyDialogModel& model, QWidget* parent);

    void FormShow();
    void InitLanguage();
    void ParaReadGDS();
    void btnSetClick();
    void btnCloseClick();
    void cmbProtocolChange();
    void cmbDHCPChange();
    void cmbJudgePaperModeChange();
    // Range correction of txtTearOff (QB: CheckValue_) and of the address edits (CheckValue).
    void CheckValue(QLineEdit* edit);

    // Every language key the dialog looks up.
    QStringList LanguageKeys() const;
    // True once the settings were read, so Set has something to store.
    bool ReadSucceeded() const { return readSucceeded_; }
    void setVisible(bool visible) override;
    QString CoverCloseKey() const { return settings_.coverCloseKey; }
    // Names the dialog reaches by name that it or its settings lack (UnknownKeyDialogNames).
    QStringList UnknownNames() const;

    QGroupBox* gpbBT = nullptr;
    QLabel* lblBTName = nullptr;
    QLineEdit* txtBTName = nullptr;
    QLabel* lblBTNameLen = nullptr;
    QLabel* lblBTPWD = nullptr;
    QLineEdit* txtBTPWD = nullptr;
    QLabel* lblBTPWDLen = nullptr;
    RadioGroup* gpbAutoPosition = nullptr;
    RadioGroup* gpbPrintType = nullptr;  // QB only
    RadioGroup* gpbReprintWhenError = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    RadioGroup* g5 = nullptr;
    QGroupBox* gpbLanguage = nullptr;
    QLabel* lblCodepage = nullptr;
    QComboBox* cmbCodepage = nullptr;
    QGroupBox* gpbOther = nullptr;
    QLabel* lblProtocol = nullptr;
    QComboBox* cmbProtocol = nullptr;
    QLabel* lblDensity = nullptr;
    QComboBox* cmbDensity = nullptr;
    QLabel* lblHeatAdj = nullptr;
    QComboBox* cmbHeatAdj = nullptr;
    QLabel* lblPrintSpeed = nullptr;
    QComboBox* cmbPrintSpeed = nullptr;
    QLabel* lblJudgePaperMode = nullptr;
    QComboBox* cmbJudgePaperMode = nullptr;
    QLabel* lblPrintMode = nullptr;
    QComboBox* cmbPrintMode = nullptr;
    QLabel* lblTearOff = nullptr;
    QLineEdit* txtTearOff = nullptr;
    QLabel* Label3 = nullptr;
    QGroupBox* gpbEthernetSetting = nullptr;
    QLabel* lblDHCP = nullptr;
    QComboBox* cmbDHCP = nullptr;
    QLabel* lblIPAddress = nullptr;
    QLabel* lblSubnet = nullptr;
    QLabel* lblDefautGateway = nullptr;
    QLineEdit* txtIP[4] = {};
    QLineEdit* txtSubnet[4] = {};
    QLineEdit* txtGateway[4] = {};
    QGroupBox* gpbCOM = nullptr;
    QLabel* lblBaudRate = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QLabel* lblDataBits = nullptr;
    QComboBox* cmbDataBits = nullptr;
    QLabel* lblParity = nullptr;
    QComboBox* cmbParity = nullptr;
    QLabel* lblStopBits = nullptr;
    QComboBox* cmbStopBits = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QLineEdit* NewEdit(const char* name, int characters);
    QComboBox* NewCombo(const char* name, const QStringList& items = {});
    QLabel* NewLabel(const char* name);
    RadioGroup* NewRadioGroup(const char* name);
    QWidget* NewAddressRow(const char* stem, QLineEdit* (&edits)[4]);
    // The setting the dialog reaches by name (one of DirectSettings); null when missing.
    KeySetting* Setting(const char* name);
    // Between the controls and the settings model.
    void StoreControls();
    void LoadControls();
    // Controls that show nothing are described as not read.
    void MarkNotRead();
    std::vector<QLineEdit*> AddressEdits() const;  // IP, subnet mask, gateway
    std::vector<QLineEdit*> NumberEdits() const;   // tear-off and address edits
    int TearOffLimitValue() const;

    KeyDialogModel model_;
    KeySettings settings_;
    bool readSucceeded_ = false;
};
