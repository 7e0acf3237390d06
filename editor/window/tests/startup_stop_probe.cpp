// tamaedit's own run (RunEditorProgram) whose boxes get a stop signal while they show: each
// box prints its text, sends the signal named by the first argument to this process, lets the
// event loop run until the window has been asked to close, and is then answered OK. The other
// arguments are tamaedit's. A test runs it as a program to see that the process ends.

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/window/editor_program.h"
#include "window/dialogs.h"

namespace {

using tama::window::ChoiceAnswer;
using tama::window::ChoiceRequest;
using tama::window::FileDialogRequest;
using tama::window::Message;
using tama::window::MessageAnswer;

// Notes a close asked of the window it watches.
class CloseSeen final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) seen = true;
        return false;
    }
    bool seen = false;
};

class StopDuringBox final : public tama::window::Dialogs {
  public:
    explicit StopDuringBox(int signal) : signal_(signal) {}

    MessageAnswer ShowMessage(QWidget* parent, const Message& message) override {
        std::printf("box: %s\n", message.text.toUtf8().constData());
        std::fflush(stdout);
        CloseSeen close;
        QWidget* window = parent != nullptr ? parent->window() : nullptr;
        if (window != nullptr) window->installEventFilter(&close);
        ::kill(::getpid(), signal_);
        // As a box's own event loop would, until the stop has reached the window.
        while (window != nullptr && !close.seen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (window != nullptr) window->removeEventFilter(&close);
        return MessageAnswer::Ok;
    }
    std::optional<QString> ShowFileDialog(QWidget*, const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<ChoiceAnswer> ShowChoices(QWidget*, const ChoiceRequest&) override {
        return std::nullopt;
    }

  private:
    int signal_;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SIGNAL [TAMAEDIT-ARGUMENT...]\n", argv[0]);
        return 2;
    }
    const int signal = std::atoi(argv[1]);
    // As a program started from a terminal gets it, even where this test runs in the background
    // (which ignores SIGINT) or under nohup.
    ::signal(signal, SIG_DFL);
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    int count = argc - 1;
    return tama::editor::RunEditorProgram(
        count, arguments.data(), [signal] { return std::make_unique<StopDuringBox>(signal); });
}
