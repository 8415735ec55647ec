// The four printer functions of the main window (configuration page, label learning,
// print-module test, factory reset): which command each type and protocol takes and its
// sending. No widgets: the main window and the command line run the same code.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string_view>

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

// The main window's connection test (TestCurrentConnection in Detection.h), its words shown as
// an information (connected), a warning (a port that cannot answer) or an error (silence; the
// open error for a port that did not open). LastResult holds the code.
void RunConnectionTest();
