// A program folder of its own for a test: files/ with the shipped language file, so windows and
// messages show their real English texts. A temporary folder, removed with the object.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Configuration.h"
#include "IniFile.h"

class ScratchProgramFolder : public QTemporaryDir {
public:
    // Makes files/ with the language file and makes this the program folder, in English. Call
    // after ResetTestState, which clears the program folder.
    void Install()
    {
        ASSERT_TRUE(isValid());
        ASSERT_TRUE(QDir(path()).mkpath(QStringLiteral("files")));
        const QString language = QStringLiteral("files/TagsmithForLabelLanguage.ini");
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR) + language, FilePath(language)));
        SetProgramFolder(path() + QLatin1Char('/'));
        SetLanguageSection(QStringLiteral("1033"));
    }

    // A file below the folder, by its relative name ("files/PrinterTypeList_Label.ini").
    QString FilePath(const QString& relative) const { return path() + QLatin1Char('/') + relative; }

    // Writes a file below the folder, replacing what it held; the INI cache forgets the old one.
    void WriteFile(const QString& relative, const QByteArray& content) const
    {
        QFile file(FilePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
        ASSERT_EQ(file.write(content), content.size());
        file.close();
        IniFile::ClearCache();
    }
};
