// Shared fixture of the key-based dialog tests: a program folder with the shipped language texts
// and a printer-type table of the test's own, a virtual printer made from a shipped profile
// behind a MEM port, the TSPL binding pointed at it, and recorded message boxes. The requests
// the printer received are compared byte for byte with what the dialogs must send.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DialogFactory.h"
#include "MemPrinter.h"
#include "Pause.h"
#include "RadioGroup.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace keydialogs {

inline const std::string Prefix = "\x1B\x1C& V1 ";

inline std::string Get(const std::string& key) { return Prefix + "getval \"" + key + "\"\r\n"; }
inline std::string Set(const std::string& key, const std::string& value)
{
    return Prefix + "setval \"" + key + "\" \"" + value + "\"\r\n";
}
inline std::string Do(const std::string& key) { return Prefix + "do \"" + key + "\"\r\n"; }
inline std::string Frame(const char* word, uint16_t number, uint8_t length, const std::string& value = {})
{
    std::string frame = Prefix + word + "\r\n";
    frame += '\x01';
    frame += static_cast<char>(number & 0xFF);
    frame += static_cast<char>(number >> 8);
    frame += static_cast<char>(length);
    return frame + value;
}
inline std::string GetKey(uint16_t number, uint8_t length) { return Frame("getkey", number, length); }
inline std::string SetKey(uint16_t number, const std::string& value)
{
    return Frame("setkey", number, static_cast<uint8_t>(value.size()), value);
}

using Requests = std::vector<std::string>;

inline Requests operator+(Requests first, const Requests& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The reads of a QA or QB dialog on a printer with Bluetooth, up to the cover-close key: its
// showing, and the read-back after Set.
inline Requests TextKeyReadRequests(bool ribbon, const std::string& coverKey)
{
    Requests requests = {Get("version"), Get("ppl"), Get("bt_mac"), Get("bt_name"), Get("bt_pwd"),
                         Get("media_power_up")};
    if (ribbon) requests.push_back(Get("sw_ribbon"));
    return requests + Requests{Get("reprint_after_error"), Get("media_sensor"), Get("density"), Get("eth_dhcp"),
                               Get("eth_ip"), Get("eth_mask"), Get("eth_gateway"), Get("heat_adj"),
                               Get("speed"), Get("ppl"), Get("code_page"), Get("com_baud"),
                               Get("com_wordlength"), Get("com_parity"), Get("com_stopbits"),
                               Get("print_mode"), Get("tear_off"), Get("sensor_select"), Get(coverKey)};
}

// The reads of the K31P dialog.
inline Requests K31PReadRequests()
{
    return {GetKey(203, 1), GetKey(202, 1), GetKey(108, 1), GetKey(404, 1), GetKey(414, 1), GetKey(208, 2)};
}

// The writes among requests (setval and setkey), in order.
inline Requests Writes(const Requests& requests)
{
    Requests writes;
    for (const std::string& request : requests)
        if (request.find(" setval ") != std::string::npos || request.find(" setkey\r\n") != std::string::npos)
            writes.push_back(request);
    return writes;
}

// The printer types of the test's printer-type table and what they are listed in.
inline const char* const TypeTable =
    "[ParameterSet]\r\n"
    "QA_ParameterSetting=,QA,QA90,QAE,\r\n"
    "QB_ParameterSetting=,QB,QBT,QBC,\r\n"
    "K31P_ParameterSetting=,K31P,\r\n"
    "OnlyChinese=,QA90,QBC,\r\n"
    "IsTealOff90=,QA90,\r\n"
    "ProtocolDisable=,QBT,\r\n"
    "HaveEPL=,QB,QAE,QBC,\r\n"
    "QBParaSetProList=TSPL,ZPL\r\n"
    "IPS4=,K31P,\r\n"
    "IPS9=,QA,QA90,QAE,\r\n"
    "IPS10=,QB,QBT,QBC,\r\n";

class KeyDialogTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        ASSERT_NO_FATAL_FAILURE(folder.Install());
        ASSERT_NO_FATAL_FAILURE(folder.WriteFile(QStringLiteral("files/PrinterTypeList_Label.ini"), TypeTable));
        // The mandated pauses are not what these tests look at.
        SetPauseHook([](int) {});
        SetUiServices(&ui);
    }

    void TearDown() override
    {
        dialog.reset();
        StopMemPrinter();
        ResetTestState();
    }

    // Starts a virtual printer from a shipped profile, changed by adjust first.
    void StartPrinter(const char* profileFile, const std::function<void(virtualprinter::Profile&)>& adjust = {})
    {
        virtualprinter::Profile profile;
        std::string error;
        ASSERT_TRUE(virtualprinter::LoadProfile(std::string(VIRTUALPRINTER_PROFILE_DIR) + profileFile, profile, error))
            << error;
        if (adjust) adjust(profile);
        CurProtocol = profile.language == "ZPL" ? ProtocolZpl : ProtocolTspl;
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "keydialogs"));
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    // Creates the dialog through the factory and shows it (which reads the settings).
    template <typename Dialog>
    Dialog* Show(const QString& className)
    {
        dialog.reset(DialogFactory::Instance().Create(className, nullptr));
        auto* typed = qobject_cast<Dialog*>(dialog.get());
        if (typed) typed->show();
        return typed;
    }

    // Every request the printer received, in order.
    Requests Received() const
    {
        Requests requests;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In)
                requests.emplace_back(entry.bytes.begin(), entry.bytes.end());
        return requests;
    }

    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& message : ui.messages) texts.push_back(message.text);
        return texts;
    }

    ScratchProgramFolder folder;
    RecordingUiServices ui;
    std::unique_ptr<QDialog> dialog;
};

// Requests compared one by one, so a difference names the request that differs.
inline void ExpectRequests(const Requests& received, const Requests& expected)
{
    for (size_t i = 0; i < std::max(received.size(), expected.size()); ++i) {
        const std::string got = i < received.size() ? received[i] : "<none>";
        const std::string want = i < expected.size() ? expected[i] : "<none>";
        EXPECT_EQ(got, want) << "request " << i;
    }
}

// The user leaves an edit after typing text into it.
inline void TypeAndLeave(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setModified(true);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

inline QString Combo(QComboBox* combo) { return combo->currentText(); }

}  // namespace keydialogs
