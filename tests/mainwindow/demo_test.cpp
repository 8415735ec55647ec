// The demo mode: its printer list and its virtual printers come from the shipped profiles, and
// the settings those profiles hold are what the parameter dialogs show.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

#include "DemoMode.h"
#include "DialogFactory.h"
#include "FormMain_Label.h"
#include "IniFile.h"
#include "TestState.h"
#include "UiServices.h"
#include "mdlGlobal.h"

namespace {

// Gives each test a temporary home folder and a recorder for messages. Printers declared in a test
// body are destroyed before TearDown and before the folder is removed with the fixture.
class DemoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        savedHome_ = qgetenv("TAGSMITH_HOME");
        ResetTestState();
        SetUiServices(&ui_);
    }
    void TearDown() override
    {
        ResetTestState();
        // A null value means the variable was not set at all, so it is removed again rather than
        // left behind as an empty one.
        if (savedHome_.isNull())
            qunsetenv("TAGSMITH_HOME");
        else
            qputenv("TAGSMITH_HOME", savedHome_);
    }
    QString Home() const { return home_.path(); }

    RecordingUiServices ui_;

private:
    QTemporaryDir home_;
    QByteArray savedHome_;
};

const QString Shipped = QStringLiteral(TAGSMITH_BUILD_PROGRAM_FOLDER);

TEST_F(DemoTest, PrinterListRowsTakeTheirTypesFromTheProfiles)
{
    QString error;
    ASSERT_TRUE(demo::PrepareHome(Home(), Shipped, error)) << error.toStdString();
    QFile list(Home() + "/files/PrinterList.txt");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, including the CRLF after the last row. Type K31 appears
    // twice, once on the network and once on USB.
    EXPECT_EQ(list.readAll(), QByteArray("K31|NET|NET,127.0.0.1:19100\r\nQA|NET|NET,127.0.0.1:19101\r\n"
                                         "B5|NET|NET,127.0.0.1:19102\r\nK31|USB|USB\r\n"));
    // The profiles are the demo folder's own from now on: an edited one is what starts.
    QFile profile(Home() + "/profiles/demo-b5.profile");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    profile.write("type=ORB\nlanguage=CPCL\n");
    // Closing flushes the buffered text to disk, which has to happen before the printers start and
    // load their profiles.
    profile.close();
    demo::VirtualPrinters printers;
    printers.Start(Home(), Shipped);
    // Guards the indexing below. Index 2 is the printer whose profile was just rewritten, while
    // index 0 shows that the others keep their own.
    ASSERT_EQ(printers.Running().size(), std::size(demo::Printers));
    EXPECT_EQ(printers.Running()[2]->profile().printerType, "ORB");
    EXPECT_EQ(printers.Running()[0]->profile().printerType, "K31");
}

// Every label a demo printer prints is a picture in the demo folder's labels/, named after it.
TEST_F(DemoTest, PrintedLabelsArePicturesInTheLabelsFolder)
{
    QString error;
    ASSERT_TRUE(demo::PrepareHome(Home(), Shipped, error)) << error.toStdString();
    demo::VirtualPrinters printers;
    printers.Start(Home(), Shipped);
    ASSERT_EQ(printers.Running().size(), std::size(demo::Printers));
    // Each job is written in the language of the printer it goes to: TSPL for index 0, CPCL for
    // index 2.
    const std::pair<size_t, std::string> jobs[] = {
        {0, "SIZE 20 mm,10 mm\r\nCLS\r\nBAR 0,0,8,8\r\nPRINT 1\r\n"},
        {2, "! 0 200 200 80 1\r\nBOX 0 0 20 20 1\r\nPRINT\r\n"},
    };
    for (const auto& [index, job] : jobs) {
        virtualprinter::VirtualPrinter& printer = *printers.Running()[index];
        printer.receive(reinterpret_cast<const uint8_t*>(job.data()), job.size());
        // Without this wait the folder could be listed before the picture has been written.
        printer.waitForLabels();
        const std::string name = std::string("-") + demo::Printers[index].name + "-job0001-001.png";
        // The wildcard leaves only the start of the file name open, and exactly one file may
        // match.
        const QStringList files = QDir(Home() + "/labels").entryList({QStringLiteral("*") + QString::fromStdString(name)});
        ASSERT_EQ(files.size(), 1) << name;
        // A null image would mean that the file exists but cannot be decoded as a picture.
        EXPECT_FALSE(QImage(Home() + "/labels/" + files[0]).isNull());
    }
}

// What each demo printer's parameter dialog shows, read from the virtual printer through the
// tool's own exchange: values a real printer would have, not a block of zeros.
TEST_F(DemoTest, ParameterDialogsShowTheSettingsOfTheProfiles)
{
    QString error;
    ASSERT_TRUE(demo::PrepareHome(Home(), Shipped, error)) << error.toStdString();
    demo::VirtualPrinters printers;
    printers.Start(Home(), Shipped);
    T_frmMain_Label window;
    window.FormCreate({"-EN"});
    window.FormShow();

    struct Case {
        const char* type;
        const char* dialog;
        // The keys compare by address, not by text, so this map is only iterated and never
        // searched by name.
        std::map<const char*, const char*> texts;  // control name -> text shown
    };
    const Case cases[] = {
        {"K31", "T_frmParaSet_K31", {{"cmbDensity", "3"}, {"cmbBaudRate", "115200"}, {"txtPrintToStop", "12"}, {"txtStopPrint", "30"}}},
        {"QA", "T_frmParaSet_QA", {{"cmbDensity", "10"}}},
        {"B5", "T_frmParaSet_B5", {{"cmbDensity", "8"}, {"txtStopPrint", "15"}, {"cmbHeatAdj", "-5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A type can match several rows, as K31 does in the demo list, and the first one is used.
        const auto rows = window.lvPrinterList->findItems(c.type, Qt::MatchExactly, 0);
        ASSERT_FALSE(rows.isEmpty());
        window.lvPrinterList->setCurrentItem(rows.first());
        window.lvPrinterListClick();
        QString shownClass;
        std::map<QString, QString> shown;
        // Stands in for the modal loop, which would otherwise block the test. It shows the dialog,
        // lets pending events run, copies the texts and returns as if the user had cancelled. The
        // lambda refers to variables of this round, so each round installs its own before the
        // click.
        DialogFactory::Instance().SetModalRunner([&](QDialog* dialog) {
            shownClass = dialog->objectName();
            dialog->show();
            QCoreApplication::processEvents();
            for (const auto& [name, text] : c.texts) {
                // The table does not say which kind of control a name belongs to, so both are
                // tried. A name found as neither adds no entry.
                if (auto* box = dialog->findChild<QComboBox*>(name)) shown[name] = box->currentText();
                if (auto* edit = dialog->findChild<QLineEdit*>(name)) shown[name] = edit->text();
            }
            dialog->hide();
            return int(QDialog::Rejected);
        });
        window.btnParameterSettingClick();
        // Stays empty, and so fails here, if the click opened no dialog.
        EXPECT_EQ(shownClass, c.dialog);
        // A control that was not found reads as an empty string here, so it fails under its own
        // name.
        for (const auto& [name, text] : c.texts) EXPECT_EQ(shown[name], text) << name;
        // Messages are not cleared between rounds, so one raised for an earlier type fails the
        // later rounds too.
        EXPECT_TRUE(ui_.messages.empty());
    }
}

}  // namespace
