#pragma once

// tamadic lookup: the entries of a dictionary whose reading or word begins with (or holds) a
// pattern, found as the editor's search finds them.

#include <string>
#include <vector>

namespace tama::tool {

// Runs "tamadic lookup ARGS..."; returns 0 when an entry was found, 1 when none was, 2 on
// trouble (usage, a file that cannot be read or that the editor would refuse).
int Lookup(const std::vector<std::string>& args);

}  // namespace tama::tool
