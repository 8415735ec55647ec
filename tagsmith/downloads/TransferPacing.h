// The pace of the transfers that go out one step at a time: font-library blocks, firmware
// packets, and the headers and data chunks of update packages.
//
// The windows run one step per tick of their form timer, and start the timer again only once
// the step has ended, so TransferTickMs passes between the end of one step and the start of
// the next. A step the printer answers is paced by its answer as well; a data chunk of an
// update package gets no answer, and the tick is all that keeps the next chunk from following
// at once. The runners below pace a whole transfer in the same way without a form timer, for
// the command line: every step, the first included, waits one tick. The waits go through the
// UpdateLink, so a cancel ends them and tests record them.
#pragma once

#include <QByteArray>
#include <functional>

#include "DownloadEngine.h"
#include "FirmwareUpdate.h"
#include "UpdateLink.h"
#include "UpdatePackage.h"

// The interval of the form timer of the step-by-step transfers, in milliseconds.
inline constexpr int TransferTickMs = 10;

// Sends the blocks of a font library by the timer driver's rules after the printer has
// answered its start request; a cancel on link stops before the next block. written gets the
// number of blocks written so far, once each has gone out. Completed only once every block was
// acknowledged as accepted.
TransferOutcome RunFontLibraryTransfer(const QByteArray& data, UpdateLink& link,
                                       const std::function<void(int blocks)>& written = {});

// Switches the printer into its update mode and sends every packet. The step answered is the
// first failure, or the last packet's with finished set once the printer accepted every packet.
FirmwareStep RunFirmwareUpdate(FirmwareUpdate& update, UpdateLink& link,
                               const std::function<void(int packets)>& written = {});

// Runs the steps of a package to its final outcome (never Continue); progress gets the steps
// done after each step.
PackageStep RunPackageUpdate(PackageUpdate& update, UpdateLink& link,
                             const std::function<void(qint64 stepsDone)>& progress = {});
