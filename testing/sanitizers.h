#pragma once

// Whether the code is built with AddressSanitizer. Its allocator ends the process when memory
// runs out instead of throwing, and its shadow memory cannot live under a data-size limit, so
// the tests of running out of memory cannot run there.

namespace tama::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace tama::testing
