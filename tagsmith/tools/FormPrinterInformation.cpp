/*
 * Shows three values read from the printer beside their captions. Each show caused by the program
 * sets the texts, empties the value labels and makes one ReadPrinterInformation call, whose
 * results fill the labels. Nothing reads again while the window stays open; it has to be hidden
 * and shown anew for that. GetProduceDate stands apart from this path: it reads the date alone
 * into the caller's string and leaves the labels as they are.
 */
#include "FormPrinterInformation.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "ToolWindowBuilders.h"
#include "LanguageFont.h"
#include "PrinterInformation.h"
#include "IniTexts.h"
#include "mdlGlobal.h"

T_frmPrinterInformation::T_frmPrinterInformation(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmPrinterInformation"));
    lblProduceDateV = tools::NewLabel(this, "lblProduceDateV");
    lblPrintLengthV = tools::NewLabel(this, "lblPrintLengthV");
    lblFirmwareVerV = tools::NewLabel(this, "lblFirmwareVerV");
    lblProduceDate = tools::NewLabel(this, "lblProduceDate", lblProduceDateV);
    lblPrintLength = tools::NewLabel(this, "lblPrintLength", lblPrintLengthV);
    lblFirmwareVer = tools::NewLabel(this, "lblFirmwareVer", lblFirmwareVerV);
    btnClose = tools::NewButton(this, "btnClose");

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    // The order of the pairs is the order of the rows on screen, and the loop below sets up both
    // columns from it.
    const std::pair<QLabel*, QLabel*> rows[] = {{lblProduceDate, lblProduceDateV},
                                                {lblPrintLength, lblPrintLengthV},
                                                {lblFirmwareVer, lblFirmwareVerV}};
    int row = 0;
    for (const auto& [caption, value] : rows) {
        // Values can be selected and copied into a service report.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Keeps room for the values while the labels are still empty.
        value->setMinimumWidth(160);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(tools::ButtonRow({btnClose}));
    // The window keeps to the size its layout asks for: the user cannot resize it, and it grows
    // when a value needs more than the minimum width.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void T_frmPrinterInformation::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without this test, restoring a minimised window would ask the printer again.
    if (!event->spontaneous()) FormShow();
}

void T_frmPrinterInformation::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormPrinterInformation_Caption")));
    lblProduceDate->setText(LangText(QStringLiteral("FormPrinterInformation_lblProduceDate")));
    lblPrintLength->setText(LangText(QStringLiteral("FormPrinterInformation_lblPrintLength")));
    lblFirmwareVer->setText(LangText(QStringLiteral("FormPrinterInformation_lblFirmwareVer")));
    btnClose->setText(SharedText(QStringLiteral("_Close")));
}

void T_frmPrinterInformation::FormShow()
{
    InitLanguage();
    ApplyLanguageFont(this);
    // Emptied before the printer is asked, so that a failed read does not leave the values of an
    // earlier show, perhaps from another printer, on display.
    for (QLabel* value : {lblProduceDateV, lblPrintLengthV, lblFirmwareVerV}) value->clear();
    PrinterInformationTexts texts;
    // On failure the three values stay empty and the window stays open with its captions.
    if (!ReadPrinterInformation(texts)) return;
    lblProduceDateV->setText(texts.productionDate);
    lblPrintLengthV->setText(texts.printLength);
    lblFirmwareVerV->setText(texts.firmwareVersion);
}

void T_frmPrinterInformation::GetProduceDate(QString& text) { text = ReadProductionDate(); }

void T_frmPrinterInformation::btnCloseClick() { close(); }

TAGSMITH_REGISTER_DIALOG(T_frmPrinterInformation)
