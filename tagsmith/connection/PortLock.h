// One program at a time on a printer's port. Serial ports take the lock serial terminal programs
// honour: flock on the device node and the UUCP lock file in /var/lock. Network, libusb and
// in-process ports, and the write-only printer nodes (lp, usblp: their drivers refuse a second
// open, so a lock fd of ours would make the real open fail) take a lock file of ours in the
// user's runtime folder, keyed by the port. Inside a process claims are counted per port, so
// nested and concurrent claims of one program never wait for each other.
#pragma once

#include <QString>
#include <cstdint>

// Result code of an open refused because another program holds the printer.
inline constexpr int32_t kPortClaimedElsewhere = -380;
// How long a claim waits for another program to let go, unless set otherwise.
inline constexpr int DefaultPortClaimWaitMs = 5000;

// Claims portString for this process: counted per port (claims nest, from any thread), across
// programs through the lock of the port's device or our lock file. Waits up to PortClaimWaitMs()
// for another program to let go. false with errorText naming the port, the holder
// ("tagsmith-cli, process 4711") and the wait, when it could not be claimed. A device node that
// does not exist, or a lock folder that cannot be made, is no failure: the open reports it.
bool ClaimPort(const QString& portString, QString* errorText = nullptr);
// Gives one claim back; the lock goes when the last claim of the port does.
void ReleasePortClaim(const QString& portString);
// Who holds the port (empty when nobody or unknown), e.g. "picocom, process 812"; this program
// too, while it holds it.
QString PortHolder(const QString& portString);
// The text of the latest claim failure for this port (what an open error shows for
// kPortClaimedElsewhere); empty when no claim of it failed.
QString PortClaimFailureText(const QString& portString);

class ScopedPortClaim {
public:
    explicit ScopedPortClaim(const QString& port);
    ~ScopedPortClaim();
    ScopedPortClaim(const ScopedPortClaim&) = delete;
    ScopedPortClaim& operator=(const ScopedPortClaim&) = delete;
    bool Claimed() const { return claimed_; }
    QString ErrorText() const { return errorText_; }

private:
    QString port_;
    QString errorText_;
    bool claimed_ = false;
};

// The wait for another program: SetPortClaimWaitMs, else the setting PortWaitMs in [Connection]
// of UserSettingsFile() (AnswerTiming.h), else DefaultPortClaimWaitMs.
int PortClaimWaitMs();
// tagsmith-cli --lock-wait; negative returns to the setting.
void SetPortClaimWaitMs(int ms);
// A test, called between the tries of a claim's wait, that ends the wait at once when it
// answers true (tagsmith-cli: Ctrl-C); null for none.
void SetPortClaimCancel(bool (*cancelled)());

// What two port strings share when they reach one printer: the device number of the node behind
// COMn, LPTn or a path (whatever its name or link; the cleaned path when there is no such
// device), NET,host:port with the host in lower case and 9100 for a missing port, USB and MEM
// selectors as written (USB ids in lower case).
QString PortClaimKey(const QString& portString);
// The folder of our lock files: $XDG_RUNTIME_DIR/tagsmith/locks, else /tmp/tagsmith-<uid>/locks.
QString PortLockFolder();
// The folder of the UUCP lock files (/var/lock); tests point it elsewhere, empty returns to it.
void SetUucpLockFolder(const QString& folder);
