/*
 * Picks what to send for a printer function from the current type's lists and the protocol, and
 * shows the outcome of a connection test. RunPrinterFunction tries the key-protocol list first,
 * then the narrower type and protocol conditions, and ends in a default. Fixed commands go through
 * SendAndClose, which writes to a port that must already be open. SendAndClose, the self test and
 * the connection test leave their code in LastResult.
 */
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
    // The length comes from the view, not from a terminating zero: ConfigPageTmr has 7 bytes, the
    // fifth and sixth of them zero, so a C-string length would cut it to 4.
    const QByteArray bytes = FunctionCommandBytes(command);
    LastResult = TsplBinding().Write(bytes.constData(), static_cast<int32_t>(bytes.size()));
    // Closes after a failed write too; LastResult keeps the write's code.
    TsplBinding().Close();
}

}  // namespace

void RunPrinterFunction(PrinterFunction function, int32_t protocol)
{
    namespace Cmd = PrinterFunctionCommand;
    // Tested first in every case below, so a type in this list gets its key whatever the protocol
    // is.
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
        // The "ModelPrintOtherCMD" list counts only off TSPL: a listed type on ProtocolTspl still
        // gets DensityTest.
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
