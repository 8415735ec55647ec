// The user interface of the tests: records every request and answers from a script, so a test
// sees each message the units showed and decides what the user answers.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "UiServices.h"

class RecordingUiServices : public UiServices {
public:
    struct Message {
        QString text;
        QString caption;
        MessageIcon icon;
        MessageButtons buttons;
    };
    std::vector<Message> messages;
    // Consumed in order; when empty, questions get No/Cancel as nobody is there to agree,
    // unless agreeToQuestions says Ok/Yes.
    std::vector<MessageAnswer> answers;
    bool agreeToQuestions = false;
    std::vector<QString> fileDialogAnswers;
    std::vector<std::pair<QString, QStringList>> startedPrograms;
    bool startProgramResult = true;

    MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                              MessageButtons buttons) override
    {
        messages.push_back({text, caption, icon, buttons});
        if (!answers.empty()) {
            MessageAnswer answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        if (agreeToQuestions) return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
        return UnattendedAnswer(buttons);
    }

    QString OpenFileDialog(const QString&, const QString&) override
    {
        if (fileDialogAnswers.empty()) return {};
        QString answer = fileDialogAnswers.front();
        fileDialogAnswers.erase(fileDialogAnswers.begin());
        return answer;
    }

    // Answers from fileDialogAnswers too; records the name it proposed.
    std::vector<QString> suggestedSaveNames;
    QString SaveFileDialog(const QString& title, const QString& filter, const QString& suggestedName) override
    {
        suggestedSaveNames.push_back(suggestedName);
        return OpenFileDialog(title, filter);
    }

    bool StartProgram(const QString& path, const QStringList& arguments) override
    {
        startedPrograms.emplace_back(path, arguments);
        return startProgramResult;
    }
};
