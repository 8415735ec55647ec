// The four printer functions of the main window (configuration page, label learning,
// print-module test, factory reset): which command each type and protocol takes and its
// sending. No widgets: the main window and the command line run the same code.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>

class PrinterBinding;

enum class PrinterFunction { ConfigPage,
                             LabelLearning,
                             ModuleTest,
                             FactoryReset };

// The fixed commands, byte for byte.
namespace PrinterFunctionCommand {
using namespace std::string_view_literals;
inline constexpr std::string_view ConfigPageTmr = "\x1D\x28\x41\x02\x00\x00\x01"sv;
inline constexpr std::string_view ConfigPageEsc = "\x1D\x28\x41\x02\x00\x00\x02"sv;
inline constexpr std::string_view Learn = "ZZZLEARN\r\n"sv;
inline constexpr std::string_view DensityTest = "ZZZDENSITYTST\r\n"sv;
inline constexpr std::string_view ModelTestOther = "\x1B\x1B\x04"sv;
inline constexpr std::string_view ModelTestDefault = "\x12\x56"sv;
inline constexpr std::string_view FactoryResetTmr = "\x1B\x1B\x20"sv;
inline constexpr std::string_view FactoryReset = "\x1B\x21\x52"sv;
inline constexpr std::string_view FirmwareUpdateMode = "ZZZDFUMODE\r\n"sv;
// The connection test's question to an ESC printer: transmit the printer status (one byte).
inline constexpr std::string_view EscStatusRequest = "\x10\x04\x01"sv;
inline constexpr std::string_view VersionRequest = "ZZZGETVERSION\r\n"sv;
}  // namespace PrinterFunctionCommand

inline QByteArray FunctionCommandBytes(std::string_view command)
{
    return QByteArray(command.data(), static_cast<qsizetype>(command.size()));
}

// Runs the function on the current printer, whose port the caller has opened through the TSPL
// binding and whose protocol is `protocol`. Key-protocol types get their key, the others the
// fixed command, written and the port closed; the configuration page of the other types is the
// library's self test, which leaves the port as the library leaves it. A factory reset must have
// been confirmed before. Failures are shown; LastResult holds the last code.
void RunPrinterFunction(PrinterFunction function, int32_t protocol);

// The connection test: the port opened, then one harmless question in the printer's own
// protocol, so that "connected" means a printer answered and not only that a port opened. Key
// printers ("GDS") are asked getval "version", ESC printers the real-time status (10 04 01), the
// others the version request ZZZGETVERSION (the request the information window sends them).
enum class ConnectionAnswer { Answered,
                              Silent,     // the port opened, nothing came back
                              WriteOnly,  // the port opened and cannot carry an answer (parallel)
                              OpenFailed };
struct ConnectionTest {
    ConnectionAnswer answer = ConnectionAnswer::OpenFailed;
    int32_t code = 0;    // the open's code, else the question's (write or read)
    bool asked = false;  // the question was written
};
// "no answer within N ms; ...", N the latest unanswered wait on portString (else the wait an
// answer would get now).
QString SilenceWords(const QString& portString);
// Whether a port string names a port that only takes bytes: LPT<n>, or a device path without a
// baud rate (/dev/lp0).
bool PortIsWriteOnly(const QString& portString);
// The pause before the answer is read (a deadline once the printer answers at once).
inline constexpr int ConnectionTestPauseMs = 100;
// The test on portString through binding for a printer of type: opens, asks, closes. Nothing is
// shown.
ConnectionTest TestConnection(PrinterBinding& binding, const QString& portString, const QString& type);
// The same on the current printer, through the TSPL binding.
ConnectionTest TestCurrentConnection();
// The words for an outcome other than OpenFailed (whose words are the open error):
// "_ConnectOK", "_ConnectNoAnswer" with the wait that went unanswered, "_ConnectWriteOnly".
QString ConnectionTestText(const ConnectionTest& test, const QString& portString);
// The main window's test: the words of TestCurrentConnection as an information (connected) or
// an error (anything else; the open error for a port that did not open). LastResult holds the
// code.
void RunConnectionTest();
