// Shared fixture of the dialog tests: a program folder with the shipped language texts and a
// printer-type table of the test's own, a virtual printer behind a MEM port, the TSPL binding
// pointed at it, and recorded message boxes. Helpers read and change controls by object name.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "DialogFactory.h"
#include "FormParaSet_Frame.h"
#include "MemPrinter.h"
#include "RadioGroup.h"
#include "ScratchProgramFolder.h"
#include "TestState.h"
#include "UiServices.h"
#include "PrinterBinding.h"
#include "ParameterBlock.h"
#include "mdlGlobal.h"
#include "virtual_printer.h"

namespace paramdialogs {

// Printer types of the test's printer-type table.
inline const QString PlainType = QStringLiteral("PLAIN");       // listed nowhere
inline const QString BluetoothType = QStringLiteral("BTTYPE");  // Bluetooth and protocol lists
inline const QString ChineseType = QStringLiteral("CNTYPE");    // "OnlyChinese"

// Message boxes, with the printer's transcript kinds as they stood when each box came up.
class RecordingWithTranscript : public RecordingUiServices {
public:
    std::function<std::vector<std::string>()> transcriptKinds;
    std::vector<std::vector<std::string>> kindsAtMessage;

    MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                              MessageButtons buttons) override
    {
        kindsAtMessage.push_back(transcriptKinds ? transcriptKinds() : std::vector<std::string>{});
        return RecordingUiServices::ShowMessage(text, caption, icon, buttons);
    }
};

// A block whose every byte differs from its neighbours, so a byte moved or lost shows.
inline virtualprinter::Block PatternBlock()
{
    virtualprinter::Block block{};
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + 3);
    block[0] = virtualprinter::kBlockMagic;
    return block;
}

struct BytesAt {
    int offset;
    std::vector<uint8_t> bytes;
};

inline void Lay(virtualprinter::Block& block, const std::vector<BytesAt>& fields)
{
    for (const BytesAt& field : fields)
        for (size_t i = 0; i < field.bytes.size(); ++i) block[field.offset + i] = field.bytes[i];
}

class DialogTest : public ::testing::Test, protected MemPrinter {
protected:
    void SetUp() override
    {
        ResetTestState();
        ASSERT_NO_FATAL_FAILURE(folder.Install());
        QFile table(folder.path() + QStringLiteral("/files/PrinterTypeList_Label.ini"));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(
            "[ParameterSet]\r\n"
            "W72WithBT=,BTTYPE,\r\n"
            "X26_ParameterSetting_WithBT=,BTTYPE,\r\n"
            "X26_ParameterSetting_WithProtocol=,BTTYPE,\r\n"
            "OnlyChinese=CNTYPE,\r\n");
        table.close();
        SetProgramFolder(folder.path() + QLatin1Char('/'));
        SetLanguageSection(QStringLiteral("1033"));
        CurPrinterType = PlainType;
        CurProtocol = ProtocolTspl;
        ui.transcriptKinds = [this] { return Kinds(); };
        SetUiServices(&ui);
    }

    void TearDown() override
    {
        dialog.reset();
        StopMemPrinter();
        ResetTestState();
    }

    // Starts the virtual printer with block (checksum sealed here unless told not to).
    void StartPrinter(virtualprinter::Block block, bool seal = true)
    {
        if (seal) virtualprinter::SealBlock(block);
        virtualprinter::Profile profile;
        profile.block = block;
        ASSERT_NO_FATAL_FAILURE(StartMemPrinter(profile, "paramdialogs"));
        TsplBinding().SetApi(TarvekApi());
        ASSERT_EQ(TsplBinding().Create(CurSdkModel), 0);
    }

    // Creates the dialog through the factory and shows it (which reads the block).
    T_frmParaSet_Frame* Show(const QString& className)
    {
        dialog.reset(DialogFactory::Instance().Create(className, nullptr));
        auto* frame = qobject_cast<T_frmParaSet_Frame*>(dialog.get());
        if (!frame) return nullptr;
        frame->show();
        return frame;
    }

    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        if (!printer) return kinds;
        for (const auto& entry : printer->transcript())
            if (entry.direction == virtualprinter::TranscriptEntry::Direction::In) kinds.push_back(entry.kind);
        return kinds;
    }
    int Count(const std::string& kind) const
    {
        int count = 0;
        for (const std::string& seen : Kinds()) count += seen == kind;
        return count;
    }

    ScratchProgramFolder folder;
    RecordingWithTranscript ui;
    std::unique_ptr<QDialog> dialog;
};

// What a control shows: list text (or "#index" for lists whose entries are language texts),
// edit text, "0"/"1" for radio groups and check boxes.
inline QString Shown(QWidget* control, bool byIndex = false)
{
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return byIndex ? QStringLiteral("#%1").arg(combo->currentIndex()) : combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
    if (auto* radio = qobject_cast<RadioGroup*>(control)) return QString::number(radio->itemIndex());
    if (auto* check = qobject_cast<QCheckBox*>(control)) return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QStringLiteral("<no control>");
}

// Changes a control as the user would: "#n" picks list position n, other texts pick the list
// entry of that text or are typed into an edit; radio groups and check boxes take "0"/"1".
inline bool Change(QWidget* control, const QString& value)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const int index = value.startsWith(u'#') ? value.mid(1).toInt() : combo->findText(value);
        if (index < 0 || index >= combo->count()) return false;
        combo->setCurrentIndex(index);
        return true;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
        return true;
    }
    if (auto* radio = qobject_cast<RadioGroup*>(control)) {
        radio->setItemIndex(value.toInt());
        return true;
    }
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(value == QLatin1String("1"));
        return true;
    }
    return false;
}

// One control of a layout: the bytes stored for it, what it must show, what it is changed to
// and the bytes that change must store.
struct FieldCase {
    const char* control;
    std::vector<BytesAt> stored;
    const char* shown;
    const char* changeTo;
    std::vector<BytesAt> expected;
};

// Reads a block holding every case's stored bytes, checks every control, changes them all,
// presses Set and compares the whole block the printer then holds.
inline void RunLayoutCases(DialogTest& test, const std::function<T_frmParaSet_Frame*()>& show,
                           const std::function<virtualprinter::Block()>& printerBlock,
                           const std::vector<FieldCase>& cases, virtualprinter::Block start)
{
    for (const FieldCase& c : cases) Lay(start, c.stored);
    virtualprinter::SealBlock(start);
    T_frmParaSet_Frame* frame = show();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->ReadSucceeded());
    for (const FieldCase& c : cases) {
        QWidget* control = frame->Control(QString::fromLatin1(c.control));
        ASSERT_NE(control, nullptr) << c.control;
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(Shown(control, shown.startsWith(u'#')), shown) << c.control;
    }
    virtualprinter::Block expected = start;
    for (const FieldCase& c : cases) {
        ASSERT_TRUE(Change(frame->Control(QString::fromLatin1(c.control)), QString::fromLatin1(c.changeTo))) << c.control;
        Lay(expected, c.expected);
    }
    virtualprinter::SealBlock(expected);
    frame->btnSet->click();
    const virtualprinter::Block written = printerBlock();
    EXPECT_TRUE(virtualprinter::BlockIsValid(written));
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], expected[i]) << "byte " << i;
}

}  // namespace paramdialogs
