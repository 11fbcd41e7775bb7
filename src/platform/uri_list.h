#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::platform {

// "%20" and friends decoded; nothing when an escape is malformed or decodes to a
// NUL byte (no file name holds one).
std::optional<std::string> percent_decoded(std::string_view text);

// The local path a "file:" URI names: "file:///a/b", "file://localhost/a/b", or
// "file://HOST/a/b" when HOST is `local_host`. Nothing for anything else.
std::optional<std::filesystem::path> local_file_of(std::string_view uri,
                                                   std::string_view local_host);

// The same path as its decoded bytes (UTF-8 for every name that is valid text); on
// Windows without the "/" before a drive ("file:///C:/a" names "C:/a").
std::optional<std::string> local_path_text_of(std::string_view uri, std::string_view local_host);

// The "file:" URI of an absolute path, its bytes outside [A-Za-z0-9-._~/]
// percent-encoded: "/tmp/a b.mid" is "file:///tmp/a%20b.mid".
std::string file_uri(const std::filesystem::path& path);

// The first local file of a text/uri-list (lines separated by CR LF or LF, "#"
// lines are comments, other lines that are no "file:" URI are passed over, such as
// the "copy" that x-special/gnome-copied-files starts with); nothing when it names
// none.
std::optional<std::filesystem::path> first_local_file(std::string_view uri_list,
                                                      std::string_view local_host);
std::optional<std::string> first_local_path_text(std::string_view uri_list,
                                                 std::string_view local_host);

}  // namespace zelvo::platform
