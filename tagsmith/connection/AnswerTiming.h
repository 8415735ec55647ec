// How long the tool waits for a printer's answer. One deadline for a run (tagsmith-cli --timeout,
// else the tool's setting, else the default) that fits printers answering up to a second after
// a request; every wait still ends as soon as the answer is there. Per port the deadline grows
// when the printer has shown slower answers than it allows (a serial printer behind a slow
// bridge). It never shrinks below the run's deadline: most replies (a key's value) cannot be
// told from the reply to another request, so a reply is late only once the whole deadline has
// passed, and a late one is read away before the next request. A printer that answers nothing
// is given up on after its first silent requests (AnswersNothing).
#pragma once

#include <QString>
#include <cstdint>

// The default answer deadline: above the one second a slow printer (a Bluetooth serial link, a
// busy printer) may take, with room for the reply's own bytes.
inline constexpr int DefaultAnswerTimeoutMs = 1500;
// The range a deadline set by hand may take.
inline constexpr int MinimumAnswerTimeoutMs = 10;
inline constexpr int MaximumAnswerTimeoutMs = 600000;

// The answer deadline of this run: SetAnswerTimeoutMs, else the setting "AnswerTimeoutMs" in
// the [Connection] section of the user's settings file (UserSettingsFile(), read once a run and
// whenever StoreAnswerTimeoutSetting writes it), else the default.
int AnswerTimeoutMs();
// Sets the run's deadline (tagsmith-cli --timeout, tests); 0 returns to the setting. A value
// outside the range is clamped into it.
void SetAnswerTimeoutMs(int milliseconds);
// Where the tool keeps the settings a technician changes: $XDG_CONFIG_HOME/tagsmith/tagsmith.ini,
// else ~/.config/tagsmith/tagsmith.ini.
QString UserSettingsFile();
// Stores the tool's answer deadline in the settings file (the window's setting); false when the
// file cannot be written.
bool StoreAnswerTimeoutSetting(int milliseconds);

// The wait for one answer on portString, given the protocol's own pause before the read
// (pauseMs, its fixed timeline): the longest of the pause, the answer deadline and, once the
// printer has answered on this port, twice its slowest answer and 150 ms more.
int AnswerWaitMs(const QString& portString, int pauseMs);
// What a wait found: an answer that began after elapsedMs, or none by the deadline.
void NoteAnswer(const QString& portString, int elapsedMs);
// waitedMs: how long the silent wait lasted (LastSilentWaitMs).
void NoteSilence(const QString& portString, int waitedMs = 0);
// Requests on this port in a row that got no answer at all since the last answer; a printer that
// has never answered and is silent twice is taken as answering nothing.
int SilentRequests(const QString& portString);
// True when nothing has answered on this port yet and its first requests were silent: a caller
// that goes through many keys stops here instead of waiting out each.
bool AnswersNothing(const QString& portString);
// The deadline of the latest wait that ended silent on this port (for the messages).
int LastSilentWaitMs(const QString& portString);
// Forgets what every port has shown and the setting read (tests; a new run).
void ResetAnswerTiming();

// "no answer within 270 ms; a slow printer may need --timeout" in the interface language.
QString NoAnswerWords(int waitedMs);
