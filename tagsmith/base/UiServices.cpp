/*
 * Passes message boxes, dialogs and program starts to the services installed at the moment, which
 * are the stderr ones until others are set. ShowError and ShowInformation add a caption from the
 * language file and take the same path. The stderr services print the message and answer at once,
 * without waiting for anybody.
 */
#include "UiServices.h"

#include <QProcess>
#include <cstdio>

#include "IniTexts.h"

namespace {
StderrUiServices stderrServices;
// Never null, so Ui() needs no check. An installed object must stay alive until it is replaced,
// because only its address is kept.
UiServices* currentServices = &stderrServices;
}  // namespace

UiServices& Ui() { return *currentServices; }

void SetUiServices(UiServices* services) { currentServices = services ? services : &stderrServices; }

void ShowError(const QString& text)
{
    Ui().ShowMessage(text, LangText(QStringLiteral("_MSG_Title_Error")), MessageIcon::Error, MessageButtons::Ok);
}

void ShowInformation(const QString& text)
{
    Ui().ShowMessage(text, LangText(QStringLiteral("_MSG_Title_Message")), MessageIcon::Information,
                     MessageButtons::Ok);
}

MessageAnswer StderrUiServices::ShowMessage(const QString& text, const QString& caption, MessageIcon,
                                            MessageButtons buttons)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    return UnattendedAnswer(buttons);
}

MessageAnswer UnattendedAnswer(MessageButtons buttons)
{
    switch (buttons) {
        case MessageButtons::Ok:
            return MessageAnswer::Ok;
        case MessageButtons::OkCancel:
            return MessageAnswer::Cancel;
        case MessageButtons::YesNo:
            return MessageAnswer::No;
    }
    return MessageAnswer::Cancel;
}

QString StderrUiServices::OpenFileDialog(const QString&, const QString&) { return {}; }

bool StderrUiServices::StartProgram(const QString& path, const QStringList& arguments)
{
    return QProcess::startDetached(path, arguments);
}
