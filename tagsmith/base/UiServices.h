// What the units below the windows need from the user interface: message boxes, an open-file
// dialog and starting a program. The windows install a Qt implementation, tests a recorder,
// a command-line front end the stderr one.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

enum class MessageIcon { Error,
                         Warning,
                         Information,
                         Question };
enum class MessageButtons { Ok,
                            OkCancel,
                            YesNo };
enum class MessageAnswer { Ok,
                           Cancel,
                           Yes,
                           No };

class UiServices {
public:
    virtual ~UiServices() = default;
    virtual MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                                      MessageButtons buttons) = 0;
    // Empty text when the user cancels.
    virtual QString OpenFileDialog(const QString& title, const QString& filter) = 0;
    // The file to save to, suggestedName proposed; empty text when the user cancels (and where
    // nobody can be asked).
    virtual QString SaveFileDialog(const QString& title, const QString& filter, const QString& suggestedName)
    {
        (void)title, (void)filter, (void)suggestedName;
        return {};
    }
    // Starts a program detached, without a shell. False when it could not be started.
    virtual bool StartProgram(const QString& path, const QStringList& arguments) = 0;
};

// The services in use; the stderr implementation until another is installed.
UiServices& Ui();
// Installs services (not owned); null restores the stderr implementation.
void SetUiServices(UiServices* services);

// Shorthands for the two kinds of box the program shows.
void ShowError(const QString& text);        // caption "_MSG_Title_Error", error icon
void ShowInformation(const QString& text);  // caption "_MSG_Title_Message"

// Where nobody can be asked: questions ask whether to do something that cannot be undone
// (delete a printer, reset one to its factory settings), so they are answered No (Cancel).
MessageAnswer UnattendedAnswer(MessageButtons buttons);

// Prints messages to stderr; every question is answered No (UnattendedAnswer).
class StderrUiServices : public UiServices {
public:
    MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                              MessageButtons buttons) override;
    QString OpenFileDialog(const QString& title, const QString& filter) override;
    bool StartProgram(const QString& path, const QStringList& arguments) override;
};
