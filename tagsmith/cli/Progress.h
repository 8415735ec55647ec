// Progress of a transfer on stderr: on a terminal a bar with kilobytes and rate that fits the
// terminal's width and is redrawn in place; otherwise a line per tenth; nothing with --quiet.
#pragma once

#include <QElapsedTimer>
#include <QString>

namespace cli {

class Progress {
public:
    explicit Progress(qint64 totalKilobytes);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    void Update(qint64 kilobytes);

private:
    qint64 total_;
    bool terminal_;
    QElapsedTimer clock_;
    qint64 shown_ = -1;
    int lastTenth_ = 0;
};

// The line the bar draws for a terminal columns wide: never longer than columns - 1, so the
// terminal does not wrap it; the bar itself gives way first, then the rate.
QString ProgressLine(int percent, qint64 kilobytes, qint64 totalKilobytes, double rate, int columns);
// The width of the terminal on stderr; COLUMNS, or 80, when it cannot be asked.
int TerminalColumns();

}  // namespace cli
