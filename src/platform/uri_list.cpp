/*
 * Converts between local paths and "file:" URIs, and picks the first usable file from a URI list.
 * The list reader trims each line and passes it to the single-URI parser, which checks scheme and
 * host, cuts query and fragment, percent-decodes the rest and lets the platform adjust the result.
 * Failure at a step yields nothing for that URI, and the list reader then tries the next line.
 */
#include "platform/uri_list.h"

#include <algorithm>
#include <utility>

#include "base/ascii.h"
#include "base/hex.h"
#include "platform/path_text.h"

namespace zelvo::platform {

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be present: "%4" is refused, while "%41" just fits.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = base::hex_digit_value(text[i + 1]);
      const int low = base::hex_digit_value(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2F" gives 2 * 16 + 15 = 47, which is '/'.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so a raw NUL and "%00" are both refused.
    if (c == '\0') return std::nullopt;
    decoded += c;
  }
  return decoded;
}

std::string file_uri(const std::filesystem::path& path) {
  std::string bytes = path_bytes(path);
  // Windows: "C:\\a" is "file:///C:/a".
  if (std::filesystem::path::preferred_separator == '\\') {
    // Done only where '\\' separates; elsewhere it is an ordinary name character and is encoded as
    // "%5C".
    std::replace(bytes.begin(), bytes.end(), '\\', '/');
    if (!bytes.starts_with("/")) bytes.insert(bytes.begin(), '/');
  }
  std::string uri = "file://";
  for (const char c : bytes) {
    // Unsigned, so that the shift below gives an index from 0 to 15: byte 0xC3 is written "%C3".
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = base::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                       c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += base::kUpperHexDigits[byte >> 4];
      uri += base::kUpperHexDigits[byte & 0x0F];
    }
  }
  return uri;
}

std::optional<std::string> local_path_text_of(std::string_view uri, std::string_view local_host) {
  if (!base::starts_with_ignoring_case(uri, "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost" && host != local_host) return std::nullopt;
    // The slash stays, as it begins the path: "localhost/a" leaves "/a".
    rest.remove_prefix(slash);
  }
  // "file:/a/b" (no authority) is also seen in the wild.
  if (!rest.starts_with('/')) return std::nullopt;
  // A query or fragment is no part of the file's name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Decoded only after the cut, so an escaped "%23" or "%3F" remains part of the name.
  std::optional<std::string> path = percent_decoded(rest);
  if (!path) return std::nullopt;
  return local_path_of_uri_path(std::move(*path));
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
    // The list moves past this line before it is examined, so `continue` cannot loop on the same
    // line; a last line without a newline leaves the list empty.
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
