#include "PrinterFunctions.h"

#include "AnswerTiming.h"
#include "Detection.h"
#include "PrinterCMD.h"
#include "IniTexts.h"
#include "UiServices.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

namespace {

bool ListedTrailing(const char* key)
{
    return TypeListedTrailing(CurPrinterType, ParameterSetValue(QString::fromLatin1(key)));
}

void SendAndClose(std::string_view command)
{
    const QByteArray bytes = FunctionCommandBytes(command);
    LastResult = TsplBinding().Write(bytes.constData(), static_cast<int32_t>(bytes.size()));
    TsplBinding().Close();
}

}  // namespace

void RunPrinterFunction(PrinterFunction function, int32_t protocol)
{
    namespace Cmd = PrinterFunctionCommand;
    const bool keyProtocol = ListedTrailing("GDS");
    const bool tmr = ListedTrailing("TMR_ParameterSetting");
    switch (function) {
        case PrinterFunction::ConfigPage:
            if (keyProtocol) {
                KeyDo(QString::fromLatin1(Key_configguration_page));
            } else if (protocol == ProtocolEsc) {
                SendAndClose(tmr ? Cmd::ConfigPageTmr : Cmd::ConfigPageEsc);
            } else {
                const int32_t result = TsplBinding().SelfTest();
                LastResult = result;
                if (result != 0) ShowOpenError(result);
            }
            break;
        case PrinterFunction::LabelLearning:
            if (keyProtocol)
                KeyDo(QString::fromLatin1(Key_calibrate_sensor));
            else
                SendAndClose(Cmd::Learn);
            break;
        case PrinterFunction::ModuleTest:
            if (keyProtocol)
                KeyDo(QString::fromLatin1(Key_tph_test_page));
            else if (protocol == ProtocolTspl)
                SendAndClose(Cmd::DensityTest);
            else if (ListedTrailing("ModelPrintOtherCMD"))
                SendAndClose(Cmd::ModelTestOther);
            else
                SendAndClose(Cmd::ModelTestDefault);
            break;
        case PrinterFunction::FactoryReset:
            if (keyProtocol)
                KeyDo(QString::fromLatin1(Key_factory_default));
            else if (tmr && protocol == ProtocolEsc)
                SendAndClose(Cmd::FactoryResetTmr);
            else
                SendAndClose(Cmd::FactoryReset);
            break;
    }
}

QString SilenceWords(const QString& portString)
{
    const int waited = LastSilentWaitMs(portString);
    return NoAnswerWords(waited > 0 ? waited : AnswerWaitMs(portString, 0));
}

bool PortIsWriteOnly(const QString& portString)
{
    const QString port = portString.trimmed();
    if (port.startsWith(QLatin1String("LPT"), Qt::CaseInsensitive)) return true;
    // The port library reads a device path without a baud rate as a parallel device.
    return port.startsWith(u'/') && !port.contains(QLatin1String(",BAUDRATE_"), Qt::CaseInsensitive);
}

ConnectionTest TestConnection(PrinterBinding& binding, const QString& portString, const QString& type)
{
    ConnectionTest test;
    test.code = binding.Open(portString);
    if (test.code != 0 && test.code != kPortAlreadyOpen) return test;
    test.code = 0;
    if (PortIsWriteOnly(portString)) {
        binding.Close();
        test.answer = ConnectionAnswer::WriteOnly;
        return test;
    }
    QByteArray request;
    if (TypeListedTrailing(type, ParameterSetValue(QStringLiteral("GDS"))))
        request = KeyRequestGetVal(QString::fromLatin1(Key_version));
    else if (TableProtocolOfType(type) == ProtocolEsc)
        request = FunctionCommandBytes(PrinterFunctionCommand::EscStatusRequest);
    else
        request = FunctionCommandBytes(PrinterFunctionCommand::VersionRequest);
    test.code = binding.Write(request.constData(), static_cast<int32_t>(request.size()));
    int32_t received = 0;
    test.asked = test.code == 0;
    if (test.asked) {
        // The first byte is answer enough: the wait ends there, the rest goes with the close.
        uint8_t first = 0;
        test.code = binding.ReadAfter(ConnectionTestPauseMs, &first, 1, &received);
    }
    binding.Close();
    test.answer = test.code == 0 && received > 0 ? ConnectionAnswer::Answered : ConnectionAnswer::Silent;
    return test;
}

ConnectionTest TestCurrentConnection() { return TestConnection(TsplBinding(), CurPortString, CurPrinterType); }

QString ConnectionTestText(const ConnectionTest& test, const QString& portString)
{
    switch (test.answer) {
        case ConnectionAnswer::Answered:
            return LangText(QStringLiteral("_ConnectOK"));
        case ConnectionAnswer::WriteOnly:
            return LangTextWith(QStringLiteral("_ConnectWriteOnly"), portString);
        case ConnectionAnswer::Silent:
        case ConnectionAnswer::OpenFailed:
            break;
    }
    // A read that failed has its own words; a silent one says how long the printer was given.
    QString text = LangTextWith(QStringLiteral("_ConnectNoAnswer"), portString) + QStringLiteral(" \u2013 ");
    if (!test.asked) return text + LangText(QStringLiteral("_Err_WriteData"));
    return text + (test.code != 0 ? ReadFailureText(portString) : SilenceWords(portString));
}

void RunConnectionTest()
{
    const ConnectionTest test = TestCurrentConnection();
    LastResult = test.code;
    switch (test.answer) {
        case ConnectionAnswer::OpenFailed:
            ShowOpenError(test.code);
            break;
        case ConnectionAnswer::Answered:
            ShowInformation(ConnectionTestText(test, CurPortString));
            break;
        case ConnectionAnswer::WriteOnly:
            Ui().ShowMessage(ConnectionTestText(test, CurPortString), LangText(QStringLiteral("_MSG_Title_Warn")),
                             MessageIcon::Warning, MessageButtons::Ok);
            break;
        case ConnectionAnswer::Silent:
            ShowError(ConnectionTestText(test, CurPortString));
            break;
    }
}
