#pragma once

// tamadic add and remove: a dictionary changed in place through the editor's own model (its
// reading filter, word cut, AddEntry and DeleteEntry, limits) and saved as the editor saves,
// through the safe writer and with its check for a change made meanwhile by another program.

#include <optional>
#include <string>
#include <vector>

#include "editor/model/dictionary_loader.h"

namespace tama::tool {

// Loads the dictionary file name as the editor opens it; when it cannot, says why on stderr
// ("tamadic: cannot VERB NAME: ...") and gives nothing.
std::optional<editor::LoadResult> LoadForCommand(const std::string& name, const char* verb);

// Run "tamadic add ARGS..." and "tamadic remove ARGS...": 0 when the dictionary was changed
// (or, with -n, would be), 1 when nothing changed, 2 on trouble.
int Add(const std::vector<std::string>& args);
int Remove(const std::vector<std::string>& args);

}  // namespace tama::tool
