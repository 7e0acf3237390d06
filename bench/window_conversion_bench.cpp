// The converter window against the engine alone on the largest dictionary, and on its lines
// spread over 3,000 files, in one process so that only the window's share differs: the
// window's yields and label updates must not dominate. Runs without a display (offscreen)
// unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "converter/engine/conversion_engine.h"
#include "converter/window/form1.h"
#include "large_input.h"
#include "testing/quiet_report.h"
#include "testing/scripted_dialogs.h"
#include "window/dialogs.h"

namespace {

// Answers every box with OK and cancels every file dialog.
using NoDialogs = tama::testing::ScriptedDialogs;

// The window works on the working directory, so both runs start from the input's folder.
void EnterInputFolder() { std::filesystem::current_path(tama::bench::TheLargeInput().folder); }

void BM_EngineAlone(benchmark::State& state) {
    EnterInputFolder();
    tama::testing::QuietReport report;
    for (auto _ : state) {
        const auto outcome = tama::ConvertDictionaries({tama::bench::TheLargeInput().name}, report);
        if (outcome.result != tama::ConversionOutcome::Result::Written)
            state.SkipWithError("not written");
    }
}
BENCHMARK(BM_EngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThroughTheWindow(benchmark::State& state) {
    EnterInputFolder();
    NoDialogs dialogs;
    tama::Form1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window did not show");
        return;
    }
    auto* file1 = form.findChild<QListWidget*>(QStringLiteral("File1"));
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Command1"));
    QTest::mouseClick(file1->viewport(), Qt::LeftButton, {},
                      file1->visualItemRect(file1->item(0)).center());
    for (auto _ : state) {
        start->click();
        if (!std::filesystem::exists("TAMA.DIC")) state.SkipWithError("not written");
    }
}
BENCHMARK(BM_ThroughTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lines of the largest dictionary over 3,000 files of 300 lines each, in a folder of their
// own: growing the table file by file must stay linear, in the window as in the engine.
struct ManyFiles {
    ManyFiles() : folder(tama::bench::TheLargeInput().folder / "many") {
        std::filesystem::create_directories(folder);
        const std::vector<std::uint8_t>& text = tama::bench::TheLargeInput().dictionary.text;
        std::size_t at = 0;
        for (int f = 0; f < kFiles; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, "%04d.u", f);
            names.emplace_back(name);
            std::ofstream out(folder / name, std::ios::binary);
            for (int line = 0; line < kLinesPerFile; ++line) {
                std::size_t end = at;
                while (text[end] != '\n') ++end;
                out.write(reinterpret_cast<const char*>(text.data() + at),
                          static_cast<std::streamsize>(end + 1 - at));
                at = end + 1 == text.size() ? 0 : end + 1;
            }
        }
    }
    static constexpr int kFiles = 3000;
    static constexpr int kLinesPerFile = 300;
    std::filesystem::path folder;
    std::vector<std::string> names;
};

const ManyFiles& TheManyFiles() {
    static const ManyFiles files;
    return files;
}

void BM_ManyFilesEngineAlone(benchmark::State& state) {
    std::filesystem::current_path(TheManyFiles().folder);
    tama::testing::QuietReport report;
    for (auto _ : state) {
        const auto outcome = tama::ConvertDictionaries(TheManyFiles().names, report);
        if (outcome.result != tama::ConversionOutcome::Result::Written)
            state.SkipWithError("not written");
    }
}
BENCHMARK(BM_ManyFilesEngineAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ManyFilesThroughTheWindow(benchmark::State& state) {
    std::filesystem::current_path(TheManyFiles().folder);
    NoDialogs dialogs;
    tama::Form1 form(dialogs);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window did not show");
        return;
    }
    form.findChild<QPushButton*>(QStringLiteral("Command2"))->click();  // 全て追加
    auto* start = form.findChild<QPushButton*>(QStringLiteral("Command1"));
    for (auto _ : state) {
        start->click();
        if (!std::filesystem::exists("TAMA.DIC")) state.SkipWithError("not written");
    }
}
BENCHMARK(BM_ManyFilesThroughTheWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
