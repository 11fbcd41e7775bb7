/*
 * Tests how pasted text becomes a file to load: the text is first trimmed of white space and
 * quotes, then accepted only if it names an existing regular file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "editor/pasted_path.h"
#include "support/temp_dir.h"

namespace zelvo {
namespace {

TEST(PastedPath, TrimsWhiteSpaceThenQuotes) {
  struct Case {
    std::string text;
    std::string path;
  };
  // Repeated quotes at the ends all go, quotes inside the path stay, and Unicode spaces such as
  // U+00A0 and U+3000 count as white space. Text with nothing else in it becomes an empty path.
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
  // A link to a regular file is accepted and comes back under its own name, not its target's.
  EXPECT_EQ(pasted_file((dir / "link.wav").string()), dir / "link.wav");
#endif

  EXPECT_EQ(pasted_file("  \"" + file.string() + "\"\n"), file);
  // The last entry holds a NUL after a valid path. Read as a C string it would end there and name
  // the existing file, so the whole text has to be refused.
  for (const std::string& ignored :
       {(dir / "folder").string(), (dir / "missing.wav").string(), (dir / "dangling.wav").string(),
        std::string("not a path at all"), std::string(),
        file.string() + std::string(1, '\0') + "x"}) {
    EXPECT_EQ(pasted_file(ignored), std::nullopt) << ignored;
  }
}

}  // namespace
}  // namespace zelvo
