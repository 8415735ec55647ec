// A program folder of its own for each test: configuration files written by the test, the
// configuration loaded from them, message boxes recorded and the port enumeration scripted.
#pragma once

#include "FormPrinterManage_Label.h"
#include "TestState.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "mdlGlobal.h"
#include "StartupConfiguration.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure output for Qt texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to stand in the
// namespace of the Qt types. Letters, digits and the listed separators stay readable and other
// bytes become %XX, so a line end in a failure message reads %0D%0A.
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toPercentEncoding(" |,.:/").toStdString() << '"';
}
QT_END_NAMESPACE

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives a marker text instead of empty bytes, so a comparison can
    // tell a missing file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The ASSERT macros return from this function only. After a failure the caller runs on, with the
// test already marked as failed.
inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// English texts of the dialog and the shared texts it uses.
inline const char* const kTestLanguageFile =
    "[LanguageCollect]\r\nList=1033\r\nDefaultLanguageID=1033\r\n"
    "[Global]\r\n_Version=V1.0\r\n"
    "[1033]\r\n"
    "_MSG_Title_Message=Message\r\n_MSG_Title_Error=Error\r\n_MSG_Title_Warn=Warning\r\n"
    "_Close=Close\r\n_ConnectOK=Connection succeeded\r\n"
    "_Err_CreatePrinter=Printer object could not be created\r\n"
    "_Err_OpenPort=Port could not be opened\r\n_PortCause_Refused=connection refused\r\n"
    "FormPrinterManage_Caption=Printer Manager\r\n"
    "FormPrinterManage_lblPrinterName=Printer model:\r\n"
    "FormPrinterManage_gpbPortInformation=Port\r\n"
    "FormPrinterManage_lblPortType=Port type:\r\n"
    "FormPrinterManage_lblUSB=USB printers need no setting.\r\n"
    "FormPrinterManage_lblSerial=Serial port:\r\n"
    "FormPrinterManage_lblBaudrate=Baud rate:\r\n"
    "FormPrinterManage_lblParallelList=Parallel port:\r\n"
    "FormPrinterManage_lblIPAddress=IP address:\r\n"
    "FormPrinterManage_btnConnectTest=Test connection\r\n"
    "FormPrinterManage_btnOK=OK\r\n"
    "FormPrinterManage_MSGSeparator=No field may hold the character |.\r\n"
    "FormPrinterManage_MSGNoPorts=The system reports no port.\r\n"
    "FormPrinterManage_MSGRowMissing=Row %s is gone.\r\n"
    "FormPrinterManage_MSGWriteFailed=Cannot write %s.\r\n";

// GoogleTest builds a new fixture object for each test, so each one gets a fresh temporary folder,
// message recorder and port list.
class TestHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTestState();
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(QDir(home_.path()).mkpath(QStringLiteral("files")));
        // The folder is set before the first WriteConfigFile, whose paths start at FilesFolder().
        // File names are appended to that without a separator.
        SetProgramFolder(home_.path() + QLatin1Char('/'));
        WriteConfigFile(QStringLiteral("TagsmithForLabelLanguage.ini"), kTestLanguageFile);
        // The empty line between K31 and V58 is part of the test data. Of the three models only
        // K31 has an entry in the map below.
        WriteConfigFile(QStringLiteral("CompanyPrinterList_Label.txt"), "K31\r\n\r\nV58\r\nX63\r\n");
        WriteConfigFile(QStringLiteral("PrinterMap.ini"), "[Map]\r\nK31=TK31\r\n");
        WriteConfigFile(QStringLiteral("PrinterTypeList_Label.ini"),
                        "[ParameterSet]\r\n[PrinterManage]\r\nDefaultLANAddress=192.168.1.87\r\n");
        // Loading comes after all four files are written. The language 1033 matches the [1033]
        // section of kTestLanguageFile.
        LoadConfiguration(QStringLiteral("1033"));
        SetUiServices(&ui_);
        // The lambda reads ports_ when it is called and returns a copy, so a test can change
        // ports_ after SetUp and the next enumeration sees it. It holds this, so it must not be
        // called once the fixture is gone.
        T_frmPrinterManage_Label::SetPortEnumerator([this] { return ports_; });
        ports_.serialPorts = {QStringLiteral("COM1:"), QStringLiteral("COM3:"),
                              QStringLiteral("/dev/ttyUSB0")};
        ports_.parallelPorts = {QStringLiteral("LPT1:"), QStringLiteral("LPT2:"),
                                QStringLiteral("/dev/usb/lp0")};
    }

    void TearDown() override
    {
        ResetTestState();
    }

    void WriteConfigFile(const QString& name, const QByteArray& bytes)
    {
        WriteBytes(FilesFolder() + name, bytes);
    }

    QString ListPath() const { return FilesFolder() + QStringLiteral("PrinterList.txt"); }

    // QTemporaryDir deletes the folder and its files when the fixture is destroyed, which is after
    // TearDown.
    QTemporaryDir home_;
    RecordingUiServices ui_;
    PortEnumeration ports_;
};
