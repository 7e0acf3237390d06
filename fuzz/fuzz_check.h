#pragma once

// What the harnesses share: a failed property ends the run as a crash, so that libFuzzer keeps
// the input that showed it.

#include <cstdio>
#include <cstdlib>

namespace tama::fuzz {

inline void Require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property does not hold: %s\n", property);
    std::abort();
}

}  // namespace tama::fuzz
