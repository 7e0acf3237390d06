#pragma once

// A program's version: the converter's is the CMake project's, the editor has its own.

#include <QString>

namespace tama::window {

struct ProgramVersion {
    int majorNumber;
    int minorNumber;
    int revision;
};

ProgramVersion Version();

// "1.1.0": the three numbers in plain decimal, separated by dots.
QString VersionText(const ProgramVersion& version);
// The converter's version, which is the project's.
QString VersionText();

}  // namespace tama::window
