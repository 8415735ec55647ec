// tagsmith-cli detect and test say what the printer answered: a language only as the printer
// named it, "connected" only when it answered; silence and garbage are errors that say so.
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_fixture.h"

namespace clitest {
namespace {

// Runs the command-line tool's detect and test commands against simulated printers and checks exit
// code, stdout and stderr. A table row goes through Add, which shapes a shipped profile and
// registers a printer, and the row number Add returns then selects that printer for Run. Table
// cases run twice, once with --json for the machine-readable fields and once without it for the
// plain text. The last test registers no printer and names a device path and type on the command
// line instead.
struct PrinterCase {
    const char* name;
    const char* type;
    const char* profile;
    // Silences the whole printer, while pplFault below disturbs only its answer for the "ppl" key.
    bool silent = false;
    std::optional<virtualprinter::KeyFault> pplFault = std::nullopt;
    const char* pplValue = nullptr;
    int expectedExit = 0;
    const char* expectedOut = "";  // a line of stdout, or empty for none
    const char* expectedErr = "";  // part of stderr
    // The default is JSON null, which differs from the undefined value Qt returns for an absent
    // key. A failing detect must therefore still print a "language" field holding null.
    QJsonValue expectedLanguage = QJsonValue();
};

class DetectTest : public CliTest {
protected:
    // Works on a local profile, so one case's faults don't carry over to the next. A missing
    // pplFault or a null pplValue leaves the shipped setting as it is.
    int Add(const PrinterCase& c)
    {
        virtualprinter::Profile profile = ShippedProfile(c.profile);
        profile.faults.silence = c.silent;
        if (c.pplFault) profile.faults.keyFaults["ppl"] = *c.pplFault;
        if (c.pplValue) profile.keys["ppl"] = c.pplValue;
        return AddPrinter(QString::fromLatin1(c.type), profile);
    }
    // The 400 here also appears in the expected "no answer within 400 ms" texts and in the runs
    // without --json, so change them together.
    CliRun Run(int row, const char* command)
    {
        // A short deadline: a silent printer costs one of them.
        return Cli({QStringLiteral("--json"), QStringLiteral("--timeout"), QStringLiteral("400"), QStringLiteral("-p"),
                    QString::number(row), QString::fromLatin1(command)});
    }
};

TEST_F(DetectTest, ALanguageOnlyAsThePrinterAnsweredIt)
{
    // Keep the K31 case last: the check after the loop looks at printers.back() and expects an
    // empty transcript.
    const PrinterCase cases[] = {
        {"key printer", "QA", "qa.profile", false, std::nullopt, nullptr, 0, "", "", QStringLiteral("TSPL")},
        {"key printer running ZPL", "QB", "qb.profile", false, std::nullopt, "zpl", 0, "", "", QStringLiteral("ZPL")},
        {"probe printer", "X26", "probe-two-language.profile", false, std::nullopt, nullptr, 0, "", "", QStringLiteral("CPCL")},
        {"silent key printer", "QA", "qa.profile", true, std::nullopt, nullptr, 1, "", "No answer: the printer on <port%1> did not answer the language question (no answer within 400 ms"},
        {"silent probe printer", "X26", "probe-two-language.profile", true, std::nullopt, nullptr, 1, "", "No answer: the printer on <port%1>"},
        {"key printer silent on ppl only", "QA", "qa.profile", false, virtualprinter::KeyFault::Silent, nullptr, 1, "", "No answer"},
        {"key printer naming no language", "QA", "qa.profile", false, std::nullopt, "cpcl", 1, "", "The printer on <port%1> answered \"cpcl\", which names no printer language."},
        {"key printer answering garbage", "QA", "qa.profile", false, virtualprinter::KeyFault::Garbage, nullptr, 1, "", "which names no printer language"},
        // One language: the table says it, no printer is asked, even a silent one.
        {"single-language type", "K31", "demo-k31.profile", true, std::nullopt, nullptr, 0, "TSPL (the only language of type K31; the printer was not asked)", "", QStringLiteral("TSPL")},
    };
    for (const PrinterCase& c : cases) {
        const int row = Add(c);
        const CliRun run = Run(row, "detect");
        EXPECT_EQ(run.exitCode, c.expectedExit) << c.name << "\n"
                                                << run.err.toStdString();
        // The row number is known only after Add, so the tables carry %1 in its place: for row 3,
        // "<port%1>" becomes "<port3>".
        const QString err = QString::fromLatin1(c.expectedErr).replace(QStringLiteral("%1"), QString::number(row));
        // An empty expectedErr is contained in any string, so for successful cases this checks
        // nothing.
        EXPECT_TRUE(run.err.contains(err)) << c.name << "\n"
                                           << run.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(json.value(QStringLiteral("language")), c.expectedLanguage) << c.name << "\n"
                                                                              << run.out.toStdString();
        // Wrapped in QLatin1String to compare the characters; a bare != would compare two
        // pointers.
        EXPECT_EQ(json.value(QStringLiteral("asked")).toBool(), QLatin1String(c.type) != QLatin1String("K31")) << c.name;
        // A failed detect must not fall back to naming TSPL, the language the same QA profile
        // reports when it answers.
        if (c.expectedExit != 0) EXPECT_FALSE(run.err.contains(QStringLiteral("TSPL"))) << c.name;
        // Without --json the result line as a person reads it.
        const CliRun text = Cli({QStringLiteral("--timeout"), QStringLiteral("400"), QStringLiteral("-p"), QString::number(row), QStringLiteral("detect")});
        // An explicit line wins, otherwise the language name, otherwise nothing: K31 expects its
        // whole sentence, X26 expects "CPCL", and a silent printer expects empty stdout.
        const QString expectedOut = *c.expectedOut ? QString::fromLatin1(c.expectedOut)
                                                   : (c.expectedLanguage.isString() ? c.expectedLanguage.toString() : QString());
        EXPECT_EQ(text.out.trimmed(), expectedOut) << c.name;
    }
    // The single-language type sent nothing to its printer.
    EXPECT_TRUE(printers.back()->printer->transcript().empty());
}

TEST_F(DetectTest, ConnectedOnlyWhenThePrinterAnswered)
{
    const PrinterCase cases[] = {
        {"block printer", "K31", "demo-k31.profile", false, std::nullopt, nullptr, 0, "The printer is connected."},
        {"key printer", "QA", "qa.profile", false, std::nullopt, nullptr, 0, "The printer is connected."},
        {"silent block printer", "K31", "demo-k31.profile", true, std::nullopt, nullptr, 1, "", "The port opened, but the printer did not answer: <port%1> \u2013 no answer within 400 ms"},
        {"silent key printer", "QA", "qa.profile", true, std::nullopt, nullptr, 1, "", "The port opened, but the printer did not answer: <port%1>"},
    };
    for (const PrinterCase& c : cases) {
        const int row = Add(c);
        const CliRun run = Run(row, "test");
        EXPECT_EQ(run.exitCode, c.expectedExit) << c.name << "\n"
                                                << run.err.toStdString();
        // The expected text holds an en dash, which is several bytes in UTF-8; fromLatin1 would
        // turn it into several wrong characters.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.expectedErr).replace(QStringLiteral("%1"), QString::number(row)))) << c.name << "\n"
                                                                                                                            << run.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
        EXPECT_EQ(json.value(QStringLiteral("connected")).toBool(), c.expectedExit == 0) << c.name;
        // Holds for the silent printers too: opening the port and getting an answer are reported
        // separately.
        EXPECT_EQ(json.value(QStringLiteral("opened")).toBool(), true) << c.name;
        EXPECT_EQ(json.value(QStringLiteral("answered")).toBool(), c.expectedExit == 0) << c.name;
        const CliRun text = Cli({QStringLiteral("--timeout"), QStringLiteral("400"), QStringLiteral("-p"), QString::number(row), QStringLiteral("test")});
        // For silent printers expectedOut is empty, so the failure may appear on stderr only.
        EXPECT_EQ(text.out.trimmed(), QString::fromLatin1(c.expectedOut)) << c.name;
        // The printer was asked after the open.
        EXPECT_FALSE(PrinterAt(row).transcript().empty()) << c.name;
    }
}

TEST_F(DetectTest, AParallelPortSaysItOpenedAndCannotAnswer)
{
    // /dev/null takes bytes as a parallel port would and can answer nothing.
    const CliRun run = Cli({QStringLiteral("--json"), QStringLiteral("-p"), QStringLiteral("/dev/null"), QStringLiteral("-t"), QStringLiteral("K31"), QStringLiteral("test")});
    // An answer that cannot be had is no failure here, whereas a printer that could answer but
    // stays silent gives exit code 1.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
    // The default of true makes a missing "connected" field fail the check instead of passing as
    // false.
    EXPECT_EQ(json.value(QStringLiteral("connected")).toBool(true), false) << run.out.toStdString();
    EXPECT_EQ(json.value(QStringLiteral("opened")).toBool(), true) << run.out.toStdString();
    // Null stands for unknown, as distinct from false; an absent field would be undefined and
    // fail.
    EXPECT_TRUE(json.value(QStringLiteral("answered")).isNull()) << run.out.toStdString();
    const CliRun text = Cli({QStringLiteral("-p"), QStringLiteral("/dev/null"), QStringLiteral("-t"), QStringLiteral("K31"), QStringLiteral("test")});
    EXPECT_TRUE(text.out.startsWith(QStringLiteral("The port opened: /dev/null. A parallel port cannot carry the printer's answer")))
        << text.out.toStdString() << text.err.toStdString();
}

}  // namespace
}  // namespace clitest
