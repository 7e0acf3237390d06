#pragma once

// The dictionary the converter makes of the large generated text dictionary (records just
// under 2,000,000 bytes), written once per process beside it, for the editor's benchmarks.

#include <filesystem>

#include "converter/engine/conversion_engine.h"
#include "editor/model/dictionary_loader.h"
#include "large_input.h"
#include "testing/quiet_report.h"

namespace tama::bench {

inline const std::filesystem::path& TheLargeDictionary() {
    static const std::filesystem::path path = [] {
        const LargeInput& input = TheLargeInput();
        std::filesystem::path target = input.folder / "load.DIC";
        testing::QuietReport report;
        ConvertDictionaries({input.path()}, report, target);
        return target;
    }();
    return path;
}

class SilentLoadReport final : public editor::LoadReport {
  public:
    void BodyRead(std::int32_t, std::int32_t) override {}
    void RecordParsed(std::int32_t, std::int32_t) override {}
};

}  // namespace tama::bench
