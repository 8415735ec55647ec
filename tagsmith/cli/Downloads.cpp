#include "Downloads.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "CodePageText.h"
#include "CommandSupport.h"
#include "TypedText.h"
#include "Detection.h"
#include "DownloadEngine.h"
#include "FileAccess.h"
#include "FirmwareUpdate.h"
#include "ImageConversion.h"
#include "SendableFile.h"
#include "PictureModule.h"
#include "PortAccess.h"
#include "Progress.h"
#include "IniTexts.h"
#include "PrinterBinding.h"
#include "PrinterCMD.h"
#include "StoredDownload.h"
#include "TestPrintJobs.h"
#include "TransferPacing.h"
#include "UpdateLink.h"
#include "UpdatePackage.h"
#include "mdlGlobal.h"

namespace cli {

namespace {

// How often the progress is shown and Ctrl-C looked for while the work runs.
constexpr auto ProgressInterval = std::chrono::milliseconds(50);

// Runs work on a thread of its own while this thread shows progress and turns Ctrl-C into the
// work's own cancel. The wait between two looks ends the moment the work does: a short
// transfer costs its own time, not the rest of an interval.
template <typename Work, typename Poll, typename Cancel>
void RunWithProgress(Work work, Poll poll, Cancel cancel)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread worker([&] {
        // The transfer owns the printer ports until it ends.
        {
            PrinterPortLease lease;
            work();
        }
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_one();
    });
    bool cancelled = false;
    std::unique_lock lock(mutex);
    while (!done) {
        lock.unlock();
        poll();
        if (Interrupted() && !cancelled) {
            cancel();
            cancelled = true;
        }
        lock.lock();
        ended.wait_for(lock, ProgressInterval, [&done] { return done; });
    }
    lock.unlock();
    worker.join();
    poll();
}

// The refusal of a file that must not go out as kind, shown; false when it may.
bool RefusedFile(SendableKind kind, const QString& path, const QByteArray& data, int& status)
{
    const QString refusal = SendableFileRefusal(kind, path, data);
    if (refusal.isEmpty()) return false;
    Out().Error(refusal);
    status = ExitRefused;
    return true;
}

// On failure the message is already shown and status holds the exit code, so callers just return
// it. On success status is left as it was. A directory is turned away like a missing file, while
// an empty file is a success, because only the error text decides.
bool ReadInputFile(const QString& path, QByteArray& data, int& status)
{
    if (!QFileInfo(path).isFile()) {
        Out().Error(SharedText(QStringLiteral("_Err_FileNotExist")) + QStringLiteral(" ") + path);
        status = ExitUsage;
        return false;
    }
    QString error;
    data = ReadFileBytes(path, &error);
    if (!error.isEmpty()) {
        Out().Error(Text("Cli_ErrFile", {path, error}));
        status = ExitUsage;
        return false;
    }
    return true;
}

void Done()
{
    Out().Line(LangText(QStringLiteral("_DownloadSuccess")));
}

int CancelledStatus()
{
    Out().Error(Text("Cli_Cancelled"));
    return ExitPortError;
}

// The end of a block transfer: done, or what went wrong with note (what the printer may keep);
// ioErrorKey names the text of a failed exchange.
int TransferEnded(TransferOutcome outcome, const QString& note, const QString& ioErrorKey)
{
    switch (outcome) {
        case TransferOutcome::Completed:
            Done();
            return ExitDone;
        // The note goes out on its own after the cancel message, whereas a failure has it joined
        // to its text by WithPartialNote.
        case TransferOutcome::Cancelled: {
            const int cancelled = CancelledStatus();
            Out().Error(note);
            return cancelled;
        }
        case TransferOutcome::ChecksumError:
            ShowError(WithPartialNote(LangText(QStringLiteral("_Err_CheckSum")), note));
            return ExitRefused;
        case TransferOutcome::IoError:
            break;
    }
    ShowError(WithPartialNote(LangText(ioErrorKey), note));
    return ExitPortError;
}

// The command that deletes a stored file from the printer this run works on.
QString DeleteCommand(const Options& options, const QString& classKey, const QString& prefixedName)
{
    // For printer 2 with no type given and the picture E_LOGO.GRF this gives "tagsmith-cli -p 2
    // files images delete E_LOGO.GRF". The name carries its storage prefix, so that Files picks
    // the copy in the right storage.
    QStringList words{QStringLiteral("tagsmith-cli"), QStringLiteral("-p"), options.printer};
    if (!options.type.isEmpty()) words << QStringLiteral("-t") << options.type;
    words << QStringLiteral("files") << (classKey == QLatin1String(Key_bitmaps) ? QStringLiteral("images") : QStringLiteral("fonts"))
          << QStringLiteral("delete") << prefixedName;
    return words.join(u' ');
}

// fonts and images: space, start request, blocks through the threaded driver's transfer. A
// transfer that was started and did not complete says what the printer may keep.
int StoredFileDownload(const Options& options, const QString& classKey, const QString& name, QByteArray data, bool ram)
{
    const int storage = ram ? StorageItemRam : StorageItemFlash;
    const SpaceAnswer space = QueryStorageSpace(storage);
    const QString spaceRefusal = FreeSpaceRefusal(space);
    if (!spaceRefusal.isEmpty()) {
        ShowError(spaceRefusal);
        return ExitRefused;
    }
    if (space.answered() && data.size() > space.freeBytes()) {
        ShowError(LangText(QStringLiteral("mNoSP")));
        return ExitRefused;
    }
    Out().Object().insert(QStringLiteral("name"), StoragePrefix(ram) + name);
    Out().Object().insert(QStringLiteral("bytes"), data.size());
    if (!BeginStoredDownload(classKey, StoragePrefix(ram) + name)) return ExitPortError;
    DownloadTransfer transfer;
    transfer.Reset(std::move(data));
    transfer.listKey = classKey;
    transfer.storageItem = storage;
    TransferOutcome outcome = TransferOutcome::Completed;
    Progress progress(transfer.blockCount * DownloadKilobytesPerBlock);
    RunWithProgress([&] { outcome = RunBlockTransfer(transfer, DownloadDriver::Threaded); },
                    [&] { progress.Update(transfer.blocksSent * DownloadKilobytesPerBlock); },
                    [&] { transfer.cancel = -1; });
    const QString prefixed = StoragePrefix(ram) + name;
    return TransferEnded(outcome, Text("Cli_PartialFileNote", {prefixed, DeleteCommand(options, classKey, prefixed)}),
                         QStringLiteral("FormGDL_ErrIO"));
}

// The storage options of font and image downloads; false after a usage error.
bool TakeStorage(QStringList& arguments, bool& ram)
{
    // Both flags are taken out before they are compared, so neither is left over for
    // NoOptionsLeft. With neither given, ram is false and the file goes to flash.
    const bool toRam = TakeFlag(arguments, QStringLiteral("--ram"));
    const bool toFlash = TakeFlag(arguments, QStringLiteral("--flash"));
    if (toRam && toFlash) {
        UsageError(Text("Cli_ErrOptionConflict", {QStringLiteral("--ram"), QStringLiteral("--flash")}));
        return false;
    }
    ram = toRam;
    return true;
}

// The port held for key requests, with the protocol worked out as the main window does.
int HoldKeyPort()
{
    // Detection's connection is closed whatever its result, before AcquirePort takes the port.
    // After ExitDone the caller has to call ReleasePort when its work is over.
    const int status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    return AcquirePort() ? ExitDone : ExitPortError;
}

int DownloadFont(const Options& options, QStringList arguments)
{
    bool ram = false;
    if (!TakeStorage(arguments, ram) || !NoOptionsLeft(arguments)) return ExitUsage;
    if (arguments.size() != 1) return UsageError(Text("Cli_ErrDownloadUsage"));
    const QString name = QFileInfo(arguments.first()).fileName();
    const QString refusal = CheckFileName(name);
    if (!refusal.isEmpty()) return UsageError(refusal);
    QByteArray data;
    int status = ExitDone;
    if (!ReadInputFile(arguments.first(), data, status)) return status;
    if (RefusedFile(SendableKind::Font, arguments.first(), data, status)) return status;
    status = HoldKeyPort();
    if (status == ExitDone) status = StoredFileDownload(options, QString::fromLatin1(Key_fonts), name, std::move(data), ram);
    ReleasePort();
    return status;
}

int DownloadImage(const Options& options, QStringList arguments)
{
    bool ram = false;
    QString scaleText = QStringLiteral("1");
    bool scaleGiven = false;
    if (!TakeStorage(arguments, ram) || !TakeOption(arguments, QStringLiteral("--scale"), scaleText, scaleGiven) ||
        !NoOptionsLeft(arguments))
        return ExitUsage;
    if (arguments.size() != 1) return UsageError(Text("Cli_ErrDownloadUsage"));
    // The factors of the window's list.
    static const QStringList Scales = {"1", "1.5", "2", "2.5", "3"};
    if (!Scales.contains(scaleText)) return UsageError(Text("Cli_ErrChoice", {QStringLiteral("--scale"), scaleText, Scales.join(u'|')}));
    const QString path = arguments.first();
    if (!QFileInfo(path).isFile()) return UsageError(SharedText(QStringLiteral("_Err_FileNotExist")) + QStringLiteral(" ") + path);
    if (!IsConvertiblePicture(path)) return UsageError(LangText(QStringLiteral("_E_IC")));
    const QString pictureRefusal = SendableFileRefusal(SendableKind::Picture, path);
    if (!pictureRefusal.isEmpty()) {
        Out().Error(pictureRefusal);
        return ExitRefused;
    }
    const QString name = PrinterImageName(QFileInfo(path).fileName());
    const QString refusal = CheckFileName(name);
    if (!refusal.isEmpty()) return UsageError(refusal);
    QString moduleError;
    const PictureModuleApi* pictures = PictureModule(moduleError);
    if (!pictures) {
        Out().Error(moduleError);
        return ExitPortError;
    }
    int status = HoldKeyPort();
    if (status == ExitDone) {
        // A scratch bitmap of its own: printers of a fleet convert at the same time.
        QTemporaryDir scratch;
        QByteArray data = PrinterImageForStorage(pictures->pictures, path, scaleText.toFloat(),
                                                 scratch.filePath(QStringLiteral("CBT.bmp")));
        status = data.isEmpty() ? ExitRefused
                                : StoredFileDownload(options, QString::fromLatin1(Key_bitmaps), name, std::move(data), ram);
    }
    ReleasePort();
    return status;
}

int DownloadLibrary(QStringList arguments)
{
    QString encoding;
    bool given = false;
    if (!TakeOption(arguments, QStringLiteral("--encoding"), encoding, given) || !NoOptionsLeft(arguments)) return ExitUsage;
    static const QStringList Encodings = {"gbk", "big5", "jis", "euc", "ascii"};
    if (!given || !Encodings.contains(encoding))
        return UsageError(Text("Cli_ErrChoice", {QStringLiteral("--encoding"), encoding, Encodings.join(u'|')}));
    if (arguments.size() != 1) return UsageError(Text("Cli_ErrDownloadUsage"));
    QByteArray data;
    int status = ExitDone;
    if (!ReadInputFile(arguments.first(), data, status)) return status;
    if (RefusedFile(SendableKind::FontLibrary, arguments.first(), data, status)) return status;
    status = OpenAndDetect();
    if (status != ExitDone) return status;
    if (KeyRequestOpenFailed(KeyDoQuoted(QString::fromLatin1(Key_userfont_download), encoding))) {
        TsplBinding().Close();
        return ExitPortError;
    }
    if (!AwaitDownloadStart()) {
        TsplBinding().Close();
        ShowError(LangText(QStringLiteral("FormDownloadFont_ErrIO")));
        return ExitPortError;
    }
    // The timer driver of the font-library window, paced as its ticks are.
    const int blocks = DownloadBlockCount(data.size());
    std::atomic<int> sent{0};
    UpdateLink link;
    TransferOutcome outcome = TransferOutcome::Completed;
    Progress progress(blocks * DownloadKilobytesPerBlock);
    RunWithProgress([&] { outcome = RunFontLibraryTransfer(data, link, [&](int written) { sent = written; }); },
                    [&] { progress.Update(sent * DownloadKilobytesPerBlock); }, [&] { link.Cancel(); });
    TsplBinding().Close();
    return TransferEnded(outcome, PartialFontLibraryNote(encoding.toUpper()), QStringLiteral("FormDownloadFont_ErrIO"));
}

// An update the printer took: done, and its firmware version before and after ("1.2.0 → 1.3.1";
// also in the JSON as versionBefore and versionAfter, null when not read).
int UpdateDone(const QString& before)
{
    const QString after = ReadPrinterVersion();
    TsplBinding().Close();
    Done();
    Out().Line(VersionChangeText(before, after));
    const auto json = [](const QString& version) { return version.isEmpty() ? QJsonValue() : QJsonValue(version); };
    Out().Object().insert(QStringLiteral("versionBefore"), json(before));
    Out().Object().insert(QStringLiteral("versionAfter"), json(after));
    return ExitDone;
}

// A failed update: the failure, and whether the printer now waits in its update mode.
int UpdateFailed(const QString& text, bool inUpdateMode, int status)
{
    // Closes the port itself, so callers return its result straight away and must have no work
    // left for the connection.
    TsplBinding().Close();
    ShowError(inUpdateMode ? WithUpdateModeNote(text) : text);
    return status;
}

int DownloadFirmware(QStringList arguments)
{
    if (!NoOptionsLeft(arguments)) return ExitUsage;
    if (arguments.size() != 1) return UsageError(Text("Cli_ErrDownloadUsage"));
    QByteArray file;
    int status = ExitDone;
    if (!ReadInputFile(arguments.first(), file, status)) return status;
    if (RefusedFile(SendableKind::Firmware, arguments.first(), file, status)) return status;
    const int32_t opened = TsplBinding().Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) {
        ShowOpenError(opened);
        return ExitPortError;
    }
    const QString before = ReadPrinterVersion();
    UpdateLink link;
    FirmwareUpdate update(std::move(file), CurPortString, link);
    FirmwareStep step;
    std::atomic<int> packets{0};
    Progress progress(update.Plan().FileKilobytes());
    RunWithProgress([&] { step = RunFirmwareUpdate(update, link, [&](int written) { packets = written; }); },
                    [&] { progress.Update(update.Plan().KilobytesAfter(packets)); }, [&] { link.Cancel(); });
    // Done only once the printer's answers accepted every packet.
    if (step.failure == FirmwareFailure::None && step.finished) return UpdateDone(before);
    if (step.failure == FirmwareFailure::Cancelled) {
        TsplBinding().Close();
        if (update.InUpdateMode()) Out().Error(UpdateModeNote());
        return CancelledStatus();
    }
    // A port that would not open again is told as such, once, with the update mode the printer
    // may now wait in; a number the printer should not have said, named.
    const bool refused = (step.failure == FirmwareFailure::Acknowledgement && step.received == FirmwareAckSize) ||
                         step.failure == FirmwareFailure::PackLengthRange || step.failure == FirmwareFailure::AckOffset;
    return UpdateFailed(FirmwareFailureText(step, CurPortString), update.InUpdateMode(), refused ? ExitRefused : ExitPortError);
}

int DownloadPackage(QStringList arguments)
{
    if (!NoOptionsLeft(arguments)) return ExitUsage;
    if (arguments.size() != 1) return UsageError(Text("Cli_ErrDownloadUsage"));
    QByteArray package;
    int status = ExitDone;
    if (!ReadInputFile(arguments.first(), package, status)) return status;
    // A damaged package is refused before the printer hears of it.
    const PackageLayout layout = WalkPackage(package);
    if (!layout.Sendable()) {
        Out().Error(PackageDamageText(layout));
        return ExitRefused;
    }
    status = OpenAndDetect();
    TsplBinding().Close();
    if (status != ExitDone) return status;
    QString before;
    if (AcquirePort()) {
        before = ReadPrinterVersion();
        ReleasePort();
    }
    LastResult = 0;
    if (KeyDo(QString::fromLatin1(Key_dfu)) != 0) {
        ShowError(LangText(QStringLiteral("FormGDL_ErrIO")));
        return ExitPortError;
    }
    if (LastResult != 0) return ExitPortError;
    const int32_t opened = TsplBinding().Open(CurPortString);
    if (opened != 0 && opened != kPortAlreadyOpen) return UpdateFailed(OpenErrorText(opened, CurPortString), true, ExitPortError);
    UpdateLink link;
    PackageUpdate update(package, link);
    PackageStep step;
    std::atomic<qint64> done{0};
    Progress progress(layout.stepCount);
    // Paced as the window's ticks: a data chunk gets no answer to wait for.
    RunWithProgress([&] { step = RunPackageUpdate(update, link, [&](qint64 steps) { done = steps; }); },
                    [&] { progress.Update(done); }, [&] { link.Cancel(); });
    switch (step.outcome) {
        case PackageOutcome::Success:
            return UpdateDone(before);
        case PackageOutcome::Cancelled:
            TsplBinding().Close();
            Out().Error(UpdateModeNote());
            return CancelledStatus();
        case PackageOutcome::WriteError:
            return UpdateFailed(LangText(QStringLiteral("FormGDL_ErrIO")), true, ExitPortError);
        case PackageOutcome::NoStatus:
            return UpdateFailed(LangText(QStringLiteral("_Err_ReadData")), true, ExitPortError);
        case PackageOutcome::Refused:
        case PackageOutcome::Continue:
            break;
    }
    return UpdateFailed(PackageStatusText(step.status), true, ExitRefused);
}

}  // namespace

int Download(const Options& options)
{
    QStringList arguments = options.arguments;
    // The kind is taken off the list, so each handler sees only its own options and file. An empty
    // command line matches no kind and ends in the usage error.
    const QString what = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (what == u"font") return DownloadFont(options, arguments);
    if (what == u"image") return DownloadImage(options, arguments);
    if (what == u"library") return DownloadLibrary(arguments);
    if (what == u"firmware") return DownloadFirmware(arguments);
    if (what == u"package") return DownloadPackage(arguments);
    return UsageError(Text("Cli_ErrDownloadUsage"));
}

int Files(const Options& options)
{
    QStringList arguments = options.arguments;
    const bool all = TakeFlag(arguments, QStringLiteral("--all"));
    // A font prints a test text in it, on a label of the font window's size by default.
    QString testText, width = QStringLiteral("30"), height = QStringLiteral("30");
    bool textGiven = false, widthGiven = false, heightGiven = false;
    if (!TakeOption(arguments, QStringLiteral("--text"), testText, textGiven) ||
        !TakeOption(arguments, QStringLiteral("--width"), width, widthGiven) ||
        !TakeOption(arguments, QStringLiteral("--height"), height, heightGiven) || !NoOptionsLeft(arguments))
        return ExitUsage;
    // The parsed number is not used further: the calls are there for their range check, and width
    // and height go to FontTestJob as the text that was typed.
    int size = 0;
    if (!ParseNumber(width, QStringLiteral("--width"), MinimumLabelSize, MaximumLabelHeight, size) ||
        !ParseNumber(height, QStringLiteral("--height"), MinimumLabelSize, MaximumLabelHeight, size))
        return ExitUsage;
    const QString kind = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const QString verb = arguments.isEmpty() ? QStringLiteral("list") : arguments.takeFirst();
    const bool images = kind == u"images";
    // Delete with --all takes no name, while print and plain delete take exactly one. So "fonts
    // delete --all A.TTF" is a usage error, as is "fonts list A.TTF".
    const bool needsName = verb == u"print" || (verb == u"delete" && !all);
    if ((!images && kind != u"fonts") || (verb != u"list" && verb != u"print" && verb != u"delete") ||
        arguments.size() != (needsName ? 1 : 0) || (all && verb != u"delete"))
        return UsageError(Text("Cli_ErrFilesUsage"));
    if ((textGiven || widthGiven || heightGiven) && (images || verb != u"print")) return UsageError(Text("Cli_ErrFilesUsage"));
    const QString classKey = QString::fromLatin1(images ? Key_bitmaps : Key_fonts);

    int status = HoldKeyPort();
    if (status != ExitDone) return status;
    bool answered = false;
    // The flag tells a printer without stored files from one that could not be read: for a
    // listing, the first gives an empty list and a normal end, the second a port error.
    const QList<StoredFileRow> files = StoredFiles(classKey, answered);
    if (!answered) {
        ReleasePort();
        ShowReadError();
        return ExitPortError;
    }
    QList<StoredFileRow> chosen;
    if (verb == u"list" || all) {
        chosen = files;
    } else {
        // A name as listed, or with its storage prefix ("E_LOGO.GRF").
        const QString name = arguments.first();
        for (const StoredFileRow& file : files)
            if (file.name == name || StoragePrefix(file.ram) + file.name == name) chosen.append(file);
        if (chosen.isEmpty()) {
            ReleasePort();
            Out().Error(Text("Cli_ErrNotStored", {name}));
            return ExitRefused;
        }
        // The same name may be stored in both RAM and flash. The first matching row is taken, and
        // a prefixed name picks one of the two on purpose.
        chosen = chosen.mid(0, 1);
    }
    QJsonArray list;
    // A file that fails does not stop the loop, and no later success resets status: with --all,
    // one refused deletion makes the whole run end as refused.
    for (const StoredFileRow& file : chosen) {
        const QString prefixed = StoragePrefix(file.ram) + file.name;
        const QString storage = file.ram ? QStringLiteral("ram") : QStringLiteral("flash");
        // Listing only shows names, so the check applies to print and delete, where the name
        // becomes part of a request.
        if (verb != u"list" && !StoredNameSendable(prefixed)) {
            // A name that would change the request: nothing is sent for it.
            status = ExitRefused;
            continue;
        }
        if (verb == u"list") {
            Out().Line(storage + u'\t' + file.name);
        } else if (verb == u"print" && !images) {
            // Without --text the sample is the font's own file name. The job is built in any case,
            // but it is written only when the sample has no fault.
            const QString sample = textGiven ? testText : file.name;
            const QString fault = UnprintableTextError(CurProtocol, sample, AnsiCodePage());
            const QByteArray job = FontTestJob(CurProtocol, sample, file.name, StoragePrefix(file.ram), width, height);
            if (!fault.isEmpty()) {
                // Nothing of a text the printer would not print as typed goes out.
                Out().Error(fault);
                status = ExitUsage;
            } else if (job.isEmpty()) {
                ShowError(SharedText(QStringLiteral("_Err_ProtocolFunction")));
                status = ExitRefused;
            } else if (TsplBinding().Write(job.constData(), static_cast<int32_t>(job.size())) != 0) {
                ShowWriteError();
                status = ExitPortError;
            }
        } else if (verb == u"print") {
            if (KeyDoArgs(QString::fromLatin1(Key_print), classKey, prefixed) != 0) {
                ShowWriteError();
                status = ExitPortError;
            }
        } else if (!DeleteStoredFile(classKey, prefixed)) {
            Out().Error(Text("Cli_ErrDeleteRefused", {file.name}));
            status = ExitRefused;
            // Skips the append below, so "deleted" names only files whose deletion was accepted.
            continue;
        } else {
            Out().Line(Text("Cli_Deleted", {file.name}));
        }
        list.append(QJsonObject{{QStringLiteral("storage"), storage}, {QStringLiteral("name"), file.name}});
    }
    ReleasePort();
    Out().Object().insert(verb == u"list" ? QStringLiteral("files") : verb == u"print" ? QStringLiteral("printed")
                                                                                       : QStringLiteral("deleted"),
                          list);
    if (verb == u"print" && status == ExitDone) Out().Line(Text("Cli_Sent"));
    return status;
}

}  // namespace cli
