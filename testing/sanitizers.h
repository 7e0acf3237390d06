#pragma once

// Whether the code is built with AddressSanitizer. Its allocator ends the process when memory
// runs out instead of throwing, its shadow memory cannot live under a data-size limit, and it
// brings its own operator new, so the tests of running out of memory cannot run there.

#if defined(__SANITIZE_ADDRESS__)
#define TAMA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMA_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TAMA_ADDRESS_SANITIZER
#define TAMA_ADDRESS_SANITIZER 0
#endif

namespace tama::testing {

inline constexpr bool kAddressSanitizer = TAMA_ADDRESS_SANITIZER != 0;

}  // namespace tama::testing
