// Window tests: one QApplication for the whole run, on the offscreen platform unless told
// otherwise (test discovery runs the program without the test environment).
//
// The program is also its own crash helper: started with --rewrite-and-die <list file> it begins
// rewriting that printer list and is killed by SIGKILL halfway through the write.
#include "PrinterList.h"

#include <QApplication>
#include <QFileDevice>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>

namespace {

int RewriteAndDie(const char* path)
{
    SetPrinterListContentWriter([](QIODevice& file, const QByteArray& content) {
        const qsizetype half = content.size() / 2;
        if (file.write(content.constData(), half) != half) return false;
        // Half of the new list really reaches the disk before the process dies.
        if (auto* onDisk = qobject_cast<QFileDevice*>(&file)) onDisk->flush();
        std::raise(SIGKILL);
        return true;
    });
    QStringList lines;
    for (int row = 0; row < 200; ++row) lines.append(QStringLiteral("NEW%1|NET|NET,10.0.0.%1").arg(row));
    WritePrinterListLines(lines, nullptr, QString::fromLocal8Bit(path));
    return 3;  // only reached when the kill did not happen
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--rewrite-and-die") == 0) return RewriteAndDie(argv[2]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
