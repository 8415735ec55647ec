#include "FormParaSet_K31P.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "BlockFields.h"
#include "CMD_Key.h"
#include "DialogFactory.h"
#include "FormParaSet_KeyFrame.h"
#include "InputFilterValidator.h"
#include "LanguageFont.h"
#include "PrinterCMD.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"

uint16_t CutterPositionToWire(int position)
{
    return static_cast<uint16_t>(position >= 0 ? position : position - 1);
}

int CutterPositionFromWire(uint16_t stored) { return stored <= 99 ? stored : int(stored) - 65535; }

namespace {

constexpr int CutterLimit = 99;

// The byte settings in reading and writing order: key number, list, and what the byte is on
// the wire (the position in the list, or for the speed the entry as a number).
struct ByteSetting {
    uint16_t number;
    QComboBox* T_frmParaSet_K31P::*combo;
    int firstValue;  // the value of the first entry; -1: the value is the position
};

const ByteSetting ByteSettings[] = {
    {KeyNumberDensity, &T_frmParaSet_K31P::cmbDensity, -1},
    {KeyNumberPrintSpeed, &T_frmParaSet_K31P::cmbPrintSpeed, 5},
    {KeyNumberBaudRate, &T_frmParaSet_K31P::cmbBaudRate, -1},
    {KeyNumberBuzzerVolume, &T_frmParaSet_K31P::cmbBuzzerSound, -1},
    {KeyNumberBacklight, &T_frmParaSet_K31P::cmbBackLight, -1},
};

struct CaptionRow {
    QLabel* T_frmParaSet_K31P::*label;
    const char* key;
};

const CaptionRow Captions[] = {
    {&T_frmParaSet_K31P::lblDensity, "FormParaSet_K31_lblDensity"},
    {&T_frmParaSet_K31P::lblPrintSpeed, "FormParaSet_503_lblPrintSpeed"},
    {&T_frmParaSet_K31P::lblBaudRate, "FormParaSet_K31_lblBaudRate"},
    {&T_frmParaSet_K31P::lblBuzzerSound, "FormParaSet_K31_lblBuzzerSound"},
    {&T_frmParaSet_K31P::lblBackLight, "FormParaSet_K31_lblBackLight"},
    {&T_frmParaSet_K31P::lblPrintToStop, "FormParaSet_K31P_lblPositionToCut"},
};

}  // namespace

T_frmParaSet_K31P::T_frmParaSet_K31P(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmParaSet_K31P"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    outer->addLayout(grid);

    auto newLabel = [this](const char* name, const QString& text = QString()) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    auto addRow = [&](QLabel*& label, const char* labelName, QWidget* control, QLabel* after = nullptr) {
        label = newLabel(labelName);
        label->setBuddy(control);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        auto* line = new QHBoxLayout;
        line->addWidget(control);
        if (after) line->addWidget(after);
        line->addStretch(1);
        grid->addLayout(line, row, 1);
    };
    auto newCombo = [this](const char* name, const QStringList& items) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMinimumWidth(110);
        combo->addItems(items);
        combo->setCurrentIndex(0);
        return combo;
    };
    cmbDensity = newCombo("cmbDensity", NumberEntries(0, 15));
    addRow(lblDensity, "lblDensity", cmbDensity);
    cmbPrintSpeed = newCombo("cmbPrintSpeed", NumberEntries(5, 10));
    addRow(lblPrintSpeed, "lblPrintSpeed", cmbPrintSpeed);
    cmbBaudRate = newCombo("cmbBaudRate", {QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                                           QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")});
    addRow(lblBaudRate, "lblBaudRate", cmbBaudRate);
    cmbBuzzerSound = newCombo("cmbBuzzerSound", NumberEntries(0, 3));
    addRow(lblBuzzerSound, "lblBuzzerSound", cmbBuzzerSound);
    cmbBackLight = newCombo("cmbBackLight", NumberEntries(0, 3));
    addRow(lblBackLight, "lblBackLight", cmbBackLight);
    txtPrintToStop = new QLineEdit(QStringLiteral("0"), this);
    txtPrintToStop->setObjectName(QStringLiteral("txtPrintToStop"));
    txtPrintToStop->setFixedWidth(txtPrintToStop->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 5 + 16);
    // Three characters, so that the whole range down to -99 can be typed.
    InputFilterValidator::Install(txtPrintToStop, txtPrintToStopKeyPress, 3);
    txtPrintToStop->installEventFilter(this);
    Label16 = newLabel("Label16", QStringLiteral("(-99 - 99)"));
    addRow(lblPrintToStop, "lblPrintToStop", txtPrintToStop, Label16);

    AddSetCloseRow(this, outer, btnSet, btnClose);

    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

bool T_frmParaSet_K31P::txtPrintToStopKeyPress(QChar character) { return CheckImportSigned(character); }

QStringList T_frmParaSet_K31P::LanguageKeys() const
{
    QStringList keys = {QStringLiteral("_ParaSet"), QStringLiteral("_Set"),
                        QStringLiteral("_Close"), QStringLiteral("msgSRP"),
                        QStringLiteral("_MSG_Title_Error"), QStringLiteral("_MSG_Title_Message"),
                        QStringLiteral("_Err_CreatePrinter"), QStringLiteral("_Err_OpenPort"),
                        QStringLiteral("_Err_ReadData")};
    for (const CaptionRow& row : Captions) keys.append(QString::fromLatin1(row.key));
    return keys;
}

void T_frmParaSet_K31P::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("_ParaSet")));
    for (const CaptionRow& row : Captions) (this->*row.label)->setText(LangText(QString::fromLatin1(row.key)));
    btnSet->setText(LangText(QStringLiteral("_Set")));
    btnClose->setText(LangText(QStringLiteral("_Close")));
}

void T_frmParaSet_K31P::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void T_frmParaSet_K31P::FormShow()
{
    readSucceeded_ = false;
    btnSet->setEnabled(false);
    setWindowIcon(QIcon(IconsFolder() + QStringLiteral("icon.ico")));
    InitLanguage();
    ApplyLanguageFont(this);
    const int32_t created = TsplBinding().Create(CurSdkModel);
    LastResult = created;
    if (created != 0) {
        ShowCreateError(created);
        return;
    }
    const int32_t opened = TsplBinding().Open(CurPortString);
    LastResult = opened;
    if (opened != 0) {
        ShowOpenError(opened);
        return;
    }
    kivhe8v();
}

void T_frmParaSet_K31P::kivhe8v()
{
    if (!OpenPrinterPort()) return;
    // A read that fails or brings no byte ends the reading: the settings stay unknown, and Set
    // stays off so that the defaults of the later controls never overwrite them.
    for (const ByteSetting& setting : ByteSettings) {
        uint8_t value = 0;
        if (KeyGetByte(KeyFrameKind, setting.number, value) <= 0) {
            ShowReadError();
            return;
        }
        QComboBox* combo = this->*setting.combo;
        const int index = setting.firstValue < 0 ? value : value - setting.firstValue;
        // A byte no entry stands for leaves the control at its default.
        if (index >= 0 && index < combo->count()) combo->setCurrentIndex(index);
    }
    int16_t word = 0;
    if (KeyGetWord(KeyFrameKind, KeyNumberCutterOffset, word) <= 0) {
        ShowReadError();
        return;
    }
    const int position = CutterPositionFromWire(static_cast<uint16_t>(word));
    if (position >= -CutterLimit && position <= CutterLimit) txtPrintToStop->setText(QString::number(position));
    readSucceeded_ = true;
    btnSet->setEnabled(true);
}

void T_frmParaSet_K31P::txtPrintToStopExit()
{
    const QString corrected = CorrectNumberText(txtPrintToStop->text(), -CutterLimit, CutterLimit);
    if (corrected != txtPrintToStop->text()) txtPrintToStop->setText(corrected);
}

bool T_frmParaSet_K31P::eventFilter(QObject* watched, QEvent* event)
{
    // Corrections apply to what the user typed, never to the value the printer reported.
    if (watched == txtPrintToStop && event->type() == QEvent::FocusOut && txtPrintToStop->isModified() && isVisible())
        txtPrintToStopExit();
    return QDialog::eventFilter(watched, event);
}

void T_frmParaSet_K31P::btnSetClick()
{
    if (!readSucceeded_) return;
    if (txtPrintToStop->isModified()) {
        if (txtPrintToStop->text() == QLatin1String("-")) txtPrintToStop->setText(QStringLiteral("0"));
        txtPrintToStopExit();
    }
    if (OpenPrinterPort()) {
        for (const ByteSetting& setting : ByteSettings) {
            const QComboBox* combo = this->*setting.combo;
            const int value = setting.firstValue < 0 ? combo->currentIndex() : combo->currentText().toInt();
            KeySetByte(KeyFrameKind, setting.number, static_cast<uint8_t>(value));
        }
        const int position = std::clamp(txtPrintToStop->text().toInt(), -CutterLimit, CutterLimit);
        KeySetWord(KeyFrameKind, KeyNumberCutterOffset, static_cast<int16_t>(CutterPositionToWire(position)));
    }
    // The restart goes out and the message comes up whatever happened to the writes: frames
    // have no acknowledgement.
    KeyFrameDo(QString::fromLatin1(Key_reset_printer));
    ShowInformation(LangText(QStringLiteral("msgSRP")));
    accept();
}

void T_frmParaSet_K31P::btnCloseClick() { reject(); }

TAGSMITH_REGISTER_DIALOG(T_frmParaSet_K31P)
