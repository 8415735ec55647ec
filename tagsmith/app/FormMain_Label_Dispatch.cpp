// What the function buttons of the main window do: fixed printer commands, key commands, the
// self test, and the dialogs of the functions, created through the dialog factory.
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include "DialogFactory.h"
#include "FormMain_Label.h"
#include "FormParaSet_Frame.h"
#include "KeySettings.h"
#include "ParameterDialogChoice.h"
#include "PrinterCMD.h"
#include "PrinterFunctions.h"
#include "UiServices.h"
#include "ValueLists.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "TypeFunctions.h"
#include "Detection.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"

const QByteArray T_frmMain_Label::CmdFirmwareUpdateMode = FunctionCommandBytes(PrinterFunctionCommand::FirmwareUpdateMode);

namespace {

bool Listed(const char* key) { return TypeInList(CurPrinterType, ParameterSetValue(QString::fromLatin1(key))); }

// Opens the current port through the TSPL binding; 0 and 5 (already open) are usable. Any other
// code is shown as the open error.
bool OpenCurrentPort()
{
    const int32_t result = TsplBinding().Open(CurPortString);
    LastResult = result;
    if (result == 0 || result == kPortAlreadyOpen) return true;
    ShowOpenError(result);
    return false;
}

}  // namespace

void T_frmMain_Label::SendAndClose(const QByteArray& bytes)
{
    LastResult = TsplBinding().Write(bytes.constData(), static_cast<int32_t>(bytes.size()));
    TsplBinding().Close();
}

void T_frmMain_Label::ReportMissingDialog(const QString& className, QPushButton* function)
{
    const QString name = function && !function->text().isEmpty() ? function->text() + QStringLiteral(" (") + className + u')'
                                                                 : className;
    ShowInformation(LangTextWith(QStringLiteral("FormMain_Label_MSGFunctionMissing"), name));
}

void T_frmMain_Label::RunDialog(const QString& className, QPushButton* function, const char* propertyName,
                                const QString& propertyValue)
{
    // A dialog that reads the printer when shown starts asking before it is built.
    StartKeyReadAhead(className);
    QDialog* dialog = DialogFactory::Instance().Create(className, this);
    if (!dialog) {
        EndKeyReadAhead();  // no dialog takes it: its port use must end before the next
        ReportMissingDialog(className, function);
        return;
    }
    if (propertyName) dialog->setProperty(propertyName, propertyValue);
    DialogFactory::Instance().ShowModal(dialog);
    delete dialog;
    EndKeyReadAhead();  // a dialog closed before its showing took the read
}

void T_frmMain_Label::MouseClick(QPushButton* sender)
{
    if (!sender) return;
    if (!WorkersEnded()) return;
    if (!OpenCurrentPort()) return;
    CurProtocol = ProtocolTspl;
    CurProtocol = DetectProtocol();
    const int32_t protocol = CurProtocol;

    if (sender == btnPrintConfigInfo) {
        RunPrinterFunction(PrinterFunction::ConfigPage, protocol);
    } else if (sender == btnStartLearn) {
        RunPrinterFunction(PrinterFunction::LabelLearning, protocol);
    } else if (sender == btnModelTest) {
        RunPrinterFunction(PrinterFunction::ModuleTest, protocol);
    } else if (sender == btnFactorySetting) {
        const MessageAnswer answer = Ui().ShowMessage(resetConfirmationText_, SharedText(QStringLiteral("_MSG_Title_Warn")),
                                                      MessageIcon::Question, MessageButtons::OkCancel);
        if (answer != MessageAnswer::Ok)
            TsplBinding().Close();
        else
            RunPrinterFunction(PrinterFunction::FactoryReset, protocol);
    } else if (sender == btnPrinterInformation) {
        if (protocol == ProtocolEsc)
            ShowError(SharedText(QStringLiteral("_Err_ProtocolFunction")));
        else
            RunDialog(QStringLiteral("T_frmPrinterInformation"), sender);
    } else if (sender == btnPrintText) {
        if (protocol == ProtocolTspl)
            RunDialog(QStringLiteral("T_frmPrintTextLabel"), sender, "PaperWidth", PaperWidth());
        else
            RunDialog(QStringLiteral("T_frmPrintText"), sender);
        // The print dialogs work on printer objects of their own choosing; start afresh.
        LastResult = TsplBinding().Create(CurSdkModel);
    } else if (sender == Button1) {
        RunDialog(QStringLiteral("TfrmDLUF"), sender);
    } else if (sender == Button2) {
        RunDialog(QStringLiteral("TfrmDLFile"), sender);
    } else if (sender == Button3) {
        RunDialog(QStringLiteral("TfrmDLF"), sender);
    }
}

QString T_frmMain_Label::ParameterDialogClass() const { return ParameterDialogClassForCurrentPrinter(); }

void T_frmMain_Label::btnParameterSettingClick()
{
    if (!WorkersEnded()) return;
    if (!OpenCurrentPort()) return;
    // The language question of a two-language key-protocol printer travels through the
    // protocol-switched operations: through the TSPL library, on the port just opened, whatever
    // the function before left in CurProtocol.
    CurProtocol = ProtocolTspl;
    CurProtocol = DetectProtocol();
    ForgetVersionGateOpenFailure();
    const ParameterDialogChoice choice = ChooseParameterDialogForCurrentPrinter();
    // A version gate that could not open the port again has said so; the older dialog it falls
    // back to would meet the same port and report the same failure a second time.
    if (VersionGateOpenFailure() != 0) return;
    // Without the version the dialog reads with a layout the printer did not confirm, and says
    // so; it writes nothing.
    if (choice.LayoutUnconfirmed())
        RunDialog(choice.dialog, btnParameterSetting, T_frmParaSet_Frame::LayoutUnconfirmedProperty, QStringLiteral("true"));
    else
        RunDialog(choice.dialog, btnParameterSetting);
}

QString T_frmMain_Label::FirmwareToolPath() { return ProgramFolder() + QStringLiteral("FWUpdate/Firmloader"); }

void T_frmMain_Label::btnDFUClick()
{
    if (!WorkersEnded()) return;
    // The firmware paths as tagsmith-cli knows them too.
    if (TypeOffers(CurPrinterType, TypeFunction::UpdatePackage)) {
        RunDialog(QStringLiteral("TfrmGDL"), btnDFU);
        return;
    }
    if (TypeOffers(CurPrinterType, TypeFunction::FirmwareImage)) {
        // This dialog stays alive for the rest of the run and is shown again on later clicks.
        if (!firmwareDialogK31P_) firmwareDialogK31P_ = DialogFactory::Instance().Create(QStringLiteral("TfrmDFU_K31P"), this);
        if (!firmwareDialogK31P_)
            ReportMissingDialog(QStringLiteral("TfrmDFU_K31P"), btnDFU);
        else
            DialogFactory::Instance().ShowModal(firmwareDialogK31P_);
        return;
    }
    // Without the firmware tool nothing is sent (a printer switched into update mode with no
    // tool to serve it would only wait to be switched off), and the user learns where it was
    // looked for.
    const QString tool = FirmwareToolPath();
    const QFileInfo toolFile(tool);
    if (!toolFile.isFile() || !toolFile.isExecutable()) {
        ShowError(LangTextWith(QStringLiteral("FormMain_Label_MSGFirmwareToolMissing"), QDir::toNativeSeparators(tool)));
        return;
    }
    if (!Listed("DFUWithoutCMD")) {
        if (!OpenCurrentPort()) return;
        SendAndClose(CmdFirmwareUpdateMode);
    }
    Ui().StartProgram(tool, {});
}

void T_frmMain_Label::btnCommandTestClick()
{
    if (!WorkersEnded()) return;
    RunDialog(QStringLiteral("T_frmCommandTest"), btnCommandTest);
    const int32_t result = TsplBinding().Create(CurSdkModel);
    LastResult = result;
    if (result != 0) ShowCreateError(result);
}

void T_frmMain_Label::Button4Click()
{
    if (!WorkersEnded()) return;
    RunDialog(QStringLiteral("T_frmPrinterStatus"), Button4);
}
