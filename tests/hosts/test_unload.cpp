// A host unloads the plug-in library while the instance it just destroyed was still
// restoring a large sample: nothing of the library may run once it is unmapped.
// This executable opens and closes the built libraries itself, so it runs apart
// from the suites that keep them loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "clap/entry.h"
#include "clap/ext/state.h"
#include "clap/plugin-factory.h"
#include "hosts/plugin_library.h"
#include "hosts/plugin_paths.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "support/audio_fixtures.h"
#include "support/temp_dir.h"

namespace zelvo::test {
namespace {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;
using namespace std::chrono_literals;

constexpr int kCycles = 4;
// Long enough for a thread left running to reach code that is no longer mapped.
constexpr auto kCrashWait = 300ms;

// 60 s of 192 kHz stereo: a decode that takes far longer than the unload.
const std::filesystem::path& large_sample() {
  // Both statics are built on the first call and last until the program exits, so the two tests
  // and all their cycles share one file. `dir` has to come first, because the initialiser of
  // `file` uses it.
  static const TempDir dir;
  static const std::filesystem::path file = [] {
    auto path = dir / "Large.wav";
    constexpr int kRate = 192000;
    const std::string error =
        write_tone_file(path, AudioFormat::Wav, kRate, 2, static_cast<std::size_t>(60 * kRate));
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda must
    // return a path. If the write fails, the test is marked failed and goes on with the path.
    EXPECT_EQ(error, "");
    return path;
  }();
  return file;
}

// Escapes quotes and backslashes alone, so C:\a becomes "C:\\a"; control characters pass through
// as they are.
std::string json_quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

// A saved project whose "sample-path" names the large file.
std::string project_state() {
  // Quoted twice, because the field's value is itself JSON text kept inside a JSON string:
  // /t/L.wav becomes "/t/L.wav" and then "\"/t/L.wav\"".
  return R"({"fields":{"sample-path":)" + json_quoted(json_quoted(large_sample().string())) + "}}";
}

// ---- CLAP

const void* host_get_extension(const clap_host_t*, const char*) { return nullptr; }
void host_request(const clap_host_t*) {}
// Static, so it outlives every plug-in created with it. It offers no extensions and ignores the
// restart, process and callback requests, so a restore cannot count on the host to call the
// plug-in back.
const clap_host_t kHost{CLAP_VERSION_INIT,
                        nullptr,
                        "zelvo unload host",
                        "Taluvane",
                        "https://taluvane.example",
                        "1.0",
                        &host_get_extension,
                        &host_request,
                        &host_request,
                        &host_request};

struct ReadStream {
  // Borrowed: the string must outlive the load that reads through it.
  const std::string* bytes;
  std::size_t position = 0;
};

int64_t read_stream(const clap_istream_t* stream, void* buffer, uint64_t size) {
  auto& s = *static_cast<ReadStream*>(stream->ctx);
  // `position` never passes the size, so the subtraction cannot wrap. At the end n is 0, which
  // CLAP takes as the end of the stream.
  const std::size_t n = std::min<std::size_t>(size, s.bytes->size() - s.position);
  std::memcpy(buffer, s.bytes->data() + s.position, n);
  s.position += n;
  return static_cast<int64_t>(n);
}

// One host session: open, instantiate, activate, load the project, destroy at once,
// deinit, close.
void clap_session(const std::string& state) {
  std::string error;
  void* library = open_library(kClapPluginPath, error);
  ASSERT_NE(library, nullptr) << error;
  const auto* entry =
      static_cast<const clap_plugin_entry_t*>(library_symbol(library, "clap_entry"));
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->init(kClapPluginPath));
  const auto* factory =
      static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  ASSERT_NE(factory, nullptr);
  const clap_plugin_t* plugin = factory->create_plugin(factory, &kHost, "example.taluvane.zelvo");
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 32, 512));
  const auto* state_ext =
      static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
  ASSERT_NE(state_ext, nullptr);
  ReadStream source{&state};
  const clap_istream_t stream{&source, &read_stream};
  // The plug-in is already active here, and nothing waits between this load and destroy, so that
  // the 60 s file is still being decoded when the instance goes. A wait or a small file would let
  // the restore finish first, and the test would prove nothing.
  EXPECT_TRUE(state_ext->load(plugin, &stream));
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  // deinit comes after the only instance is destroyed and before the close. `entry`, `factory` and
  // `plugin` point into the library and must not be used once it is unmapped.
  entry->deinit();
  EXPECT_TRUE(close_library(library));
}

// ---- VST3

class StateStream final : public sb::IBStream {
 public:
  explicit StateStream(std::string bytes) : bytes_(std::move(bytes)) {}
  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override {
    if (std::memcmp(wanted, sb::FUnknown::iid, sizeof(sb::TUID)) == 0 ||
        std::memcmp(wanted, sb::IBStream::iid, sizeof(sb::TUID)) == 0) {
      *obj = this;
      return sb::kResultOk;
    }
    *obj = nullptr;
    return sb::kNoInterface;
  }
  // The stream lives on the stack of vst3_session, so the count is constant and release never
  // deletes it.
  sb::uint32 PLUGIN_API addRef() override { return 1; }
  sb::uint32 PLUGIN_API release() override { return 1; }
  sb::tresult PLUGIN_API read(void* buffer, sb::int32 count, sb::int32* done) override {
    // A negative count becomes 0 before the cast; -1 would otherwise turn into a huge size_t. At
    // the end of the bytes a read still returns kResultOk, with 0 in `done`, and that is how a
    // reader sees the end.
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(count, 0)), bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    if (done != nullptr) *done = static_cast<sb::int32>(n);
    return sb::kResultOk;
  }
  sb::tresult PLUGIN_API write(void*, sb::int32, sb::int32*) override { return sb::kResultFalse; }
  sb::tresult PLUGIN_API seek(sb::int64, sb::int32, sb::int64*) override {
    return sb::kResultFalse;
  }
  sb::tresult PLUGIN_API tell(sb::int64* pos) override {
    if (pos == nullptr) return sb::kInvalidArgument;
    *pos = static_cast<sb::int64>(position_);
    return sb::kResultOk;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// Sixteen characters of class id and the terminating zero.
constexpr char kVst3ClassId[17] = "qorTlvneZelvo001";

void vst3_session(const std::string& state) {
  std::string error;
  void* library = open_library(kVst3BinaryPath, error);
  ASSERT_NE(library, nullptr) << error;
  auto* get_factory = reinterpret_cast<GetFactoryProc>(library_symbol(library, "GetPluginFactory"));
  ASSERT_NE(get_factory, nullptr);
  // The module has to be entered before the factory function is called; only its address is looked
  // up earlier.
  ASSERT_TRUE(enter_vst3_module(library));
  sb::IPluginFactory* factory = get_factory();
  ASSERT_NE(factory, nullptr);
  void* object = nullptr;
  ASSERT_EQ(factory->createInstance(kVst3ClassId, vst::IComponent::iid, &object), sb::kResultOk);
  auto* component = static_cast<vst::IComponent*>(object);
  ASSERT_EQ(component->initialize(nullptr), sb::kResultOk);
  void* processor_object = nullptr;
  ASSERT_EQ(component->queryInterface(vst::IAudioProcessor::iid, &processor_object), sb::kResultOk);
  auto* processor = static_cast<vst::IAudioProcessor*>(processor_object);
  vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, 512, 48000.0};
  EXPECT_EQ(processor->setupProcessing(setup), sb::kResultOk);
  EXPECT_EQ(component->setActive(true), sb::kResultOk);
  StateStream stream(state);
  EXPECT_EQ(component->setState(&stream), sb::kResultOk);
  component->setActive(false);
  component->terminate();
  // Three references were taken: the component's from createInstance, the processor's from
  // queryInterface and the factory's own. Each is given back before the module exits, since an
  // object still alive then would outlast its code.
  processor->release();
  component->release();
  factory->release();
  EXPECT_TRUE(exit_vst3_module(library));
  EXPECT_TRUE(close_library(library));
}

// Load and unload a few times; a thread left running would crash the next cycle
// at the latest, and a library that stays mapped would make the test prove nothing.
void unload_cycles(void (*session)(const std::string&), const char* library) {
  const std::string state = project_state();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    session(state);
    std::this_thread::sleep_for(kCrashWait);
    ASSERT_FALSE(is_library_loaded(library)) << "closing left the library loaded";
  }
}

TEST(Unload, ClapLibraryGoesWhileARestoreRuns) { unload_cycles(&clap_session, kClapPluginPath); }

TEST(Unload, Vst3LibraryGoesWhileARestoreRuns) { unload_cycles(&vst3_session, kVst3BinaryPath); }

}  // namespace
}  // namespace zelvo::test
