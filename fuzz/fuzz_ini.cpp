// Arbitrary bytes as an INI file: through the file reader (cache, size and time checks) and
// the in-memory parser, with section and key names taken from the input as well.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "IniFile.h"
#include "IniTexts.h"
#include "CodePageText.h"
#include "mdlGlobal.h"
#include "TestState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir home;
    static bool prepared = [] {
        QDir(home.path()).mkpath(QStringLiteral("files"));
        ResetTestState();
        SetProgramFolder(home.path());
        return true;
    }();
    (void)prepared;

    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Names from the first line of the input, so that lookups hit sections and keys it defines.
    const qsizetype newline = content.indexOf('\n');
    const QString names = QString::fromUtf8(content.left(newline < 0 ? 0 : std::min<qsizetype>(newline, 64)));
    const qsizetype split = names.indexOf(u'|');
    const QString section = split < 0 ? names : names.left(split);
    const QString key = split < 0 ? QStringLiteral("k") : names.mid(split + 1);

    for (int codePage : {1252, 936, 950, 932, 65001}) {
        const QString value = IniFile::ReadFromBytes(content, section, key, codePage);
        if (value.size() > IniFile::MaxValueLength) __builtin_trap();
    }

    QFile file(FilesFolder() + QStringLiteral("fuzz.ini"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(content);
        file.close();
        const QString value = ReadIniValue(QStringLiteral("fuzz.ini"), section, key);
        if (value.size() > IniFile::MaxValueLength) __builtin_trap();
        // The value read from the file is the one the parser finds in the same bytes.
        if (value != IniFile::ReadFromBytes(content, section, key, AnsiCodePage())) __builtin_trap();
    }
    return 0;
}
