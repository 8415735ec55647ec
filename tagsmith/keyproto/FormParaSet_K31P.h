// Parameter setting of the K31P printers through numbered keys in byte frames: density, print
// speed, baud rate, buzzer, backlight and the cutter position.
#pragma once

#include <QDialog>
#include <QStringList>
#include <cstdint>

#include "KeySettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class T_frmParaSet_K31P : public QDialog {
    Q_OBJECT

public:
    explicit T_frmParaSet_K31P(QWidget* parent = nullptr);

    void FormShow();
    void InitLanguage();
    // Reads every setting.
    void kivhe8v();
    void btnSetClick();
    void btnCloseClick();
    // The filter of txtPrintToStop: digits and "-".
    static bool txtPrintToStopKeyPress(QChar character);
    // Range correction of txtPrintToStop when the user leaves it.
    void txtPrintToStopExit();

    QStringList LanguageKeys() const;
    bool ReadSucceeded() const { return readSucceeded_; }
    // Names the dialog reaches by name that it or its settings lack (UnknownKeyDialogNames).
    QStringList UnknownNames() const;

    QLabel* lblDensity = nullptr;
    QComboBox* cmbDensity = nullptr;
    QLabel* lblPrintSpeed = nullptr;
    QComboBox* cmbPrintSpeed = nullptr;
    QLabel* lblBaudRate = nullptr;
    QComboBox* cmbBaudRate = nullptr;
    QLabel* lblBuzzerSound = nullptr;
    QComboBox* cmbBuzzerSound = nullptr;
    QLabel* lblBackLight = nullptr;
    QComboBox* cmbBackLight = nullptr;
    QLabel* lblPrintToStop = nullptr;
    QLineEdit* txtPrintToStop = nullptr;
    QLabel* Label16 = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StoreControls();
    void LoadControls();

    KeySettings settings_ = NewK31PSettings();
    bool readSucceeded_ = false;
};
