// The printer status window: the conditions a key-protocol printer reports, one per line,
// asked when shown, on every Refresh and, while "auto refresh" is ticked, every second.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class T_frmPrinterStatus : public QDialog {
    Q_OBJECT

public:
    explicit T_frmPrinterStatus(QWidget* parent = nullptr);

    void FormShow();
    void InitLanguage();
    void btnRefreshClick();
    void btnCloseClick();
    // Starts or stops the timer of the automatic refresh.
    void chkAutoRefreshClick();

    // How often the status is asked while auto refresh is ticked.
    static constexpr int AutoRefreshIntervalMs = 1000;

    QLabel* lblPrinterStatus = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;
    QCheckBox* chkAutoRefresh = nullptr;
    QTimer* timAutoRefresh = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
