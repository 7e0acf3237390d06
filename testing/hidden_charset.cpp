// Preloaded (LD_PRELOAD) into a program under test: iconv_open fails, as on a system without
// the conversion modules, for conversions to or from the character set that the environment
// variable TAMA_TEST_HIDDEN_CHARSET names. Everything else goes to the real iconv_open.

#include <dlfcn.h>
#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>

extern "C" iconv_t iconv_open(const char* to, const char* from) {
    using Open = iconv_t (*)(const char*, const char*);
    static const Open real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "iconv_open"));
    const char* hidden = std::getenv("TAMA_TEST_HIDDEN_CHARSET");
    if (hidden != nullptr && (::strcasecmp(to, hidden) == 0 || ::strcasecmp(from, hidden) == 0)) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return real(to, from);
}
