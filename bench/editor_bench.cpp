// The editor's window on a dictionary that fills the format: loading it from disk to the model
// and the grid against iconv decoding the same file (the model alone is in
// dictionary_load_bench), refilling the grid with its largest tab, saving it, a search that
// refills a full hit list, and an add and a delete at the front of the list. Runs offscreen
// unless QT_QPA_PLATFORM says otherwise; bench/windows_bench.sh times the real programs on an
// X server.

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "converter/engine/conversion_engine.h"
#include "editor/model/dictionary_loader.h"
#include "editor/window/frm_main.h"
#include "editor/window/search_dialog.h"
#include "large_dictionary.h"
#include "large_input.h"
#include "testing/scripted_dialogs.h"
#include "window/dialogs.h"

namespace {

// Answers every box with OK and cancels every file dialog.
using NoDialogs = tama::testing::ScriptedDialogs;

const std::string& FullDictionary() {
    static const std::string path = tama::bench::TheLargeDictionary().string();
    return path;
}

void BM_IconvDecode(benchmark::State& state) {
    std::ifstream in(FullDictionary(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<char> out(bytes.size() * 4);
    for (auto _ : state) {
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        char* ip = bytes.data();
        std::size_t il = bytes.size();
        char* op = out.data();
        std::size_t ol = out.size();
        // Stops at the first byte sequence CP932 lacks, as `iconv -c` would skip; the text
        // parts dominate the file, so keep going past each.
        while (il > 0 && iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
            ++ip;
            --il;
        }
        iconv_close(cd);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_IconvDecode)->Unit(benchmark::kMillisecond);

struct Window {
    Window() : form(dialogs) {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) std::abort();
    }
    NoDialogs dialogs;
    tama::editor::frmMain form;
};

void BM_LoadDictionaryIntoTheWindow(benchmark::State& state) {
    Window window;
    const QString path = QString::fromStdString(FullDictionary());
    for (auto _ : state) {
        window.form.LoadDictionary(path, QStringLiteral("FULL.DIC"));
        if (window.form.Dictionary().EntryCount() == 0) state.SkipWithError("not loaded");
    }
    state.counters["entries"] = window.form.Dictionary().EntryCount();
}
BENCHMARK(BM_LoadDictionaryIntoTheWindow)->Unit(benchmark::kMillisecond);

void BM_RefreshGridLargestTab(benchmark::State& state) {
    Window window;
    window.form.LoadDictionary(QString::fromStdString(FullDictionary()),
                               QStringLiteral("FULL.DIC"));
    int largest = 1;
    std::int32_t most = 0;
    for (int tab = 1; tab <= tama::editor::kTabCount; ++tab) {
        const auto range = window.form.Dictionary().EntriesOfTab(tab);
        if (range.count > most) {
            most = range.count;
            largest = tab;
        }
    }
    auto* tabs = window.form.findChild<QTabWidget*>(QStringLiteral("TabStrip1"));
    const int other = largest == 1 ? 2 : 1;
    for (auto _ : state) {
        tabs->setCurrentIndex(largest - 1);  // each selection refills the grid
        state.PauseTiming();
        tabs->setCurrentIndex(other - 1);
        state.ResumeTiming();
    }
    state.counters["rows"] = most;
}
BENCHMARK(BM_RefreshGridLargestTab)->Unit(benchmark::kMillisecond);

void BM_SaveFromTheWindow(benchmark::State& state) {
    Window window;
    const std::filesystem::path copy = FullDictionary() + ".save";
    std::filesystem::copy_file(FullDictionary(), copy,
                               std::filesystem::copy_options::overwrite_existing);
    window.form.LoadDictionary(QString::fromStdString(copy.string()), QStringLiteral("SAVE.DIC"));
    for (auto _ : state) window.form.tbToolBar_ButtonClick(QStringLiteral("上書き保存"));
    if (!window.dialogs.messages.empty()) state.SkipWithError("the save failed");
    std::filesystem::remove(copy);
}
BENCHMARK(BM_SaveFromTheWindow)->Unit(benchmark::kMillisecond);

// A search whose thousand hits replace the thousand listed before.
void BM_SearchAgainWithAThousandHits(benchmark::State& state) {
    Window window;
    window.form.LoadDictionary(QString::fromStdString(FullDictionary()),
                               QStringLiteral("FULL.DIC"));
    window.form.findChild<QAction*>(QStringLiteral("mnuToolsFind"))->trigger();
    tama::editor::SearchDialog* dialog = window.form.Search();
    dialog->findChild<QLineEdit*>(QStringLiteral("SearchText"))->setText(QStringLiteral("か"));
    dialog->Search();
    for (auto _ : state) {
        dialog->Search();
        QCoreApplication::processEvents();  // the list repainted
    }
    state.counters["rows"] =
        dialog->findChild<QAbstractItemView*>(QStringLiteral("SearchHits"))->model()->rowCount();
}
BENCHMARK(BM_SearchAgainWithAThousandHits)->Unit(benchmark::kMillisecond);

void BM_AddAndDeleteAtTheFront(benchmark::State& state) {
    tama::bench::SilentLoadReport quiet;
    auto loaded = tama::editor::LoadDictionaryFile(FullDictionary(), quiet);
    tama::editor::EditorDictionary& dictionary = loaded.dictionary;
    for (auto _ : state) {
        // "　" sorts before every other reading of the symbol slot, which comes first.
        const auto added = dictionary.AddEntry(u"\u3000", u"空白");
        dictionary.DeleteEntry(added.position);
    }
    state.counters["entries"] = dictionary.EntryCount();
}
BENCHMARK(BM_AddAndDeleteAtTheFront)->Unit(benchmark::kMicrosecond);

// ﾃｷｽﾄ辞書の取り込み of the whole generated text dictionary (records just under the format's
// limit) into a fresh window, its format found by itself, from the menu to the box that says how
// many went in: the read, the check, the one pass that puts the pairs in, and the grid.
void BM_ImportIntoAnEmptyWindow(benchmark::State& state) {
    const std::string path = tama::bench::TheLargeInput().path();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Window> window;
        window.emplace();
        window->dialogs.files = {QString::fromStdString(path)};
        state.ResumeTiming();
        window->form.findChild<QAction*>(QStringLiteral("mnuToolsImport"))->trigger();
        state.PauseTiming();
        if (window->form.Dictionary().EntryCount() == 0) state.SkipWithError("nothing imported");
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportIntoAnEmptyWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The editor keeps its recent files in a settings file: a run of its own, never the user's.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
