// The steps of a download into the printer's storage that the download windows and the command
// line share: the picture made into the printer's image file, the start request answered with
// "OK", and the stored-file list. No widgets.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "DownloadEngine.h"

// Widest picture the printer takes, in dots: 1248 for a 300 dpi printer, 864 otherwise.
int WidthLimitForDpi(const QString& dpiAnswer);

// The two picture steps that need QtGui (ImageConversion.h): the windows link them
// (LinkedPictureSteps), tagsmith-cli takes them from its picture module, so that its other
// commands start without QtGui.
struct PictureSteps {
    // PictureToBitmap: the key of the error text, empty on success.
    QString (*toBitmap)(const QString& source, const QString& target, float factor) = nullptr;
    // PrinterImageFromBitmap: empty when the bitmap cannot be read.
    QByteArray (*printerImage)(const QString& bitmapPath) = nullptr;
};
const PictureSteps& LinkedPictureSteps();

// The printer's image file of a picture, scaled by factor through the scratch bitmap and checked
// against the width the printer takes (key "dpi" asked on the port the caller holds). Errors are
// shown; empty on failure. The short form uses LinkedPictureSteps.
QByteArray PrinterImageForStorage(const PictureSteps& steps, const QString& picturePath, float factor,
                                  const QString& scratchPath);
QByteArray PrinterImageForStorage(const QString& picturePath, float factor, const QString& scratchPath);

// do "download" classKey "prefixedName" on the held port, then the printer's "OK". Shows
// "FormGDL_ErrIO" when it does not come.
bool BeginStoredDownload(const QString& classKey, const QString& prefixedName);

// The files stored in the printer under classKey (Key_fonts or Key_bitmaps), asked on the held
// port. answered is false when the read of the list failed.
QList<StoredFileRow> StoredFiles(const QString& classKey, bool& answered);

// The test job of a stored font: a TSPL label (width x height mm) or a ZPL format with the text
// in that font, in the ANSI code page; empty for the other printer languages.
QByteArray FontTestJob(int protocol, const QString& text, const QString& fontName, const QString& prefix,
                       const QString& width, const QString& height);

// What a cancelled or failed download may leave in the printer. A stored file (font, picture):
// its name, and that the list of stored files deletes it with the button deleteText. A font
// library has no delete request: a new download of the same encoding replaces it.
QString PartialStoredFileNote(const QString& name, const QString& deleteText);
QString PartialFontLibraryNote(const QString& encoding);
// An error text followed by the note, as one message.
QString WithPartialNote(const QString& text, const QString& note);
