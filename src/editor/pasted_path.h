#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::editor {

// A pasted text as a path: white space trimmed at both ends, then every double
// quote at both ends removed, so that a path copied with its quotes is taken.
std::string pasted_path_text(std::string_view text);

// The file a pasted text names, when it names an existing regular file (links
// followed); nothing otherwise. The text is a path, or a list of URIs whose first
// local "file:" one is taken ("file:///a/b%20c.wav", "copy\nfile:///a/b.wav").
std::optional<std::filesystem::path> pasted_file(std::string_view text);

}  // namespace zelvo::editor
