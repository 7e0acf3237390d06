// Times conversions through the window, as a user starts them: form1_bench FILE... converts
// the files (in the working directory) with the window shown, three times, and prints the
// time of each run in milliseconds.

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <optional>

#include "converter/form1.h"
#include "window/dialogs.h"

namespace {

class CountingDialogs final : public tama::window::Dialogs {
  public:
    tama::window::MessageAnswer ShowMessage(QWidget*, const tama::window::Message&) override {
        ++messages;
        return tama::window::MessageAnswer::Ok;
    }
    std::optional<QString> ShowFileDialog(QWidget*,
                                          const tama::window::FileDialogRequest&) override {
        return std::nullopt;
    }
    int messages = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: form1_bench FILE...\n");
        return 2;
    }
    CountingDialogs dialogs;
    tama::Form1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    auto* file1 = form.findChild<QListWidget*>(QStringLiteral("File1"));
    auto* list1 = form.findChild<QListWidget*>(QStringLiteral("List1"));
    for (int i = 1; i < argc; ++i) {
        const auto found = file1->findItems(QString::fromLocal8Bit(argv[i]), Qt::MatchExactly);
        if (found.isEmpty()) {
            std::fprintf(stderr, "form1_bench: %s is not listed\n", argv[i]);
            return 2;
        }
        list1->addItem(found.front()->text());
    }
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Command1"));
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        start->click();
        std::printf("window run %d: %lld ms\n", run + 1, static_cast<long long>(timer.elapsed()));
    }
    std::printf("messages shown: %d\n", dialogs.messages);
    return 0;
}
