// The user's presets as files: their names, their text, the folder's listing, and
// saves, renames and deletes that never leave a file half-written, with the bad
// input a folder of the user's can hold.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "instrument/preset_file.h"
#include "instrument/sampler_state.h"
#include "instrument/user_presets.h"
#include "platform/output_file.h"
#include "platform/path_text.h"
#include "platform/user_folders.h"
#include "support/temp_dir.h"
#include "support/user_data_home.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace zelvo::instrument {

using test::TempDir;

namespace {

// Binary mode keeps line ends as they are, so texts compare byte for byte. A file that cannot be
// opened reads as an empty string.
std::string text_of(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Makes the parent folders first. The stream is a temporary, closed at the end of its statement,
// so the text is in the file when the function returns.
void write_file(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Keeps the order of the listing, which lets tests check the sorting too. The listing's problems
// are dropped here; tests that care about them call list_user_presets themselves.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const UserPreset& preset : list_user_presets(folder).presets) names.push_back(preset.name);
  return names;
}

// Every file of the folder, temporary ones included.
std::vector<std::string> files_in(const std::filesystem::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files.push_back(platform::path_bytes(entry.path().filename()));
  }
  // A directory is walked in no set order, so the names are sorted to be comparable. The order is
  // by bytes, with capitals first: Bass_Lead comes before acid.
  std::sort(files.begin(), files.end());
  return files;
}

// The creation time is fixed, so two texts differ only through the tune and the name, and a rename
// can be checked for keeping the time.
std::string preset_text(float tune, const std::string& name) {
  SamplerParams params;
  params.tune.set_plain(tune);
  return preset_file_text(params, {name, "2024-05-01T12:00:00Z"});
}

// The name goes both into the text and to save_user_preset, which derives the file name from it.
// Without replace, a preset already saved under that name is reported and not overwritten.
PresetOutcome save(const std::filesystem::path& folder, const std::string& name, float tune = 0.0f,
                   bool replace = false) {
  return save_user_preset(folder, name, preset_text(tune, name), replace);
}

// Each refused character becomes one underscore, so the length in characters is kept. A final dot
// and trailing spaces are replaced as well. A device name gets an underscore added whatever its
// case, and before the first dot if there is one: con.bass becomes con_.bass, while console is
// left alone.
TEST(PresetNames, FileNamesReplaceWhatFileSystemsRefuseAndKeepTheRest) {
  const struct {
    std::string name, stem;
  } cases[] = {
      {"Bass Lead", "Bass Lead"},
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"tab\tnew\nline\x7f", "tab_new_line_"},
      {"ends with a dot.", "ends with a dot_"},
      {"ends with spaces  ", "ends with spaces__"},
      {"..", "__"},
      {"CON", "CON_"},
      {"con.bass", "con_.bass"},
      {"Com7", "Com7_"},
      {"LPT0", "LPT0"},  // not one of Windows' devices
      {"console", "console"},
      {"Ünïcödé ★ 音", "Ünïcödé ★ 音"},
      {"///", "___"},
  };
  for (const auto& c : cases) EXPECT_EQ(preset_file_stem(c.name), c.stem) << c.name;
  // Long names of wide characters are cut at a character, to what every system takes.
  std::string emoji;
  // Four bytes a character, so 64 of them make 256 bytes, over the 200 that a stem may have.
  for (int i = 0; i < 64; ++i) emoji += "\xF0\x9F\x8E\xB9";
  const std::string stem = preset_file_stem(emoji);
  EXPECT_LE(stem.size(), 200u);
  // A multiple of four means that no character was split, and the next check that the stem is an
  // unchanged beginning of the name.
  EXPECT_EQ(stem.size() % 4, 0u);
  EXPECT_EQ(emoji.rfind(stem, 0), 0u);
}

// The limit counts characters, not bytes, and the message gives the count found. A name of blanks
// only is treated like an empty one, and bytes that are not valid UTF-8 get a message of their
// own.
TEST(PresetNames, ANameIsOneToSixtyFourCharactersOfText) {
  const struct {
    std::string name;
    const char* problem;  // part of the message; null when the name is fine
  } cases[] = {
      {"", "needs a name"},
      {" \t ", "needs a name"},
      {"x", nullptr},
      {std::string(64, 'x'), nullptr},
      {std::string(65, 'x'), "at most 64 characters (this one has 65)"},
      {std::string(10000, 'x'), "this one has 10000"},
      {"\xC3\xA9" + std::string(63, 'x'), nullptr},  // 64 characters of 65 bytes
      {"\xFF\xFE", "valid text"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> problem = preset_name_problem(c.name);
    if (c.problem == nullptr) {
      EXPECT_FALSE(problem) << c.name << ": " << problem.value_or("");
    } else {
      // Must stop the test here when there is no message, since the next line dereferences it.
      ASSERT_TRUE(problem) << c.name;
      EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
    }
  }
}

TEST(PresetText, IsTheStateWithoutTheWindowAndWithItsNameAndTime) {
  SamplerParams params;
  params.tune.set_plain(3.0f);
  params.sample_path->set("/samples/kick.wav");
  const std::string text = preset_file_text(params, {"Kick \"1\"", "2024-05-01T12:00:00Z"});
  EXPECT_EQ(text.find("editor-state"), std::string::npos);
  EXPECT_NE(text.find("\"fields\":{\"sample-path\":"), std::string::npos);
  // The member is expected at the very end of the text, with the quotes in the name escaped. The
  // rename test relies on that place when it compares everything in front of it.
  const std::string member =
      ",\"preset\":{\"name\":\"Kick \\\"1\\\"\",\"created\":\"2024-05-01T12:00:00Z\"}}";
  EXPECT_EQ(text.substr(text.size() - member.size()), member);

  // Read back into other parameters: the values, the path when applied, the member.
  SamplerParams other;
  // A path object separate from the one in the parameters. Applying the state writes the sample
  // path into this one, and the parameters' own path stays empty.
  auto path = std::make_shared<SamplePathText>();
  auto read = read_preset_text(other, text, path);
  ASSERT_TRUE(std::holds_alternative<PresetReading>(read));
  PresetReading& reading = std::get<PresetReading>(read);
  EXPECT_EQ(reading.info.name, "Kick \"1\"");
  EXPECT_EQ(reading.info.created, "2024-05-01T12:00:00Z");
  EXPECT_TRUE(reading.state.skipped().empty());
  reading.state.apply(false);
  EXPECT_EQ(other.tune.value(), 3.0f);
  EXPECT_EQ(path->get(), "/samples/kick.wav");
  EXPECT_EQ(other.sample_path->get(), "") << "the path goes where it was told";
}

// Refusals are for text that cannot be read as a whole: cut short, not an object, nested too
// deeply, or with a number no double can hold. A preset member of the wrong shape, or with a name
// of 65 characters, does not refuse the file; the state reads and the name comes back empty.
TEST(PresetText, AStateANewerPresetAndAHostileOneReadAsTheirContentSays) {
  SamplerParams params;
  // A window size in the text, so that the check for the default width at the end of the loop
  // shows it was passed over.
  params.editor_state->set(1000, 700);
  const std::string state = save_state(params);
  // Of the things this text has beyond the known ones, only the parameter warp counts as skipped.
  // The members colour and tags are ignored without being counted, hence the 1 in the table.
  const std::string newer =
      "{\"version\":\"9.0.0\",\"params\":{\"tune\":{\"f32\":2},\"warp\":{\"f32\":1}},"
      "\"fields\":{\"sample-path\":\"\\\"\\\"\"},\"colour\":\"red\","
      "\"preset\":{\"name\":\"Future\",\"created\":\"2030-01-01T00:00:00Z\",\"tags\":[\"a\"]}}";
  const struct {
    std::string text;
    const char* refusal;  // null when it reads
    const char* name;
    std::size_t skipped;
  } cases[] = {
      {state, nullptr, "", 0},  // its editor-state passed over in silence
      {newer, nullptr, "Future", 1},
      {"{\"preset\":{\"name\":\"" + std::string(65, 'x') + "\"}}", nullptr, "", 0},
      {"{\"preset\":[1,2,3]}", nullptr, "", 0},
      {state.substr(0, state.size() / 2), "not a JSON object", nullptr, 0},
      {std::string(100, '[') + std::string(100, ']'), "nested too deeply", nullptr, 0},
      {"[1, 2]", "not a JSON object", nullptr, 0},
      {"{\"preset\":" + std::string(20, '[') + std::string(20, ']') + "}", "nested too deeply",
       nullptr, 0},
      {"{\"params\":{\"tune\":{\"f32\":1e400}}}", "a number out of range", nullptr, 0},
      {"", "not a JSON object", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    SamplerParams target;
    auto read = read_preset_text(target, c.text, std::make_shared<SamplePathText>());
    if (c.refusal != nullptr) {
      ASSERT_TRUE(std::holds_alternative<params::StateRefusal>(read));
      // The whole reason is compared, not a part of it, because the folder listing shows it to the
      // user in brackets.
      EXPECT_EQ(std::get<params::StateRefusal>(read).reason, c.refusal);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<PresetReading>(read))
        << std::get<params::StateRefusal>(read).reason;
    auto& reading = std::get<PresetReading>(read);
    EXPECT_EQ(reading.info.name, c.name);
    EXPECT_EQ(reading.state.skipped().size(), c.skipped);
    reading.state.apply(false);
    EXPECT_EQ(target.editor_state->get().width, kDefaultEditorWidth) << "a preset keeps the window";
  }
}

TEST(PresetText, ARenameChangesTheMemberAndKeepsEveryOtherByte) {
  const std::string saved = preset_text(1.0f, "Old");
  const std::string renamed = with_preset_info(saved, {"New", "2024-05-01T12:00:00Z"});
  EXPECT_EQ(std::get<PresetInfo>(read_preset_info(renamed)).name, "New");
  // Everything before the member must be the same bytes. The member itself is checked through its
  // name, read back from the new text.
  const std::size_t at = saved.find(",\"preset\":");
  EXPECT_EQ(renamed.substr(0, at), saved.substr(0, at));
  // A state without the member gets one, first.
  const std::string state = "{\"version\":\"1.2.0\",\"params\":{}}";
  // The new member goes straight after the opening brace, followed by a comma because other
  // members come after it.
  const std::string named = with_preset_info(state, {"Named", ""});
  EXPECT_EQ(
      named,
      "{\"preset\":{\"name\":\"Named\",\"created\":\"\"},\"version\":\"1.2.0\",\"params\":{}}");
  // An empty object gets no comma, which would make it invalid JSON, and the blanks around it
  // stay.
  EXPECT_EQ(with_preset_info(" {} ", {"Empty", ""}),
            " {\"preset\":{\"name\":\"Empty\",\"created\":\"\"}} ");
}

TEST(PresetText, TimesAreIsoAndReadBackAsSeconds) {
  using namespace std::chrono;
  // Adding seconds makes the time point count in seconds, so its count can be compared directly
  // with seconds_since_epoch.
  const auto time = sys_days(year(2024) / 5 / 1) + hours(12) + minutes(3) + seconds(4);
  EXPECT_EQ(iso_time(time), "2024-05-01T12:03:04Z");
  EXPECT_EQ(seconds_since_epoch("2024-05-01T12:03:04Z"), time.time_since_epoch().count());
  EXPECT_EQ(seconds_since_epoch("1970-01-01T00:00:00Z"), 0);
  // A missing time, a day that February lacks, an hour of 25, an offset in place of Z and a blank
  // in place of T. Each must give no value rather than a nearby time.
  for (const char* bad : {"", "2024-05-01", "2024-02-30T00:00:00Z", "2024-05-01T25:00:00Z",
                          "2024-05-01T12:03:04+01:00", "2024-05-01 12:03:04Z"}) {
    EXPECT_FALSE(seconds_since_epoch(bad)) << bad;
  }
}

TEST(UserPresets, SaveListLoadRenameAndDelete) {
  const TempDir home;
  const auto folder = home / "Presets";
  EXPECT_TRUE(list_user_presets(folder).presets.empty()) << "no folder yet: no presets";
  // The first save also makes the folder, which the listing above did not need.
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "Bass/Lead", 2.0f)));
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "acid", 3.0f)));
  EXPECT_EQ(files_in(folder),
            (std::vector<std::string>{"Bass_Lead.zelvopreset", "acid.zelvopreset"}));
  // The listing puts acid before Bass/Lead, the reverse of the byte order of the files above, and
  // shows the name stored in the text, slash included, not the file's.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"acid", "Bass/Lead"})) << "by name";

  // Loaded: the values of the file.
  const UserPreset bass = list_user_presets(folder).presets[1];
  SamplerParams params;
  auto read = read_user_preset_state(params, bass.path, params.sample_path);
  ASSERT_TRUE(std::holds_alternative<LoadablePreset>(read));
  // Reading alone is not enough: the values reach the parameters through apply.
  std::get<LoadablePreset>(read).state.apply(false);
  EXPECT_EQ(params.tune.value(), 2.0f);
  EXPECT_EQ(std::get<LoadablePreset>(read).name, "Bass/Lead");

  // Renamed: a file of the new name, the old one gone, the time kept.
  const auto renamed = rename_user_preset(folder, bass, "Lead");
  ASSERT_TRUE(std::holds_alternative<UserPreset>(renamed));
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"Lead.zelvopreset", "acid.zelvopreset"}));
  EXPECT_EQ(std::get<UserPreset>(renamed).created, "2024-05-01T12:00:00Z");
  // Onto a name that is taken: nothing moves.
  const UserPreset lead = std::get<UserPreset>(renamed);
  // The name acid belongs to another preset, so the rename answers PresetExists and both files
  // stay as they were.
  const auto taken = rename_user_preset(folder, lead, "acid");
  ASSERT_TRUE(std::holds_alternative<PresetExists>(taken));
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"acid", "Lead"}));

  // A false result is the success here; the listing that follows shows the preset gone.
  EXPECT_FALSE(delete_user_preset(lead));
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"acid"});
}

TEST(UserPresets, ANameThatIsThereAsksAndNamesThatShareAFileNameKeepApart) {
  const TempDir home;
  const auto folder = home / "Presets";
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "Pad", 1.0f)));
  const std::string first = text_of(folder / "Pad.zelvopreset");
  // Same name, other tune: the answer carries the preset already there, so a caller can ask before
  // saving again with replace. Until then the file's text does not change.
  const auto again = save(folder, "Pad", 2.0f);
  ASSERT_TRUE(std::holds_alternative<PresetExists>(again));
  EXPECT_EQ(std::get<PresetExists>(again).existing.path, folder / "Pad.zelvopreset");
  EXPECT_EQ(text_of(folder / "Pad.zelvopreset"), first);
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "Pad", 2.0f, true)));
  // The tune went from 1 to 2, so a text that had stayed the same would mean the replacing save
  // wrote nothing.
  EXPECT_NE(text_of(folder / "Pad.zelvopreset"), first);

  // "a/b" and "a:b" both want a_b.zelvopreset: the second takes the next free name.
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "a/b")));
  // Only the file names collide, not the preset names, so this save is a new preset and not a
  // PresetExists.
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "a:b")));
  // The blank sorts before the dot, which puts a_b (2) ahead of a_b.
  EXPECT_EQ(files_in(folder), (std::vector<std::string>{"Pad.zelvopreset", "a_b (2).zelvopreset",
                                                        "a_b.zelvopreset"}));
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"a/b", "a:b", "Pad"}));

  // Bad names are refused before anything is written.
  for (const std::string& bad : {std::string(), std::string(10000, 'x')}) {
    EXPECT_TRUE(std::holds_alternative<PresetFailure>(save(folder, bad)));
  }
  EXPECT_EQ(files_in(folder).size(), 3u);
}

// Two instances saving the same new name at the same moment: one writes it, the
// other finds it there (or writes over it, when told to replace); never two
// files, never a partial one.
TEST(UserPresets, TwoSavesOfOneNameAtOnceLeaveOneWholeFile) {
  // The first save of the test finds no folder either, so in round 0 the two threads may both be
  // making it.
  const TempDir home;
  const auto folder = home / "Presets";
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // A new name per round, so that both threads always start with no file of that name.
    const std::string name = "Race " + std::to_string(round);
    // Each thread writes only its own element, and both are joined before either is read, so the
    // array needs no lock.
    PresetOutcome outcomes[2];
    std::thread first([&] { outcomes[0] = save(folder, name, 1.0f); });
    std::thread second([&] { outcomes[1] = save(folder, name, 2.0f); });
    first.join();
    second.join();
    const int written = std::holds_alternative<UserPreset>(outcomes[0]) +
                        std::holds_alternative<UserPreset>(outcomes[1]);
    const int found = std::holds_alternative<PresetExists>(outcomes[0]) +
                      std::holds_alternative<PresetExists>(outcomes[1]);
    // Neither save asks to replace, so exactly one may write. Two written would mean that one had
    // silently overwritten the other or made a second file.
    EXPECT_EQ(written, 1);
    EXPECT_EQ(found, 1);
  }
  const PresetListing listing = list_user_presets(folder);
  EXPECT_EQ(listing.presets.size(), 20u);
  EXPECT_TRUE(listing.problems.empty());
  EXPECT_EQ(files_in(folder).size(), 20u) << "no temporary file left";
}

TEST(UserPresets, AFolderWithBadFilesListsTheRestAndSaysWhy) {
  const TempDir home;
  const auto folder = home / "Presets";
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "Good")));
  // The first 100 bytes end before the object is closed, so the text is no longer JSON.
  write_file(folder / "truncated.zelvopreset", preset_text(1.0f, "Cut").substr(0, 100));
  write_file(folder / "empty.zelvopreset", "");
  write_file(folder / "array.zelvopreset", "[1,2,3]");
  write_file(folder / "unnamed.zelvopreset", "{\"params\":{}}");  // a state: its file name
  write_file(folder / "other.txt", "not looked at");
  // A directory with the right extension yields neither a preset nor a problem, like the text file
  // above.
  std::filesystem::create_directories(folder / "folder.zelvopreset");
  const PresetListing listing = list_user_presets(folder);
  std::vector<std::string> names;
  for (const UserPreset& preset : listing.presets) names.push_back(preset.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Good", "unnamed"}));
  std::vector<std::string> problems = listing.problems;
  // Sorted because the problems may follow the order in which the directory was walked. Each
  // starts with its file name, so the expected list is in the order of those names.
  std::sort(problems.begin(), problems.end());
  EXPECT_EQ(problems,
            (std::vector<std::string>{"array.zelvopreset: not a preset (not a JSON object)",
                                      "empty.zelvopreset: not a preset (not a JSON object)",
                                      "truncated.zelvopreset: not a preset (not a JSON object)"}));
}

TEST(UserPresets, AFolderThatCannotBeUsedIsSaidSoAndNothingIsWritten) {
  const TempDir home;
  // A plain file in the folder's place makes both operations fail: it cannot be listed, and no
  // folder can be made beneath it.
  write_file(home / "file", "a file where the folder should be");
  const auto folder = home / "file" / "Presets";
  const PresetListing listing = list_user_presets(home / "file");
  ASSERT_EQ(listing.problems.size(), 1u);
  EXPECT_NE(listing.problems[0].find("Cannot read the preset folder"), std::string::npos)
      << listing.problems[0];
  const auto saved = save(folder, "Anything");
  ASSERT_TRUE(std::holds_alternative<PresetFailure>(saved));
  EXPECT_NE(std::get<PresetFailure>(saved).message.find("Cannot make the preset folder"),
            std::string::npos)
      << std::get<PresetFailure>(saved).message;
}

#ifndef _WIN32  // a file size cap stands in for a full disk
TEST(UserPresets, AFullDiskKeepsTheEarlierPresetAndLeavesNoPartialFile) {
  const TempDir home;
  const auto folder = home / "Presets";
  ASSERT_TRUE(std::holds_alternative<UserPreset>(save(folder, "Kept", 1.0f)));
  const std::string kept = text_of(folder / "Kept.zelvopreset");
  // The limit holds for the whole process, so the old one is kept and put back right after the two
  // saves, ahead of the assertions on them; one that fails there cannot leave the cap on for later
  // tests.
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  ::signal(SIGXFSZ, SIG_IGN);
  // Going past the limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write returns an error instead, as it does on a full disk.
  rlimit capped = before;
  // Only the soft limit is lowered, since a process without privileges may raise it again up to
  // the hard one. 100 bytes is less than a preset's text takes.
  capped.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &capped), 0);
  const PresetOutcome replaced = save(folder, "Kept", 2.0f, true);
  const PresetOutcome added = save(folder, "New", 2.0f);
  ::setrlimit(RLIMIT_FSIZE, &before);
  for (const PresetOutcome* outcome : {&replaced, &added}) {
    ASSERT_TRUE(std::holds_alternative<PresetFailure>(*outcome));
    EXPECT_NE(std::get<PresetFailure>(*outcome).message.find("Failed to write"), std::string::npos)
        << std::get<PresetFailure>(*outcome).message;
  }
  EXPECT_EQ(text_of(folder / "Kept.zelvopreset"), kept);
  // The failed save of New leaves no file under its name, and neither save leaves a temporary one.
  EXPECT_EQ(files_in(folder), std::vector<std::string>{"Kept.zelvopreset"});
}
#endif

// Runs the commit with and without a file at the target. The target's text is read while the
// OutputFile still exists, so the commit itself, not the destructor, must have put it in place.
TEST(OutputFiles, ACommitThatMustNotReplaceKeepsWhatIsThere) {
  const TempDir dir;
  for (const bool there : {false, true}) {
    SCOPED_TRACE(there);
    const auto target = dir / (there ? "there.txt" : "new.txt");
    if (there) write_file(target, "first");
    auto created = platform::OutputFile::create(target);
    ASSERT_TRUE(std::holds_alternative<platform::OutputFile>(created));
    auto& out = std::get<platform::OutputFile>(created);
    std::fputs("second", out.stream());
    const auto committed = out.commit_without_replacing();
    EXPECT_EQ(std::holds_alternative<platform::OutputFile::TargetExists>(committed), there);
    EXPECT_EQ(text_of(target), there ? "first" : "second");
  }
  // By now both OutputFile objects are destroyed, so the refused commit's temporary file must be
  // gone too.
  EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"new.txt", "there.txt"}));
}

TEST(UserPresets, TheFolderIsInTheUsersData) {
  const test::UserDataHome home;
  EXPECT_EQ(user_preset_folder(), home.presets());
#ifndef _WIN32
  // $XDG_DATA_HOME when it is absolute, else ~/.local/share; nothing without either.
  const char* home_now = std::getenv("HOME");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string saved_home = home_now != nullptr ? home_now : "";
  ::setenv("XDG_DATA_HOME", "relative/data", 1);
  ::setenv("HOME", "/home/someone", 1);
  // The relative XDG_DATA_HOME is passed over and HOME decides. With HOME removed as well, there
  // is no folder to name and the result is empty.
  EXPECT_EQ(platform::user_data_folder(), std::filesystem::path("/home/someone/.local/share"));
  ::unsetenv("HOME");
  EXPECT_FALSE(platform::user_data_folder());
  ::setenv("HOME", saved_home.c_str(), 1);
#endif
}

}  // namespace
}  // namespace zelvo::instrument
