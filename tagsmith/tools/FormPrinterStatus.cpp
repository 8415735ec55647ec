/*
 * Shows the printer's status as text in a read-only box, read when the window is shown, on the
 * refresh button and on a timer while the check box is ticked. All three routes end in
 * btnRefreshClick, which reads the status and replaces the whole text. The check box governs the
 * timer: toggling it starts or stops the ticks, and a refresh starts them again only while it is
 * still ticked.
 */
#include "FormPrinterStatus.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "ToolWindowBuilders.h"
#include "LanguageFont.h"
#include "PrinterStatus.h"
#include "IniTexts.h"
#include "mdlGlobal.h"

T_frmPrinterStatus::T_frmPrinterStatus(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmPrinterStatus"));
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setMinimumSize(300, 180);
    lblPrinterStatus = tools::NewLabel(this, "lblPrinterStatus", RichEdit1);
    chkAutoRefresh = new QCheckBox(this);
    chkAutoRefresh->setObjectName(QStringLiteral("chkAutoRefresh"));
    btnRefresh = tools::NewButton(this, "btnRefresh");
    btnClose = tools::NewButton(this, "btnClose");
    timAutoRefresh = new QTimer(this);
    timAutoRefresh->setObjectName(QStringLiteral("timAutoRefresh"));
    timAutoRefresh->setInterval(AutoRefreshIntervalMs);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrinterStatus);
    layout->addWidget(RichEdit1, 1);
    layout->addLayout(tools::ButtonRow({btnRefresh, btnClose}, chkAutoRefresh));

    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // toggled also fires when code changes the box, so the setChecked(false) calls on hiding and
    // on a failed open stop the timer through chkAutoRefreshClick.
    connect(chkAutoRefresh, &QCheckBox::toggled, this, [this] { chkAutoRefreshClick(); });
    connect(timAutoRefresh, &QTimer::timeout, this, [this] { btnRefreshClick(); });
}

void T_frmPrinterStatus::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window; it
    // must not trigger another read of the printer.
    if (!event->spontaneous()) FormShow();
}

void T_frmPrinterStatus::hideEvent(QHideEvent* event)
{
    // A closed window asks nothing more; showing it again starts without auto refresh.
    if (!event->spontaneous()) chkAutoRefresh->setChecked(false);
    QDialog::hideEvent(event);
}

void T_frmPrinterStatus::FormShow()
{
    tools::LoadWindowIcon(this);
    InitLanguage();
    ApplyLanguageFont(this);
    btnRefreshClick();
}

void T_frmPrinterStatus::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormPrinterStatus_Caption")));
    lblPrinterStatus->setText(LangText(QStringLiteral("FormPrinterStatus_lblPrinterStatus")));
    btnRefresh->setText(LangText(QStringLiteral("FormPrinterStatus_btnRefresh")));
    chkAutoRefresh->setText(LangText(QStringLiteral("FormPrinterStatus_chkAutoRefresh")));
    btnClose->setText(SharedText(QStringLiteral("_Close")));
}

void T_frmPrinterStatus::btnRefreshClick()
{
    QStringList lines;
    // An unreachable printer is reported once, not every second: the automatic refresh stops
    // before the message comes up.
    const bool autoRefresh = chkAutoRefresh->isChecked();
    // With the timer stopped during the read, the interval counts from the end of one read to the
    // start of the next, so a slow printer gets no backlog of ticks.
    timAutoRefresh->stop();
    const StatusReadResult result = ReadPrinterStatus(lines);
    // Whatever an earlier read showed no longer holds once a read has failed.
    RichEdit1->setPlainText(PrinterStatusText(result, lines));
    if (result == StatusReadResult::OpenFailed) {
        chkAutoRefresh->setChecked(false);
        return;
    }
    // The box is looked at again because it may have been unticked during the read, if events were
    // handled then; the timer must then stay stopped.
    if (autoRefresh && chkAutoRefresh->isChecked()) timAutoRefresh->start();
}

void T_frmPrinterStatus::chkAutoRefreshClick()
{
    // Ticking the box reads nothing at once: the first automatic read comes one full interval
    // later.
    if (chkAutoRefresh->isChecked())
        timAutoRefresh->start();
    else
        timAutoRefresh->stop();
}

void T_frmPrinterStatus::btnCloseClick() { close(); }

TAGSMITH_REGISTER_DIALOG(T_frmPrinterStatus)
