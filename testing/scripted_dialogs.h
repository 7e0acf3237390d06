#pragma once

// Answers every message box and file dialog from a script and keeps what it was asked, so a
// widget test sees what the user would have been shown.

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "window/dialogs.h"

namespace tama::testing {

class ScriptedDialogs final : public window::Dialogs {
  public:
    window::MessageAnswer ShowMessage(QWidget*, const window::Message& message) override {
        messages.push_back(message);
        if (onMessage) onMessage(message);
        if (!answers.empty()) {
            const window::MessageAnswer next = answers.front();
            answers.pop_front();
            return next;
        }
        return answer;
    }

    std::optional<QString> ShowFileDialog(QWidget*,
                                          const window::FileDialogRequest& request) override {
        requests.push_back(request);
        if (onFileDialog) onFileDialog(request);
        if (!files.empty()) {
            const QString next = files.front();
            files.pop_front();
            if (next.isEmpty()) return std::nullopt;
            return next;
        }
        return chosen;
    }

    std::optional<window::ChoiceAnswer> ShowChoices(QWidget*,
                                                    const window::ChoiceRequest& request) override {
        choiceRequests.push_back(request);
        if (!choices.empty()) {
            std::optional<window::ChoiceAnswer> next = choices.front();
            choices.pop_front();
            return next;
        }
        return window::OfferedChoices(request);
    }

    // Answers taken in turn; once they are used up, answer (or chosen) is given. An empty
    // name in files stands for a cancelled dialog.
    std::deque<window::MessageAnswer> answers;
    window::MessageAnswer answer = window::MessageAnswer::Ok;
    std::deque<QString> files;
    std::optional<QString> chosen;
    // Choices taken in turn (nothing for a cancelled box); then the choices as offered.
    std::deque<std::optional<window::ChoiceAnswer>> choices;

    std::function<void(const window::Message&)> onMessage;
    std::function<void(const window::FileDialogRequest&)> onFileDialog;

    std::vector<window::Message> messages;
    std::vector<window::FileDialogRequest> requests;
    std::vector<window::ChoiceRequest> choiceRequests;
};

}  // namespace tama::testing
