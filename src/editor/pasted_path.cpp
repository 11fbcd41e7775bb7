#include "editor/pasted_path.h"

#include <array>
#include <system_error>
#include <utility>

#include "platform/uri_list.h"
#include "sample/sample_loader.h"

namespace zelvo::editor {

using sample::path_from_utf8;

namespace {

// Unicode's White_Space characters, as UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};

std::string_view trim_white_space(std::string_view text) {
  // Passes repeat until one removes nothing: for a space followed by a tab, the tab is tested
  // before the space has gone, so it takes a second pass.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view space : kWhiteSpace) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

}  // namespace

std::string pasted_path_text(std::string_view text) {
  // White space goes first so that quotes behind it are reached; spaces inside the quotes stay.
  text = trim_white_space(text);
  while (text.starts_with('"')) text.remove_prefix(1);
  while (text.ends_with('"')) text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::filesystem::path> pasted_file(std::string_view text) {
  std::string path_text = pasted_path_text(text);
  // File managers copy files as "file:" URIs, one a line, after "copy" or "cut" in
  // x-special/gnome-copied-files; they are decoded as drops are.
  if (std::optional<std::string> from_uri = platform::first_local_path_text(path_text, {})) {
    path_text = std::move(*from_uri);
  }
  // A NUL would end the path early and name another file.
  if (path_text.empty() || path_text.find('\0') != std::string::npos) return std::nullopt;
  std::optional<std::filesystem::path> path = path_from_utf8(path_text);
  if (!path) return std::nullopt;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(*path, error);
  if (error || !std::filesystem::is_regular_file(status)) return std::nullopt;
  return path;
}

}  // namespace zelvo::editor
