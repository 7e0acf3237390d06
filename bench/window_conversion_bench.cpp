// The converter window against the engine alone on the largest dictionary, in one process so
// that only the window's share differs: the window's yields and label updates must not
// dominate. Runs without a display (offscreen) unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "converter/engine/conversion_engine.h"
#include "converter/window/form1.h"
#include "large_input.h"
#include "quiet_report.h"
#include "testing/scripted_dialogs.h"
#include "window/dialogs.h"

namespace {

// Answers every box with OK and cancels every file dialog.
using NoDialogs = tama::testing::ScriptedDialogs;

// The window works on the working directory, so both runs start from the input's folder.
void EnterInputFolder() { std::filesystem::current_path(tama::bench::TheLargeInput().folder); }

void BM_EngineAlone(benchmark::State& state) {
    EnterInputFolder();
    tama::bench::QuietReport report;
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

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
