#pragma once

// tamadic diff: the pairs two dictionaries hold differently, each given as a binary dictionary
// or as a text dictionary of any format (read as build reads it).

#include <string>
#include <vector>

namespace tama::tool {

// The command's help.
extern const char kDiffHelp[];

// Runs "tamadic diff ARGS..."; returns 0 when the two hold the same pairs in the same order, 1
// when they differ, 2 on trouble (usage, an unreadable file, a file the editor would refuse).
int Diff(const std::vector<std::string>& args);

}  // namespace tama::tool
