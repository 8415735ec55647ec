// The file a download sends is checked before the port opens: an empty file, one smaller than
// anything of its kind can be, or a file named as a TrueType or OpenType font whose content is no
// such font never reaches the printer. Shared by the windows and the command line.
#pragma once

#include <QByteArray>
#include <QString>

enum class SendableKind { Firmware,
                          Font,
                          FontLibrary,
                          Picture };

// The smallest TrueType or OpenType font: its 12-byte offset table and one 16-byte table record.
inline constexpr qint64 MinimumSfntFontSize = 12 + 16;

// Whether the file name says TrueType or OpenType (.ttf, .otf, .ttc or .otc, in any case).
bool NamedAsSfntFont(const QString& path);
// Whether bytes begin as a TrueType or OpenType font or collection does (00 01 00 00, "OTTO",
// "true" or "ttcf") and are long enough for the table directory they announce.
bool IsSfntFont(const QByteArray& bytes);

// Why the bytes of the file at path may not go out as a kind, naming the file; empty when they
// may. Empty files of every kind; firmware below MinimumFirmwareSize; a font named as TrueType or
// OpenType that is not one. The formats the tool does not know (printer fonts, font libraries,
// pictures before their conversion) are refused only when empty.
QString SendableFileRefusal(SendableKind kind, const QString& path, const QByteArray& bytes);
// The same for a file not read yet; a file that cannot be read is left to the caller's own read.
QString SendableFileRefusal(SendableKind kind, const QString& path);
