// A program folder of the test's own (configuration written by the test), the recording UI
// services, and an in-process virtual printer behind a MEM port.
#pragma once

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include "DialogFactory.h"
#include "FormMain_Label.h"
#include "IniFile.h"
#include "Pause.h"
#include "TestState.h"
#include "UiServices.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

using IniSection = std::map<QString, QString>;

// A map iterates in key order, so the lines come out sorted by key, whatever order the caller
// listed them in. An empty map gives the bare header: section "Map" without values becomes
// "[Map]\r\n". Values are written as they are, so one with a line break in it would start a new
// line.
inline QByteArray IniText(const QString& section, const IniSection& values)
{
    QByteArray text = "[" + section.toUtf8() + "]\r\n";
    for (const auto& [key, value] : values) text += key.toUtf8() + "=" + value.toUtf8() + "\r\n";
    return text;
}

// Texts of the test language file, section 1033.
inline const IniSection EnglishTexts = {
    {"FormMain_Label_Caption", "Label Tool"},
    {"FormMain_Label_btnParameterSetting", "Parameters"},
    {"FormMain_Label_btnPrinterInformation", "Information"},
    {"FormMain_Label_btnPrintText", "Print text"},
    {"FormMain_Label_btnDFU", "Firmware"},
    {"FormMain_Label_MSGDeletePrinter", "Delete this printer?"},
    {"FormMain_Label_MSGRestore", "Restore factory settings?"},
    {"FormMain_Label_MSGFirmwareToolMissing", "No firmware tool at %s, nothing sent"},
    {"FormMain_Label_MSGFunctionMissing", "%s is not in this build"},
    {"FormMain_Label_MSGWorkerStillBusy", "Still ending"},
    {"_MSG_Title_Error", "Error"},
    {"_MSG_Title_Warn", "Warning"},
    {"_MSG_Title_Message", "Message"},
    {"_Err_OpenPort", "Open port failed"},
    {"_PortCause_Refused", "connection refused"},
    {"_Err_CreatePrinter", "Create printer failed"},
    {"_ConnectOK", "Connected"},
    {"_Err_ProtocolFunction", "Not for this protocol"},
};

// Members are destroyed in reverse order, so home_ and its files would go before the window.
// TearDown therefore destroys the window itself, while the folder, the UI services and the test
// state are still there.
class WindowTest : public ::testing::Test {
protected:
    // The reset comes first, so that it cannot undo the folder, the services and the pause hook
    // set after it. The files are written last, once the folder exists. A test that needs other
    // contents writes them again before StartWindow.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ResetTestState();
        SetProgramFolder(home_.path());
        // Opening a QFile for writing creates the file but not its folder, so this has to come
        // before the first WriteFile.
        QDir().mkpath(FilesPath());
        SetUiServices(&ui);
        SetPauseHook([](int) {});
        WriteLanguageFile(EnglishTexts);
        WriteCompanyList({"K31", "W72", "X26"});
        WriteParameterSet({});
        // An empty section still gives a file with its header, so the file exists with nothing set
        // in it.
        WriteIni("PrinterMap.ini", "Map", {});
        WriteIni("ProtocolType.ini", "Protocol", {});
    }

    void TearDown() override
    {
        window.reset();
        ResetTestState();
    }

    QString FilesPath() const { return home_.path() + "/files/"; }
    QString HomePath() const { return home_.path() + "/"; }

    // Replaces the whole file. The assertion returns from this function alone: after a failed open
    // the test is marked failed, but the caller runs on.
    void WriteFile(const QString& name, const QByteArray& content)
    {
        QFile file(FilesPath() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // A file that is missing and one that is empty both give an empty array.
    QByteArray ReadFile(const QString& name) const
    {
        QFile file(FilesPath() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void WriteIni(const QString& name, const QString& section, const IniSection& values)
    {
        WriteFile(name, IniText(section, values));
    }
    // Writes the complete file, so a second call with a few texts drops the rest of EnglishTexts.
    // Without Chinese texts section 2052 is just its header, though the list still names it.
    void WriteLanguageFile(const IniSection& english, const IniSection& chinese = {})
    {
        WriteFile("TagsmithForLabelLanguage.ini",
                  IniText("LanguageCollect", {{"List", "1033,2052"}, {"DefaultLanguageID", "1033"}}) +
                      IniText("Global", {{"_Version", "V9.9"}}) + IniText("1033", english) +
                      IniText("2052", chinese));
    }
    void WriteParameterSet(const IniSection& values) { WriteIni("PrinterTypeList_Label.ini", "ParameterSet", values); }
    // Joined, so the last type has no line break after it, unlike the lines of WritePrinterList,
    // which each end in one.
    void WriteCompanyList(const QStringList& types) { WriteFile("CompanyPrinterList_Label.txt", types.join("\r\n").toUtf8()); }
    void WritePrinterList(const QStringList& lines)
    {
        QByteArray content;
        for (const QString& line : lines) content += line.toUtf8() + "\r\n";
        WriteFile("PrinterList.txt", content);
    }

    // Starts the window as the program does when it is first shown.
    T_frmMain_Label& StartWindow(const QStringList& arguments = {"-EN"})
    {
        // On a second call the new window is built before the old one is destroyed, and references
        // returned earlier then dangle.
        window = std::make_unique<T_frmMain_Label>();
        window->FormCreate(arguments);
        window->FormShow();
        return *window;
    }

    // A virtual printer reachable through the port string it answers.
    struct Printer {
        explicit Printer(virtualprinter::Profile profile, const std::string& name)
            : device(std::move(profile)), peer(device, name) {}
        // Declared before the peer, which is constructed from it: the device is made first and
        // destroyed last.
        virtualprinter::VirtualPrinter device;
        virtualprinter::MemPeer peer;
        QString Port() const { return QString::fromStdString(peer.portString()); }
        // Every byte the printer received, in order.
        QByteArray Received() const
        {
            // Entries of the other direction are skipped. The pieces are joined, so where one
            // write ended and the next began is lost.
            QByteArray bytes;
            for (const auto& entry : device.transcript()) {
                if (entry.direction == virtualprinter::TranscriptEntry::Direction::In)
                    bytes.append(reinterpret_cast<const char*>(entry.bytes.data()), qsizetype(entry.bytes.size()));
            }
            return bytes;
        }
    };

    // The counter is shared by the whole process, so no two printers get the same port name:
    // "mainwindow-1", then "mainwindow-2". The caller owns the printer, and its port answers while
    // that pointer lives.
    std::unique_ptr<Printer> StartPrinter(virtualprinter::Profile profile = {})
    {
        static int counter = 0;
        return std::make_unique<Printer>(std::move(profile), "mainwindow-" + std::to_string(++counter));
    }

    RecordingUiServices ui;
    std::unique_ptr<T_frmMain_Label> window;

private:
    QTemporaryDir home_;
};

// A dialog that only records that it was made; registered under the class names a test needs.
class RecordedDialog : public QDialog {
public:
    // The class name travels as the object name, which is what DialogRecorder reads back when the
    // dialog is shown.
    RecordedDialog(const QString& className, QWidget* parent) : QDialog(parent) { setObjectName(className); }
};

// Registers stand-ins for class names and records which ones were shown, with their
// "PaperWidth" property. Unregisters them again when it goes.
class DialogRecorder {
public:
    explicit DialogRecorder(const QStringList& classNames) : names_(classNames)
    {
        for (const QString& name : names_) {
            // The name is captured by value, since the factory keeps the function beyond this
            // loop.
            DialogFactory::Instance().Register(name, [name](QWidget* parent) { return new RecordedDialog(name, parent); });
        }
        // Answers Accepted at once without running the dialog, so no test waits for a user. The
        // three lists grow together: entry i of each belongs to the same dialog. One without a
        // "PaperWidth" property adds an empty text.
        DialogFactory::Instance().SetModalRunner([this](QDialog* dialog) {
            shown.append(dialog->objectName());
            paperWidths.append(dialog->property("PaperWidth").toString());
            shownDialogs.append(dialog);
            return int(QDialog::Accepted);
        });
    }
    // The runner holds a pointer to this recorder, so it has to be taken out before the recorder
    // is gone.
    ~DialogRecorder()
    {
        for (const QString& name : names_) DialogFactory::Instance().Unregister(name);
        DialogFactory::Instance().SetModalRunner(nullptr);
    }
    QStringList shown;
    QStringList paperWidths;
    QList<QDialog*> shownDialogs;  // only for identity checks; may be freed

private:
    QStringList names_;
};
