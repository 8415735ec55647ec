// A program folder in a temporary directory with configuration files written by the test.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "IniFile.h"
#include "TestState.h"
#include "UiServices.h"
#include "mdlGlobal.h"

class ConfigFixture : public ::testing::Test {
protected:
    // The assertions stop the setup when the folder cannot be used. The reset comes before the
    // program folder and the recorder are set, so that it cannot undo them.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("files")));
        // A value inherited from the environment would change how files without a byte order mark
        // are decoded.
        qunsetenv("TAGSMITH_ANSI_CODEPAGE");
        ResetTestState();
        SetProgramFolder(home.path());
        SetUiServices(&ui);
    }
    void TearDown() override { ResetTestState(); }
    void WriteFile(const QString& name, const QByteArray& content)
    {
        // Truncating replaces earlier content, so a test may write the same name twice.
        QFile file(FilesFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QTemporaryDir home;
    RecordingUiServices ui;
};
