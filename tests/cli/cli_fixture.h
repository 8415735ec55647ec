// Shared fixture of the command-line tests: a program folder with the shipped configuration and
// a printer list whose rows reach virtual printers on loopback, and a runner for tagsmith-cli.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "virtual_printer.h"

namespace clitest {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

struct Printer {
    std::unique_ptr<virtualprinter::VirtualPrinter> printer;
    std::unique_ptr<virtualprinter::TcpServer> server;
    QString type;
    QString port;
};

inline virtualprinter::Profile ShippedProfile(const char* name)
{
    std::string error;
    virtualprinter::Profile profile;
    const bool loaded = virtualprinter::LoadProfile(std::string(VIRTUAL_PROFILES_DIR) + name, profile, error);
    EXPECT_TRUE(loaded) << error;
    return profile;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir().mkpath(home.path() + QStringLiteral("/files"));
        const QDir shipped(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR "files"));
        for (const QString& name : shipped.entryList(QDir::Files))
            QFile::copy(shipped.filePath(name), home.path() + QStringLiteral("/files/") + name);
        QFile::remove(home.path() + QStringLiteral("/files/PrinterList.txt"));
    }

    // Adds a printer and its row to the printer list; answers the row (1-based).
    int AddPrinter(const QString& type, virtualprinter::Profile profile)
    {
        auto entry = std::make_unique<Printer>();
        entry->printer = std::make_unique<virtualprinter::VirtualPrinter>(std::move(profile));
        entry->server = std::make_unique<virtualprinter::TcpServer>(*entry->printer);
        std::string error;
        EXPECT_TRUE(entry->server->Listen("127.0.0.1", 0, &error)) << error;
        entry->type = type;
        entry->port = QStringLiteral("NET,127.0.0.1:%1").arg(entry->server->port());
        printers.push_back(std::move(entry));
        WriteList();
        return static_cast<int>(printers.size());
    }

    void WriteList()
    {
        QFile file(home.path() + QStringLiteral("/files/PrinterList.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const auto& entry : printers) file.write((entry->type + QStringLiteral("|NET|") + entry->port + QStringLiteral("\r\n")).toUtf8());
    }

    virtualprinter::VirtualPrinter& PrinterAt(int row) { return *printers.at(row - 1)->printer; }

    // The environment every run of tagsmith-cli gets: this program folder, a fixed locale and
    // code page, no trace.
    QProcessEnvironment CliEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAGSMITH_HOME"), home.path());
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("TAGSMITH_ANSI_CODEPAGE"), QStringLiteral("1252"));
        environment.remove(QStringLiteral("ZEMOIO_TRACE"));
        return environment;
    }

    // Starts tagsmith-cli in that environment without waiting for its end.
    std::unique_ptr<QProcess> StartCli(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(TAGSMITH_CLI), arguments);
        EXPECT_TRUE(process->waitForStarted(10000)) << arguments.join(u' ').toStdString();
        return process;
    }

    // Runs tagsmith-cli; port strings of the printers become <port1>, <port2> ... in the output.
    CliRun Cli(const QStringList& arguments, int timeoutMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(CliEnvironment());
        process.start(QStringLiteral(TAGSMITH_CLI), arguments);
        EXPECT_TRUE(process.waitForFinished(timeoutMs)) << arguments.join(u' ').toStdString();
        CliRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = Placeholders(QString::fromUtf8(process.readAllStandardOutput()));
        run.err = Placeholders(QString::fromUtf8(process.readAllStandardError()));
        return run;
    }

    QString Placeholders(QString text) const
    {
        for (size_t i = printers.size(); i > 0; --i)
            text.replace(printers[i - 1]->port, QStringLiteral("<port%1>").arg(i));
        return text;
    }

    QString FilePath(const QString& name) const { return home.path() + u'/' + name; }

    QTemporaryDir home;
    std::vector<std::unique_ptr<Printer>> printers;
};

// The server thread may still be taking in the last bytes the program sent before it ended:
// waits up to two seconds for done() to hold.
inline bool Eventually(const std::function<bool()>& done)
{
    for (int waited = 0; waited < 2000 && !done(); waited += 10) QThread::msleep(10);
    return done();
}

// Bytes of a file; empty when it cannot be read.
// Everything the printer received, in order.
inline QByteArray Received(const virtualprinter::VirtualPrinter& printer)
{
    QByteArray bytes;
    for (const auto& entry : printer.transcript())
        if (entry.direction == virtualprinter::TranscriptEntry::Direction::In)
            bytes.append(reinterpret_cast<const char*>(entry.bytes.data()), static_cast<qsizetype>(entry.bytes.size()));
    return bytes;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Kinds of the requests a printer received, in order.
inline std::vector<std::string> RequestKinds(const virtualprinter::VirtualPrinter& printer)
{
    std::vector<std::string> kinds;
    for (const auto& entry : printer.transcript())
        if (entry.direction == virtualprinter::TranscriptEntry::Direction::In) kinds.push_back(entry.kind);
    return kinds;
}

}  // namespace clitest
