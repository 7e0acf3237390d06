#pragma once

// A conversion report that shows nothing and never stops, as a quiet command-line run has.

#include "converter/engine/conversion_engine.h"

namespace tama::testing {

class QuietReport final : public ConversionReport {
  public:
    void FileStarted(const std::string&) override {}
    void FileUnreadable(const std::string&, const FileReadError&) override {}
    void LineTaken(std::u16string_view, std::u16string_view) override {}
    void ReadingCount(std::int32_t) override {}
    void WordCount(std::int32_t) override {}
    void ProblemFound(const LineProblem&) override {}
    void RecordBuilt(std::int32_t, std::int32_t) override {}
    void TableRefused(const BuildError&) override {}
    void WritingStarted() override {}
    void WriteFailed(const std::string&, const WriteResult&) override {}
    void Yield() override {}
    bool StopRequested() override { return false; }
};

}  // namespace tama::testing
