/*
 * Checks how pasted text becomes the path of a file. pasted_path_text only trims the text, while
 * pasted_file also looks on the disk and gives a path or nothing; it takes a plain path as well as
 * the lists of URIs that file managers copy. The tests first create the files they name in a
 * temporary folder, because the answer depends on what exists.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "editor/pasted_path.h"
#include "support/temp_dir.h"

namespace zelvo::editor {
namespace {

TEST(PastedPath, TrimsWhiteSpaceThenQuotes) {
  struct Case {
    std::string text;
    std::string path;
  };
  const Case cases[] = {
      {"/a/b.wav", "/a/b.wav"},
      {"  \t/a/b.wav\r\n", "/a/b.wav"},
      {"\"/a/b c.wav\"", "/a/b c.wav"},
      {"  \"\"/a/b.wav\"  ", "/a/b.wav"},
      // Quotes first, then nothing more: spaces inside the quotes stay.
      {"\" /a/b.wav \"", " /a/b.wav "},
      {"\u00A0\u3000/a/b.wav\u2003", "/a/b.wav"},
      {"/a/\"b\".wav", "/a/\"b\".wav"},
      {"   ", ""},
      {"\"\"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pasted_path_text(c.text), c.path) << c.text;
}

TEST(PastedPath, NamesOnlyExistingRegularFiles) {
  const test::TempDir dir;
  const std::filesystem::path file = dir / "kick drum.wav";
  std::ofstream(file) << "x";
  std::filesystem::create_directory(dir / "folder");
#ifndef _WIN32
  // (Windows makes links only with a privilege most users lack.)
  std::filesystem::create_symlink(file, dir / "link.wav");
  std::filesystem::create_symlink(dir / "missing.wav", dir / "dangling.wav");
  // The answer is the link itself, not the file it points to.
  EXPECT_EQ(pasted_file((dir / "link.wav").string()), dir / "link.wav");
#endif

  EXPECT_EQ(pasted_file("  \"" + file.string() + "\"\n"), file);
  // The last text starts with the path of a real file but goes on after a zero byte. It must not
  // be cut there, as a C string would be, or the file would be found.
  for (const std::string& ignored :
       {(dir / "folder").string(), (dir / "missing.wav").string(), (dir / "dangling.wav").string(),
        std::string("not a path at all"), std::string(),
        file.string() + std::string(1, '\0') + "x"}) {
    EXPECT_EQ(pasted_file(ignored), std::nullopt) << ignored;
  }
}

// A "file:" URI for `path`, as a file manager writes one: "/" separators, every byte
// outside the unreserved characters percent-encoded, a "/" before a drive letter.
std::string file_uri(const std::filesystem::path& path) {
  const std::u8string generic = path.generic_u8string();
  std::string uri = generic.starts_with(u8"/") ? "file://" : "file:///";
  for (const char8_t c : generic) {
    // std::isalnum is undefined for negative values other than EOF, and where char is signed it
    // holds bytes from 128 on as negative.
    const auto byte = static_cast<unsigned char>(c);
    constexpr std::string_view kKept = "/-._~:";
    if (std::isalnum(byte) || kKept.find(static_cast<char>(byte)) != kKept.npos) {
      uri += static_cast<char>(byte);
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      uri += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return uri;
}

TEST(PastedPath, TakesTheFirstLocalFileOfPastedUris) {
  const test::TempDir dir;
  const std::filesystem::path file = dir / std::filesystem::path(u8"kick drum \u00E9.wav");
  const std::filesystem::path other = dir / "snare.wav";
  std::ofstream(file) << "x";
  std::ofstream(other) << "x";
  const std::string uri = file_uri(file);
  ASSERT_NE(uri.find("kick%20drum%20%C3%A9.wav"), std::string::npos) << uri;

  struct Case {
    std::string text;
    std::optional<std::filesystem::path> file;
  };
  // Where both files exist the first URI wins, whichever file it names: the same two in reverse
  // order give the other one.
  const Case cases[] = {
      {uri, file},
      {"  " + uri + "\r\n", file},
      // x-special/gnome-copied-files: the action, then one URI a line.
      {"copy\n" + uri, file},
      {"cut\n" + uri + "\n" + file_uri(other), file},
      // text/uri-list: comments and CR LF.
      {"# from a file manager\r\n" + file_uri(other) + "\r\n" + uri + "\r\n", other},
      {"copy\n" + file_uri(dir / "missing.wav"), std::nullopt},
      {"copy\n" + file_uri(dir.path()), std::nullopt},
      {"file://otherhost/tmp/x.wav", std::nullopt},
      {"copy\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pasted_file(c.text), c.file) << c.text;
}

#ifndef _WIN32
// File names here are plain bytes: E9 alone is not valid UTF-8, so it is written as %E9 and has to
// come back as that same single byte.
TEST(PastedPath, AUriMayNameAFileWhoseNameIsNotUtf8) {
  const test::TempDir dir;
  const std::filesystem::path file = dir / "caf\xE9.wav";  // Latin-1
  std::ofstream(file) << "x";
  EXPECT_EQ(pasted_file("copy\n" + file_uri(file)), file);
}
#endif

}  // namespace
}  // namespace zelvo::editor
