#include "Progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "CliSupport.h"

namespace cli {

int TerminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

QString ProgressLine(int percent, qint64 kilobytes, qint64 totalKilobytes, double rate, int columns)
{
    const int room = std::max(columns - 1, 1);
    QString figures = QStringLiteral(" %1%  %2/%3 KB").arg(percent, 3).arg(kilobytes).arg(totalKilobytes);
    const QString withRate = figures + QStringLiteral("  %1 KB/s").arg(rate, 0, 'f', 1);
    if (withRate.size() + 12 <= room) figures = withRate;
    // The bar takes what the figures leave, up to 50 marks; below 10 it is left out.
    const int barWidth = std::min<int>(50, room - static_cast<int>(figures.size()) - 2);
    QString line;
    if (barWidth >= 10) {
        const int filled = percent * barWidth / 100;
        line = u'[' + QString(filled, u'#') + QString(barWidth - filled, u' ') + u']' + figures;
    } else {
        line = figures.trimmed();
    }
    return line.left(room);
}

Progress::Progress(qint64 totalKilobytes) : total_(std::max<qint64>(totalKilobytes, 1)), terminal_(::isatty(STDERR_FILENO) == 1)
{
    clock_.start();
}

void Progress::Update(qint64 kilobytes)
{
    if (Out().Quiet() || kilobytes == shown_) return;
    shown_ = kilobytes;
    const int percent = static_cast<int>(std::min<qint64>(100, kilobytes * 100 / total_));
    const double seconds = std::max<qint64>(clock_.elapsed(), 1) / 1000.0;
    if (terminal_) {
        // Asked at each redraw: the window may have been resized. The line is padded to the
        // width, so a shorter one leaves nothing of the last behind.
        const int columns = TerminalColumns();
        const QString line = ProgressLine(percent, kilobytes, total_, kilobytes / seconds, columns);
        std::fprintf(stderr, "\r%s", qUtf8Printable(line.leftJustified(std::max(columns - 1, 1))));
        SetProgressLineOpen(true);
    } else {
        // Every tenth passed gets its line, also when one poll passed several.
        while (lastTenth_ < percent / 10) {
            ++lastTenth_;
            std::fprintf(stderr, "%3d%%  %lld/%lld KB\n", lastTenth_ * 10,
                         static_cast<long long>(lastTenth_ == 10 ? kilobytes : total_ * lastTenth_ / 10),
                         static_cast<long long>(total_));
        }
    }
    std::fflush(stderr);
}

Progress::~Progress() { EndProgressLine(); }

}  // namespace cli
