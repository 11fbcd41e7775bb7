// What the tool does with the files around it: special files are refused at once,
// a failed run loses nothing, long renders stay readable, the sample is found again.
#include <gtest/gtest.h>

#include "support/sound_file.h"
#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "params/json_text.h"
#include "support/audio_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "zelvo/wav_writer.h"

namespace {

using zelvo::test::read_text_file;
using zelvo::test::run_zelvo;
using zelvo::test::TempDir;
using zelvo::test::ToolRun;

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

#ifndef _WIN32
// A listening socket at `path`, kept open for the object's life.
class SocketFile {
 public:
  explicit SocketFile(const std::filesystem::path& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  }
  ~SocketFile() { ::close(fd_); }

 private:
  int fd_;
};

#endif

enum class Special { Fifo, Folder, Device, Socket };

struct SpecialCase {
  Special kind;
  const char* text;  // what the refusal says
};

// Windows has folders among these, but no FIFOs, sockets or device links in its
// file system.
constexpr SpecialCase kSpecialFiles[] = {
#ifndef _WIN32
    {Special::Fifo, "Is a named pipe"},
    {Special::Device, "Is a device"},  // a link to an endless device
    {Special::Socket, "Is a socket"},
#endif
    {Special::Folder, "Is a directory"},
};

struct InputOption {
  const char* option;
  const char* name;     // the special file's name, with the extension the option wants
  const char* refusal;  // how the message starts
};

constexpr InputOption kInputs[] = {
    {"--sample", "special.wav", "ERROR: Failed to stat file: "},
    {"--midi", "special.mid", "ERROR: Failed to open MIDI file: "},
    {"--state", "special.json", "ERROR: Failed to read state file "},
};

// Samples, MIDI files and states that are FIFOs, folders, devices or sockets are
// refused at once with the cause, not read (a FIFO would block forever, a device
// never end).
TEST(ZelvoFiles, SpecialFilesAreRefusedAtOnceWithTheirCause) {
  for (const InputOption& input : kInputs) {
    for (const SpecialCase& special : kSpecialFiles) {
      SCOPED_TRACE(std::string(input.option) + " " + special.text);
      TempDir dir;
      const auto path = dir / input.name;
#ifndef _WIN32
      std::optional<SocketFile> socket;
#endif
      switch (special.kind) {
        case Special::Folder:
          std::filesystem::create_directory(path);
          break;
#ifndef _WIN32
        case Special::Fifo:
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
          break;
        case Special::Device:
          std::filesystem::create_symlink("/dev/zero", path);
          break;
        case Special::Socket:
          socket.emplace(path);
          break;
#else
        default:
          break;
#endif
      }
      const ToolRun run =
          run_zelvo({"render", input.option, path.string(), "-o", (dir / "o.wav").string()});
      EXPECT_EQ(run.status, 1) << run.err;
      EXPECT_EQ(run.err.rfind(input.refusal, 0), 0u) << run.err;
      EXPECT_NE(run.err.find(special.text), std::string::npos) << run.err;
      EXPECT_FALSE(std::filesystem::exists(dir / "o.wav"));
    }
  }
}

TEST(ZelvoFiles, StateFilesBeyondThePluginsCapAreRefused) {
  TempDir dir;
  const auto big = dir / "big.json";
  write_file(big, "{}");
  std::filesystem::resize_file(big, (64u << 20) + 1);  // sparse: costs no disk
  const ToolRun run =
      run_zelvo({"render", "--state", big.string(), "-o", (dir / "o.wav").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("64 MiB"), std::string::npos) << run.err;
}

TEST(ZelvoFiles, StatesThatAreNoStateSayWhy) {
  TempDir dir;
  const struct {
    std::string text;
    const char* reason;
  } cases[] = {
      {R"({"params":{"tune":{"f32":1e400}}})", "(a number out of range)"},
      {std::string(1 << 20, '['), "(nested too deeply)"},
      {"[1, 2]", "(not a JSON object)"},
      // A WAV file given by mistake, whatever brackets its samples hold.
      {std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(64, '['), "(not a JSON object)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    write_file(dir / "s.json", c.text);
    const ToolRun run = run_zelvo({"render", "--state", (dir / "s.json").string(), "--length",
                                   "0.1", "-o", (dir / "o.wav").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
}

// Files in `dir` other than `kept`: partial outputs and temporary files left behind.
std::vector<std::string> other_files(const TempDir& dir, const std::vector<std::string>& kept) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) others.push_back(name);
  }
  return others;
}

// A run that fails, early or while writing, leaves the previous outputs as they
// were and nothing half-written beside them.
TEST(ZelvoFiles, AFailedRunKeepsThePreviousOutputs) {
  TempDir dir;
  const std::string wav = (dir / "keep.wav").string();
  const std::string state = (dir / "keep.json").string();
  const std::string trace = (dir / "keep.tsv").string();
  const std::vector<std::string> before_args = {
      "render", "--note", "60:0:1", "--trace", trace, "--save-state", state, "-o", wav};
  ASSERT_EQ(run_zelvo(before_args).status, 0);
  const std::string wav_bytes = read_text_file(wav);
  const std::string state_bytes = read_text_file(state);
  const std::string trace_bytes = read_text_file(trace);

  const struct {
    const char* why;
    std::vector<std::string> args;
    zelvo::test::ToolSetting setting;
  } failures[] = {
      {"a trace that cannot be created",
       {"render", "--set", "tune=3", "--save-state", state, "--trace", "/missing/t.tsv", "-o", wav},
       {}},
      {"a state that cannot be saved",
       {"render", "--set", "tune=3", "--trace", trace, "--save-state", "/missing/s.json", "-o",
        wav},
       {}},
      {"a MIDI file that cannot be read",
       {"render", "--midi", (dir / "gone.mid").string(), "--save-state", state, "-o", wav},
       {}},
#ifndef _WIN32  // no file size cap to run a program with
      {"a full disk while rendering",
       {"render", "--set", "tune=3", "--length", "30", "--trace", trace, "--save-state", state,
        "-o", wav},
       {{}, 1024}},
#endif
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.why);
    const ToolRun run = run_zelvo(failure.args, failure.setting);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.rfind("ERROR: ", 0), 0u) << run.err;
    EXPECT_EQ(read_text_file(wav), wav_bytes);
    EXPECT_EQ(read_text_file(state), state_bytes);
    EXPECT_EQ(read_text_file(trace), trace_bytes);
    EXPECT_EQ(other_files(dir, {"keep.wav", "keep.json", "keep.tsv"}), std::vector<std::string>{});
  }
}

#ifndef _WIN32  // POSIX permission bits
TEST(ZelvoFiles, OutputsKeepThePermissionsOfTheFilesTheyReplace) {
  TempDir dir;
  const auto wav = dir / "out.wav";
  ASSERT_EQ(run_zelvo({"render", "-o", wav.string()}).status, 0);
  EXPECT_EQ(std::filesystem::status(wav).permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::others_read)
      << "a new output is readable as any new file is";
  std::filesystem::permissions(
      wav, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_EQ(run_zelvo({"render", "-o", wav.string()}).status, 0);
  EXPECT_EQ(std::filesystem::status(wav).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
#endif

std::FILE* new_binary_file(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"wb");
#else
  return std::fopen(path.c_str(), "wb");
#endif
}

// Past 4 GiB of data a plain WAV's sizes wrap: such renders are written as RF64;
// everything shorter stays a plain WAV.
TEST(ZelvoFiles, RendersBeyondTheWavLimitAreRf64) {
  using zelvo::cli::needs_rf64;
  const std::uint64_t three_hours = 3ull * 3600 * 44100;
  const std::uint64_t four_hours = 4ull * 3600 * 44100;
  EXPECT_FALSE(needs_rf64(three_hours));
  EXPECT_TRUE(needs_rf64(four_hours));
  std::uint64_t largest_plain = three_hours;
  while (!needs_rf64(largest_plain + 1)) ++largest_plain;
  // The data and the header's other chunks fit the 32-bit RIFF size.
  EXPECT_LE(largest_plain * 8 + 1024, 0xFFFFFFFFull);

  TempDir dir;
  const auto path = dir / "long.wav";
  {
    std::FILE* file = new_binary_file(path);
    ASSERT_NE(file, nullptr);
    zelvo::cli::WavWriter writer(fileno(file), 48000, true);
    ASSERT_TRUE(writer.ok());
    EXPECT_TRUE(writer.write({0.5f, -0.25f, 0.125f, 1.0f}));
    EXPECT_TRUE(writer.close());
    std::fclose(file);
  }
  EXPECT_EQ(read_text_file(path).substr(0, 4), "RF64");
  SF_INFO info{};
  SNDFILE* file = zelvo::test::open_sound_file(path, SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_RF64 | SF_FORMAT_FLOAT);
  std::vector<float> samples(4);
  EXPECT_EQ(sf_readf_float(file, samples.data(), 2), 2);
  sf_close(file);
  EXPECT_EQ(samples, (std::vector<float>{0.5f, -0.25f, 0.125f, 1.0f}));

  ASSERT_EQ(run_zelvo({"render", "-o", (dir / "short.wav").string()}).status, 0);
  EXPECT_EQ(read_text_file(dir / "short.wav").substr(0, 4), "RIFF");

  // Streamed, the header gives the sizes at once: RF64 for four hours, of which only
  // two frames come here (and the close says that the rest is missing).
  for (const std::uint64_t frames : {std::uint64_t{2}, four_hours}) {
    SCOPED_TRACE(frames);
    const auto streamed = dir / "streamed.wav";
    {
      std::FILE* out = new_binary_file(streamed);
      ASSERT_NE(out, nullptr);
      zelvo::cli::WavWriter writer(fileno(out), 48000, frames, zelvo::cli::WavWriter::Streamed{});
      ASSERT_TRUE(writer.ok());
      EXPECT_TRUE(writer.write({0.5f, -0.25f, 0.125f, 1.0f}));
      EXPECT_EQ(writer.close(), frames == 2);
      std::fclose(out);
    }
    const zelvo::test::SoundFileContent back = zelvo::test::read_sound_file(streamed);
    EXPECT_EQ(back.info.format, (frames == 2 ? SF_FORMAT_WAV : SF_FORMAT_RF64) | SF_FORMAT_FLOAT);
    EXPECT_EQ(back.info.samplerate, 48000);
    EXPECT_EQ(back.samples, (std::vector<float>{0.5f, -0.25f, 0.125f, 1.0f}));
  }
}

// Outputs that are no files are written as they go, with no temporary file beside
// them: the null device, standard output, a FIFO.
TEST(ZelvoFiles, DevicesPipesAndStandardOutputAreWrittenDirectly) {
  TempDir dir;
  const zelvo::test::ToolSetting in_dir{dir.path()};
  const auto render = [&](const std::string& out, const std::string& side_outputs) {
    return run_zelvo({"render", "--note", "60:0:0.2", "--length", "0.3", "--trace", side_outputs,
                      "--save-state", side_outputs, "-o", out},
                     in_dir);
  };
  ASSERT_EQ(render((dir / "file.wav").string(), (dir / "file.txt").string()).status, 0);
  const std::vector<float> rendered = zelvo::test::read_sound_file(dir / "file.wav").samples;
  ASSERT_EQ(rendered.size(), 2u * 13230);

#ifdef _WIN32
  const std::string null_device = "NUL";
#else
  const std::string null_device = "/dev/null";
#endif
  const ToolRun nowhere = render(null_device, null_device);
  EXPECT_EQ(nowhere.status, 0) << nowhere.err;
  EXPECT_EQ(nowhere.out.rfind("frames 13230 ", 0), 0u) << nowhere.out;

  // Standard output takes the WAV, so the summary goes to standard error.
  const ToolRun piped = render("-", null_device);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.rfind("frames 13230 ", 0), 0u) << piped.err;
  write_file(dir / "piped.wav", piped.out);
  EXPECT_EQ(zelvo::test::read_sound_file(dir / "piped.wav").samples, rendered);
  // And when it takes the trace: one line per block of 512 frames.
  const ToolRun traced =
      run_zelvo({"render", "--length", "0.3", "--trace", "-", "-o", null_device}, in_dir);
  ASSERT_EQ(traced.status, 0) << traced.err;
  EXPECT_EQ(zelvo::test::lines_of(traced.out).size(), 26u) << traced.out;
  EXPECT_EQ(traced.err.rfind("frames 13230 ", 0), 0u) << traced.err;

#ifndef _WIN32
  const auto fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string through_fifo;
  std::thread reader([&] { through_fifo = read_text_file(fifo); });
  const ToolRun fed = render(fifo.string(), null_device);
  // A run that never opened the FIFO would leave the reader waiting for a writer.
  if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
  reader.join();
  EXPECT_EQ(fed.status, 0) << fed.err;
  write_file(dir / "fifo.wav", through_fifo);
  EXPECT_EQ(zelvo::test::read_sound_file(dir / "fifo.wav").samples, rendered);
#endif
  EXPECT_EQ(other_files(dir, {"file.wav", "file.txt", "piped.wav", "fifo", "fifo.wav"}),
            std::vector<std::string>{});
}

// A state saved after --sample names the file that was loaded, wherever the tool
// ran, so that the project opens again from any folder.
TEST(ZelvoFiles, TheSavedSamplePathIsAbsolute) {
  TempDir dir;
  ASSERT_EQ(
      zelvo::test::write_tone_file(dir / "tone.wav", zelvo::test::AudioFormat::Wav, 44100, 1, 4410),
      "");
  const ToolRun run = run_zelvo(
      {"render", "--sample", "tone.wav", "--save-state", "s.json", "-o", "o.wav"}, {dir.path(), 0});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string state = read_text_file(dir / "s.json");
  const std::string expected =
      zelvo::params::json_quote(zelvo::params::json_quote((dir / "tone.wav").string()));
  EXPECT_NE(state.find(expected), std::string::npos) << state;
}

// A project whose sample cannot be loaded renders with the built-in sample, says
// so on one line with the load's own error, and keeps the path for the next save.
TEST(ZelvoFiles, ASavedSampleThatCannotBeLoadedIsNamedWithItsError) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.wav");
  write_file(dir / "text.wav", "no audio in here");
  write_file(dir / "huge.wav", "");
  std::filesystem::resize_file(dir / "huge.wav", 104857601);
  const struct {
    const char* name;
    const char* error;
  } cases[] = {
      {"missing.wav", "Failed to stat file: No such file or directory"},
      {"folder.wav", "Failed to stat file: Is a directory"},
      {"huge.wav", "Audio file exceeds 100 MB limit"},
      {"text.wav", "Unsupported audio format: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / c.name).string();
    write_file(dir / "project.json",
               R"({"fields":{"sample-path":)" +
                   zelvo::params::json_quote(zelvo::params::json_quote(path)) + "}}");
    const ToolRun run = run_zelvo({"render", "--state", (dir / "project.json").string(),
                                   "--save-state", (dir / "again.json").string(), "--length", "0.1",
                                   "-o", (dir / "o.wav").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected =
        "zelvo: warning: the saved sample " + path + " could not be loaded: " + c.error;
    EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err;
    EXPECT_EQ(zelvo::test::lines_of(run.err).size(), 1u) << run.err;
    EXPECT_NE(read_text_file(dir / "again.json")
                  .find(zelvo::params::json_quote(zelvo::params::json_quote(path))),
              std::string::npos);
  }
}

}  // namespace
