// The test program is also its own crash helper: started with --rewrite-and-die <list file> it
// begins rewriting that printer list and is killed by SIGKILL halfway through the write.
#include <QFileDevice>
#include <QStringList>
#include <csignal>

#include "PrinterList.h"
#include "TestMain.h"

namespace {

int RewriteAndDie(int argc, char** argv)
{
    if (argc != 3) return 2;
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
    WritePrinterListLines(lines, nullptr, QString::fromLocal8Bit(argv[2]));
    return 3;  // only reached when the kill did not happen
}

const AddTestProgramMode rewriteAndDie{"--rewrite-and-die", RewriteAndDie};

}  // namespace
