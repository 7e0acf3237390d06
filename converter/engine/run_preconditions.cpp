#include "converter/engine/run_preconditions.h"

#include <iconv.h>

#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace tama {

namespace {

// A conversion that opens is kept open for the life of the process, and not asked for again:
// glibc unloads a gconv module soon after its last handle is closed, and the run that follows
// the check would map and relocate it again (code page 932's in every tamadic build).
bool CanConvert(const char* to, const char* from) {
    struct Held {
        std::string to;
        std::string from;
        iconv_t handle;
    };
    struct Conversions {
        std::mutex mutex;
        std::vector<Held> held;
        Conversions() = default;
        Conversions(const Conversions&) = delete;
        Conversions& operator=(const Conversions&) = delete;
        ~Conversions() {
            for (const Held& h : held) iconv_close(h.handle);
        }
    };
    static Conversions conversions;
    const std::lock_guard<std::mutex> lock(conversions.mutex);
    for (const Held& h : conversions.held) {
        if (h.to == to && h.from == from) return true;
    }
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) return false;
    conversions.held.push_back({to, from, handle});
    return true;
}

}  // namespace

std::optional<std::string> MissingCharacterSet() {
    for (const char* set : {"CP932", "EUC-JP-MS"}) {
        if (!CanConvert(set, "UTF-16LE") || !CanConvert("UTF-16LE", set)) return std::string(set);
    }
    return std::nullopt;
}

std::optional<std::size_t> InputThatIsTheOutput(const std::filesystem::path& output,
                                                const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::error_code error;  // a name that leads nowhere is not the same as any
        if (std::filesystem::equivalent(output, inputs[i], error)) return i;
    }
    return std::nullopt;
}

}  // namespace tama
