#pragma once

// The open dictionary for other input methods: the tab-separated user dictionary the Windows
// input method imports, or an SKK dictionary, of Save's reading groups in their order.

#include <string>
#include <string_view>

#include "core/formats/text_formats.h"
#include "editor/model/entry_list.h"

namespace tama::editor {

enum class OtherForm {
    WindowsUserDictionary,  // UTF-16LE, a byte order mark, CR LF, the header line
    Skk,                    // okuri-nasi entries in EUC-JP
};

// The export's bytes and what it could not carry, each warning at the entry's line (from 1)
// in the order of Save's groups, as the text export numbers them.
FormatWrite ExportOtherForm(const EditorDictionary& dictionary, OtherForm form,
                            std::u16string_view partOfSpeech = u"名詞");

}  // namespace tama::editor
