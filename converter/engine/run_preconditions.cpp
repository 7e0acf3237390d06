#include "converter/engine/run_preconditions.h"

#include <iconv.h>

#include <system_error>

namespace tama {

namespace {

bool CanConvert(const char* to, const char* from) {
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(handle);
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
