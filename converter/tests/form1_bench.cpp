// Times conversions through the window against the engine alone, in the same process so that
// only the window's share differs: form1_bench [-n RUNS] [-i YIELD_MS] FILE... (files in the
// working directory; YIELD_MS overrides the window's yield interval). Each round converts the files
// once with a report that does nothing, as a quiet command-line run does, and once by clicking the
// window's start button; both write TAMA.DIC.

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "converter/conversion_engine.h"
#include "converter/form1.h"
#include "window/dialogs.h"

namespace {

// Answers at once instead of waiting for a user, so a message box raised by a conversion can't
// hold up the timed click.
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

// Ignores what the engine reports and never asks it to stop, so the engine's time holds no display
// work.
class QuietReport final : public tama::ConversionReport {
  public:
    void FileStarted(const std::string&) override {}
    void FileUnreadable(const std::string&, const std::string&) override {}
    void LineTaken(std::u16string_view, std::u16string_view) override {}
    void ReadingCount(std::int32_t) override {}
    void WordCount(std::int32_t) override {}
    void ProblemFound(const tama::LineProblem&) override {}
    void RecordBuilt(std::int32_t, std::int32_t) override {}
    void TableRefused(const tama::BuildError&) override {}
    void WritingStarted() override {}
    void WriteFailed(const std::string&, const std::string&) override {}
    void Yield() override {}
    bool StopRequested() override { return false; }
};

// Takes its own copy to sort, so the caller's round order stays. The list must not be empty. An
// even count gives the upper of the two middle values: 4 values give index 2, the third smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rounds = 5;
    tama::window::YieldPacing pacing;
    int first = 1;
    // Options come in pairs before the files, and a pair is read only if its value exists. With
    // "-n 3 a.u", first goes from 1 to 3 and stops there, at the file.
    for (; first + 1 < argc; first += 2) {
        if (std::strcmp(argv[first], "-n") == 0) {
            // Zero, negative or non-numeric counts become 1, so both medians have at least one
            // value.
            rounds = std::max(1, std::atoi(argv[first + 1]));
        } else if (std::strcmp(argv[first], "-i") == 0) {
            pacing.interval = std::chrono::milliseconds(std::atoi(argv[first + 1]));
        } else {
            break;
        }
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: form1_bench [-n RUNS] [-i YIELD_MS] FILE...\n");
        return 2;
    }
    // Declared before the form, which takes it by reference, so that it is destroyed after it.
    CountingDialogs dialogs;
    tama::Form1 form(dialogs, pacing);
    form.show();
    // Waits until the window is on screen, which keeps its first appearance out of round 1.
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    auto* file1 = form.findChild<QListWidget*>(QStringLiteral("File1"));
    auto* list1 = form.findChild<QListWidget*>(QStringLiteral("List1"));
    std::vector<std::string> names;
    for (int i = first; i < argc; ++i) {
        // File1 is filled when the form is constructed, from the working directory, so a name with
        // a directory part finds no match.
        const auto found = file1->findItems(QString::fromLocal8Bit(argv[i]), Qt::MatchExactly);
        if (found.isEmpty()) {
            std::fprintf(stderr, "form1_bench: %s is not listed\n", argv[i]);
            return 2;
        }
        list1->addItem(found.front()->text());
        names.emplace_back(argv[i]);
    }
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Command1"));

    std::vector<double> engine;
    std::vector<double> window;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        QuietReport quiet;
        timer.start();
        tama::ConvertDictionaries(names, quiet);
        engine.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        // The click runs the connected slot before returning, so the elapsed time covers the whole
        // conversion, including the events it processes.
        start->click();
        window.push_back(timer.nsecsElapsed() / 1e6);
        std::printf("round %d: engine alone %.1f ms, through the window %.1f ms\n", round + 1,
                    engine.back(), window.back());
    }
    // The ratio divides two separate medians, not paired rounds; 1.020 means the window adds 2
    // percent.
    std::printf("median: engine alone %.1f ms, through the window %.1f ms, ratio %.3f\n",
                Median(engine), Median(window), Median(window) / Median(engine));
    std::printf("messages shown: %d\n", dialogs.messages);
    return 0;
}
