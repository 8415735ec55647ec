// Pictures for the printer's storage: a BMP, JPEG, PNG or GIF (first frame) scaled by the
// user's factor into a one-bit Windows bitmap, and from that bitmap the printer's image file.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Extensions taken, compared without regard to letter case (a camera's "PHOTO.JPG" is an
// ordinary picture).
bool IsConvertiblePicture(const QString& path);
// factor × each side, rounded to the nearest integer with halves to the even neighbour.
QSize ScaledPictureSize(QSize source, float factor);
// The picture stretched (nearest pixel) to size and reduced to one bit: only pure white stays
// white (palette entry 1), every other colour becomes black (entry 0). Alpha is not looked at:
// a transparent pixel counts by the colour the decoder gave it.
QImage OneBitPicture(const QImage& source, QSize size);
// Converts source into a one-bit BMP at target. Shows nothing: answers the key of the error text,
// "_Err_FileNotExist" for a missing file and "_E_IC" for anything else that fails (unknown
// extension, unreadable picture, target not writable); empty when the file was written.
QString PictureToBitmap(const QString& source, const QString& target, float factor);
// PictureToBitmap showing the error. Shows "_Err_FileNotExist" for a missing file
// and "_E_IC" for anything else that fails (unknown extension, unreadable picture, target not
// writable); answers whether the file was written.
bool ConvertPictureToBitmap(const QString& source, const QString& target, float factor);

// The printer's image file from a one-bit bitmap: bytes per row R and bands of 8 rows B
// (16 bits each, little-endian), then R × 8 × B bytes of rows top to bottom, 1 = black, the
// leftmost dot in the top bit; bits right of the picture and the rows below it are 0.
QByteArray BuildPrinterImage(const QImage& oneBit);
// BuildPrinterImage of the bitmap file; empty when it cannot be read.
QByteArray PrinterImageFromBitmap(const QString& bitmapPath);
// The name a picture is stored under: its last three characters replaced by "GRF".
QString PrinterImageName(const QString& fileName);
