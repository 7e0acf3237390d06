#pragma once

// The program's version, taken from the CMake project's version.

#include <QString>

namespace tama::window {

struct ProgramVersion {
    int majorNumber;
    int minorNumber;
    int revision;
};

ProgramVersion Version();

// "1.1.0": the three numbers in plain decimal, separated by dots.
QString VersionText();

}  // namespace tama::window
