#include "platform/uri_list.h"

namespace zelvo::platform {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[maybe_unused]] bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool starts_with_case_blind(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    decoded += c;
  }
  return decoded;
}

std::optional<std::string> local_path_text_of(std::string_view uri, std::string_view local_host) {
  if (!starts_with_case_blind(uri, "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost" && host != local_host) return std::nullopt;
    rest.remove_prefix(slash);
  }
  // "file:/a/b" (no authority) is also seen in the wild.
  if (!rest.starts_with('/')) return std::nullopt;
  // A query or fragment is no part of the file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::optional<std::string> path = percent_decoded(rest);
#ifdef _WIN32
  // "/C:/a": the drive goes first.
  if (path && path->size() >= 3 && (*path)[2] == ':' && is_ascii_letter((*path)[1])) {
    path->erase(0, 1);
  }
#endif
  return path;
}

std::optional<std::filesystem::path> local_file_of(std::string_view uri,
                                                   std::string_view local_host) {
  std::optional<std::string> path = local_path_text_of(uri, local_host);
  if (!path) return std::nullopt;
  return std::filesystem::path(*path);
}

std::optional<std::string> first_local_path_text(std::string_view uri_list,
                                                 std::string_view local_host) {
  while (!uri_list.empty()) {
    const std::size_t end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    uri_list = end == std::string_view::npos ? std::string_view{} : uri_list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = local_path_text_of(line, local_host)) return path;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> first_local_file(std::string_view uri_list,
                                                      std::string_view local_host) {
  std::optional<std::string> path = first_local_path_text(uri_list, local_host);
  if (!path) return std::nullopt;
  return std::filesystem::path(*path);
}

}  // namespace zelvo::platform
