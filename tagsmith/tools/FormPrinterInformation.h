// The printer information window: production date, print length and firmware version of the
// current printer, asked once while the window is being shown.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class T_frmPrinterInformation : public QDialog {
    Q_OBJECT

public:
    explicit T_frmPrinterInformation(QWidget* parent = nullptr);

    void InitLanguage();
    // Clears the values and asks the printer (bound to the show event).
    void FormShow();
    void btnCloseClick();
    // The production date text, or the read-error text, for a port that is open.
    void GetProduceDate(QString& text);

    QLabel* lblProduceDate = nullptr;
    QLabel* lblPrintLength = nullptr;
    QLabel* lblFirmwareVer = nullptr;
    QLabel* lblProduceDateV = nullptr;
    QLabel* lblPrintLengthV = nullptr;
    QLabel* lblFirmwareVerV = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
