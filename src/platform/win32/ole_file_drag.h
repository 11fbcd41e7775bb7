#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace zelvo::platform {

// Drags `file` out of `window` through OLE as Explorer offers files (CF_HDROP),
// from the primary press held now, and returns when the drag has ended: true when
// a target took the file. Escape cancels it, and so does a release over `window`
// itself (its own drop would take the file back in).
bool drag_file_out(HWND window, const std::filesystem::path& file);

// Puts UTF-8 `text` on the clipboard as CF_UNICODETEXT; false when the clipboard
// cannot be opened.
bool copy_text_to_clipboard(HWND window, const std::string& text);

}  // namespace zelvo::platform
