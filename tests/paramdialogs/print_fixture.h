// Runs one parameter dialog against an in-process virtual printer: the shipped language texts
// in a program folder of the test's own, a printer-type table written by the test, the
// recording UI services and no pauses. A layout table test gives, per control, the bytes stored
// in the printer, what the control must show, the change made to it and the bytes the printer
// must receive; every other byte of the block must come back as it was.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DialogFactory.h"
#include "FormParaSet_Frame.h"
#include "IniFile.h"
#include "MemPrinter.h"
#include "Pause.h"
#include "RadioGroup.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace blockdialogs {

using Bytes = std::vector<uint8_t>;

// One control of a layout. A row without a control is a byte the dialog derives and writes.
struct FieldCase {
    const char* control;  // null: derived byte
    int offset;
    Bytes stored;    // in the printer before the dialog reads
    QString shown;   // combo: its text; edit: its text; radio group: its position
    QString change;  // the same kinds; empty: left as it is
    Bytes written;   // what the printer must hold afterwards
};

inline QString Lang(const char* key) { return LangText(QString::fromLatin1(key)); }

// A block whose every byte differs from its neighbours, so a byte moved or dropped shows.
inline virtualprinter::Block PatternBlock()
{
    virtualprinter::Block block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    block[0] = virtualprinter::kBlockMagic;
    return block;
}

inline void Lay(virtualprinter::Block& block, int offset, const Bytes& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) block[offset + i] = bytes[i];
}

// The twelve address edits (88 to 99), stored and typed anew; typed values above 255 are kept
// as their low 8 bits.
inline std::vector<FieldCase> AddressCases(const std::array<int, 12>& stored, const std::array<int, 12>& typed)
{
    const char* const names[12] = {"txtIP1", "txtIP2", "txtIP3", "txtIP4",
                                   "txtSubnet1", "txtSubnet2", "txtSubnet3", "txtSubnet4",
                                   "txtGateway1", "txtGateway2", "txtGateway3", "txtGateway4"};
    std::vector<FieldCase> cases;
    for (int i = 0; i < 12; ++i) {
        cases.push_back({names[i], 88 + i, {uint8_t(stored[i])}, QString::number(stored[i]), QString::number(typed[i]), {uint8_t(std::min(typed[i], 255))}});
    }
    return cases;
}

inline std::vector<FieldCase> operator+(std::vector<FieldCase> first, const std::vector<FieldCase>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class BlockDialogTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        ASSERT_NO_FATAL_FAILURE(home_.Install());
        WriteTypeTable({});
        WriteProtocolTable({});
        SetUiServices(&ui);
        SetPauseHook([](int) {});
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    void TearDown() override
    {
        dialog.reset();
        StopMemPrinter();
        ResetTestState();
    }

    static void WriteIni(const QString& path, const QString& section, const std::map<QString, QString>& values)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text = "[" + section.toUtf8() + "]\r\n";
        for (const auto& [key, value] : values) text += key.toUtf8() + "=" + value.toUtf8() + "\r\n";
        file.write(text);
        file.close();
        IniFile::ClearCache();
    }
    void WriteTypeTable(const std::map<QString, QString>& values)
    {
        WriteIni(home_.path() + QStringLiteral("/files/PrinterTypeList_Label.ini"), QStringLiteral("ParameterSet"),
                 values);
    }
    void WriteProtocolTable(const std::map<QString, QString>& values)
    {
        WriteIni(home_.path() + QStringLiteral("/files/ProtocolType.ini"), QStringLiteral("Protocol"), values);
    }

    // Starts the printer with block (checksum made here) and shows the dialog for printerType.
    void Open(const QString& className, const QString& printerType, virtualprinter::Block block)
    {
        virtualprinter::SealBlock(block);
        virtualprinter::Profile profile;
        profile.block = block;
        dialog.reset();
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "blockdialog-"));
        CurPrinterType = printerType;
        dialog.reset(qobject_cast<T_frmParaSet_Frame*>(DialogFactory::Instance().Create(className, nullptr)));
        ASSERT_TRUE(dialog) << className.toStdString() << " is not registered";
        dialog->show();
        QApplication::processEvents();
        ASSERT_TRUE(dialog->ReadSucceeded()) << className.toStdString();
    }

    template <typename T>
    T* Find(const char* name) const
    {
        T* control = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(control) << "no control " << name;
        return control;
    }

    QString Shown(const char* name) const
    {
        QWidget* control = dialog->Control(QString::fromLatin1(name));
        if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
        if (auto* radio = qobject_cast<RadioGroup*>(control)) return QString::number(radio->itemIndex());
        ADD_FAILURE() << "no control " << name;
        return {};
    }

    void Change(const char* name, const QString& value) const
    {
        QWidget* control = dialog->Control(QString::fromLatin1(name));
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            const int index = combo->findText(value);
            ASSERT_GE(index, 0) << name << " has no entry " << value.toStdString();
            combo->setCurrentIndex(index);
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(value);
        } else if (auto* radio = qobject_cast<RadioGroup*>(control)) {
            radio->setItemIndex(value.toInt());
        } else {
            ADD_FAILURE() << "no control " << name;
        }
    }

    // The focus leaves an edit, as when the user tabs away.
    void Leave(QLineEdit* edit) const
    {
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &focusOut);
    }

    std::vector<uint8_t> PrinterBlock() const
    {
        const virtualprinter::Block block = printer->parameterBlock();
        return Bytes(block.begin(), block.end());
    }

    // How many block writes reached the printer.
    int BlockWrites() const
    {
        int writes = 0;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In && entry.kind.starts_with("block-write"))
                ++writes;
        return writes;
    }

    // The whole layout: read, show, change, Set, and the block the printer then holds.
    void RunLayout(const QString& className, const QString& printerType, const std::vector<FieldCase>& cases)
    {
        virtualprinter::Block block = PatternBlock();
        for (const FieldCase& field : cases) Lay(block, field.offset, field.stored);
        Open(className, printerType, block);
        if (HasFatalFailure()) return;
        virtualprinter::SealBlock(block);

        for (const FieldCase& field : cases) {
            if (field.control) {
                EXPECT_EQ(Shown(field.control), field.shown) << "read: " << field.control;
            }
        }
        for (const FieldCase& field : cases) {
            if (field.control && !field.change.isEmpty()) Change(field.control, field.change);
        }
        dialog->btnSet->click();

        virtualprinter::Block expected = block;
        for (const FieldCase& field : cases) Lay(expected, field.offset, field.written);
        virtualprinter::SealBlock(expected);
        const Bytes received = PrinterBlock();
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(int(received[i]), int(expected[i])) << className.toStdString() << " byte " << i;
        EXPECT_TRUE(virtualprinter::BlockIsValid(printer->parameterBlock()));
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, LangText(QStringLiteral("_ParaSet_Verified")));
        EXPECT_FALSE(dialog->isVisible());
    }

    RecordingUiServices ui;
    std::unique_ptr<T_frmParaSet_Frame> dialog;

private:
    ScratchProgramFolder home_;
};

}  // namespace blockdialogs
