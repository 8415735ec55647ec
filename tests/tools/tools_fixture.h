// Shared fixture of the tool tests: a program folder with the shipped language texts and a
// printer-type table written by the test, a virtual printer behind a MEM port, the three
// bindings pointed at the real libraries, recorded message boxes and recorded pauses.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DialogFactory.h"
#include "IniFile.h"
#include "MemPrinter.h"
#include "Pause.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"
#include "WaitFor.h"

namespace toolstest {

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }
inline QByteArray Q(const std::string& text) { return QByteArray(text.data(), qsizetype(text.size())); }

inline const std::string KeyPrefix = "\x1B\x1C& V1 ";
inline std::string GetVal(const std::string& name) { return KeyPrefix + "getval \"" + name + "\"\r\n"; }

inline QString Lang(const char* key) { return LangText(QString::fromLatin1(key)); }

// Answer of a close on a port that is not open: how the tests see that a window let go of it.
constexpr int32_t PortNotOpen = -309;

class ToolTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        ASSERT_NO_FATAL_FAILURE(home_.Install());
        CurPrinterType = QStringLiteral("PLAIN");
        CurProtocol = ProtocolTspl;
        WriteTypeTable({});
        SetUiServices(&ui);
        SetPauseHook([this](int milliseconds) {
            std::lock_guard lock(pauseMutex_);
            pauses_.push_back(milliseconds);
        });
    }

    void TearDown() override
    {
        dialog.reset();
        StopMemPrinter();
        ResetTestState();
    }

    // The "ParameterSet" section of the printer-type table.
    void WriteTypeTable(const std::map<QString, QString>& values)
    {
        QFile file(home_.path() + QStringLiteral("/files/PrinterTypeList_Label.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text = "[ParameterSet]\r\n";
        for (const auto& [key, value] : values) text += key.toUtf8() + "=" + value.toUtf8() + "\r\n";
        file.write(text);
        file.close();
        IniFile::ClearCache();
    }

    // Starts a printer of that profile behind a MEM port that becomes the current port, and
    // creates the TSPL printer object as a printer selection does.
    void StartPrinter(virtualprinter::Profile profile)
    {
        dialog.reset();
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(std::move(profile), "tools-"));
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    // A printer of one language, without the key protocol.
    void StartPrinterOfLanguage(const char* language)
    {
        virtualprinter::Profile profile;
        profile.language = language;
        profile.keyProtocol = false;
        profile.version = {1, 2, 3};
        StartPrinter(profile);
    }

    // Types text into a control key by key, as the user would.
    static void Type(QWidget* target, const QString& text)
    {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    // Replaces what an edit holds by typing.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        edit->del();
        Type(edit, text);
    }
    // The focus leaves a control, as when the user tabs away.
    static void Leave(QWidget* control)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(control, &out);
    }

    // Creates the window through the factory, as the dispatch does, and shows it.
    template <typename Window>
    Window* Show(const char* className, const char* paperWidth = nullptr)
    {
        dialog.reset(DialogFactory::Instance().Create(QString::fromLatin1(className), nullptr));
        EXPECT_TRUE(dialog) << className << " is not registered";
        if (!dialog) return nullptr;
        if (paperWidth) dialog->setProperty("PaperWidth", QString::fromLatin1(paperWidth));
        dialog->show();
        QApplication::processEvents();
        auto* window = qobject_cast<Window*>(dialog.get());
        EXPECT_TRUE(window) << className;
        return window;
    }

    // The requests and print data the printer received, in order.
    std::vector<Bytes> Received() const
    {
        std::vector<Bytes> received;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In) received.push_back(entry.bytes);
        return received;
    }
    // Every byte the printer received, in order.
    Bytes ReceivedBytes() const
    {
        Bytes all;
        for (const Bytes& part : Received()) all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    std::vector<int> Pauses()
    {
        std::lock_guard lock(pauseMutex_);
        return pauses_;
    }

    // Lets timers and posted results run for a few dozen milliseconds.
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }

    // The texts of the message boxes shown so far.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const auto& message : ui.messages) texts.append(message.text);
        return texts;
    }

    RecordingUiServices ui;
    std::unique_ptr<QDialog> dialog;

private:
    ScratchProgramFolder home_;
    std::mutex pauseMutex_;
    std::vector<int> pauses_;
};

}  // namespace toolstest
