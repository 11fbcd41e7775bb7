// The CLAP plug-in as a host sees it: loaded with dlopen, driven through its
// entry, factory and extensions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/clap_host.h"
#include "hosts/expected_params.h"

namespace zelvo::test {
namespace {

// The window API the editor embeds through on this system.
#ifdef _WIN32
constexpr const char* kNativeWindowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kNativeWindowApi = CLAP_WINDOW_API_X11;
#endif

class Clap : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(clap_library().factory, nullptr) << clap_library().error; }
};

std::vector<std::string> features(const clap_plugin_descriptor_t& d) {
  std::vector<std::string> list;
  for (const char* const* f = d.features; f != nullptr && *f != nullptr; ++f) list.emplace_back(*f);
  return list;
}

TEST_F(Clap, DescribesTheInstrument) {
  const clap_plugin_factory_t* factory = clap_library().factory;
  ASSERT_EQ(factory->get_plugin_count(factory), 1u);
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
  EXPECT_STREQ(d->id, kClapId);
  EXPECT_STREQ(d->name, "Taluvane Zelvo");
  EXPECT_STREQ(d->vendor, "Taluvane");
  EXPECT_STREQ(d->version, "1.2.0");
  EXPECT_STREQ(d->description,
               "Vintage Amiga/SP-1200/MPC-60 sampler with cyclic timestretch, auto-slicer, and "
               "Auto-Tune to C");
  EXPECT_STREQ(d->url, "https://taluvane.example");
  EXPECT_STREQ(d->manual_url, d->url);
  EXPECT_STREQ(d->support_url, d->url);
  EXPECT_EQ(features(*d), (std::vector<std::string>{"instrument", "sampler", "stereo"}));
  // The entry knows no other factory.
  EXPECT_EQ(clap_library().entry->get_factory("clap.plugin-factory.other"), nullptr);
}

TEST_F(Clap, CreatesOnlyOnAnExactIdMatch) {
  for (const char* id : {"example.taluvane.zelv", "example.taluvane.zelvo ",
                         "EXAMPLE.TALUVANE.ZELVO", "example.taluvane.zelvo.x", ""}) {
    EXPECT_FALSE(ClapPlugin(id).created()) << '"' << id << '"';
  }
  const clap_plugin_factory_t* factory = clap_library().factory;
  EXPECT_EQ(factory->create_plugin(factory, clap_test_host(), nullptr), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, nullptr, kClapId), nullptr);
  EXPECT_TRUE(ClapPlugin(kClapId).created());
}

TEST_F(Clap, OffersPortsParamsStateAndAnEditor) {
  ClapPlugin plugin;
  ASSERT_TRUE(plugin.created());
  const clap_plugin_t* raw = plugin.raw();
  // The editor, for every host; whether it can be drawn is create's to say (see
  // the editor's format tests).
  const clap_plugin_gui_t* gui = plugin.gui();
  ASSERT_NE(gui, nullptr);
  EXPECT_TRUE(gui->is_api_supported(raw, kNativeWindowApi, false));
  EXPECT_NE(ClapPlugin(kClapId, nullptr, {.timer_support = false}).gui(), nullptr);
  EXPECT_EQ(plugin.extension<void>("clap.voice-info"), nullptr);
  EXPECT_EQ(plugin.extension<void>("clap.tail"), nullptr);
  EXPECT_NE(plugin.extension<void>(CLAP_EXT_STATE), nullptr);

  const auto* audio = plugin.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->count(raw, true), 0u);
  ASSERT_EQ(audio->count(raw, false), 1u);
  clap_audio_port_info_t port{};
  ASSERT_TRUE(audio->get(raw, 0, false, &port));
  EXPECT_STREQ(port.name, "Output");
  EXPECT_EQ(port.channel_count, 2u);
  EXPECT_STREQ(port.port_type, CLAP_PORT_STEREO);
  EXPECT_EQ(port.flags, CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS);
  EXPECT_EQ(port.in_place_pair, CLAP_INVALID_ID);
  EXPECT_FALSE(audio->get(raw, 1, false, &port));
  EXPECT_FALSE(audio->get(raw, 0, true, &port));

  const auto* notes = plugin.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->count(raw, false), 0u);
  ASSERT_EQ(notes->count(raw, true), 1u);
  clap_note_port_info_t note_port{};
  ASSERT_TRUE(notes->get(raw, 0, true, &note_port));
  EXPECT_STREQ(note_port.name, "Note Input");
  EXPECT_EQ(note_port.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
  EXPECT_EQ(note_port.preferred_dialect, static_cast<uint32_t>(CLAP_NOTE_DIALECT_CLAP));

  const auto* latency = plugin.extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
  ASSERT_NE(latency, nullptr);
  ASSERT_TRUE(plugin.activate(48000.0, 512));
  EXPECT_EQ(latency->get(raw), 0u);
  // No tail is ever asked for, even while a note sounds.
  ClapEvents events;
  events.note_on(0, 60, 1.0);
  std::vector<float> left(512), right(512);
  float* outputs[2] = {left.data(), right.data()};
  EXPECT_EQ(plugin.process(outputs, 2, 512, events), CLAP_PROCESS_CONTINUE);
}

TEST_F(Clap, AGuiThatCannotOpenItsWindowIsRefused) {
  // No window with this id exists (nor, maybe, a display): set_parent fails and
  // leaves nothing running.
  ClapPlugin plugin;
  const clap_plugin_gui_t* gui = plugin.gui();
  ASSERT_TRUE(gui->create(plugin.raw(), kNativeWindowApi, false));
  clap_window_t parent{};
  parent.api = kNativeWindowApi;
#ifdef _WIN32
  parent.win32 = reinterpret_cast<clap_hwnd>(std::uintptr_t{0x7ffffff1});
#else
  parent.x11 = 0x7ffffff1;
#endif
  EXPECT_FALSE(gui->set_parent(plugin.raw(), &parent));
  EXPECT_TRUE(plugin.host().timers().empty());
  EXPECT_TRUE(plugin.host().fds().empty());
  gui->destroy(plugin.raw());
}

// The CLAP flags of a row's flags.
clap_param_info_flags clap_flags(unsigned flags) {
  clap_param_info_flags out = 0;
  if (flags & kAutomatable) out |= CLAP_PARAM_IS_AUTOMATABLE;
  if (flags & kModulatable) out |= CLAP_PARAM_IS_MODULATABLE;
  if (flags & kStepped) out |= CLAP_PARAM_IS_STEPPED;
  return out;
}

TEST_F(Clap, ParameterTableMatchesTheInstrument) {
  ClapPlugin plugin;
  ASSERT_TRUE(plugin.created());
  ASSERT_EQ(plugin.params().count(plugin.raw()), kExpectedParams.size());
  EXPECT_FALSE(plugin.info_at(static_cast<std::uint32_t>(kExpectedParams.size())));
  for (std::uint32_t i = 0; i < kExpectedParams.size(); ++i) {
    const ExpectedParam& e = kExpectedParams[i];
    SCOPED_TRACE(std::string(e.id));
    const auto info = plugin.info_at(i);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, expected_numeric_id(e));
    EXPECT_STREQ(info->name, std::string(e.name).c_str());
    EXPECT_STREQ(info->module, "");
    EXPECT_EQ(info->flags, clap_flags(e.flags));
    if (e.steps > 0) {
      // Stepped values are the steps themselves: 0..count-1.
      EXPECT_EQ(info->min_value, 0.0);
      EXPECT_EQ(info->max_value, e.steps);
      EXPECT_EQ(info->default_value, e.default_plain);
    } else {
      // Continuous values are normalized, so that hosts automate the skew.
      EXPECT_EQ(info->min_value, 0.0);
      EXPECT_EQ(info->max_value, 1.0);
      EXPECT_NEAR(info->default_value, expected_normalized_default(e), 1e-6);
    }
    EXPECT_EQ(plugin.value(info->id), info->default_value);
    EXPECT_EQ(plugin.text(info->id, info->min_value), e.min_text);
    EXPECT_EQ(plugin.text(info->id, info->max_value), e.max_text);
    EXPECT_EQ(plugin.text(info->id, info->default_value), e.default_text);
  }
  EXPECT_EQ(expected_numeric_id("led"), 107019u);
}

struct TypedText {
  const char* id;
  const char* typed;
  const char* shown;  // the text of the value read back
};

// Typed text is read in plain units, with an optional unit suffix, and clamped.
// (How percentages read is the parameter model's own business, covered there.)
constexpr TypedText kTypedTexts[] = {
    {"cutoff", "999", "999.0 Hz"},  {"cutoff", "1000", "1.0 kHz"},
    {"cutoff", "5", "80.0 Hz"},     {"tune", "-0.001", "0.00 st"},
    {"tune", "7 st", "7.00 st"},    {"grain", "1000", "150 ms"},
    {"bits", "12 bit", "12.0 bit"}, {"out_gain", "-100", "-24.0 dB"},
    {"atk", " 0.5 ", "0.500 s"},    {"play_mode", "Slice", "Slice"},
    {"dac", "mpc60", "MPC-60"},     {"dac", "SP-1200", "SP-1200"},
    {"flt_mode", "bp", "BP"},       {"led", "Off", "Off"},
};

TEST_F(Clap, TextsAreReadInPlainUnits) {
  ClapPlugin plugin;
  for (const TypedText& t : kTypedTexts) {
    SCOPED_TRACE(std::string(t.id) + " <- " + t.typed);
    const clap_id id = expected_numeric_id(t.id);
    const auto value = plugin.parse(id, t.typed);
    ASSERT_TRUE(value);
    EXPECT_EQ(plugin.text(id, *value), t.shown);
  }
  EXPECT_FALSE(plugin.parse(expected_numeric_id("cutoff"), "loud"));
  EXPECT_FALSE(plugin.parse(expected_numeric_id("dac"), "Amiga 1000"));
  EXPECT_FALSE(plugin.parse(12345, "1"));
  EXPECT_FALSE(plugin.text(12345, 0.5));
  EXPECT_FALSE(plugin.text(expected_numeric_id("tune"), std::nan("")));
}

// As validators check: every value's text reads back to a value with the same text.
TEST_F(Clap, EveryParameterTextReadsBack) {
  ClapPlugin plugin;
  for (std::uint32_t i = 0; i < kExpectedParams.size(); ++i) {
    const auto info = plugin.info_at(i);
    ASSERT_TRUE(info);
    const bool stepped = info->flags & CLAP_PARAM_IS_STEPPED;
    const int points = stepped ? static_cast<int>(info->max_value) : 16;
    for (int k = 0; k <= points; ++k) {
      const double value = stepped ? k : static_cast<double>(k) / points;
      const auto shown = plugin.text(info->id, value);
      ASSERT_TRUE(shown) << info->name;
      const auto back = plugin.parse(info->id, shown->c_str());
      ASSERT_TRUE(back) << info->name << ": " << *shown;
      EXPECT_EQ(plugin.text(info->id, *back), shown) << info->name;
    }
  }
}

TEST_F(Clap, FlushWithoutAudioAppliesParameterChanges) {
  ClapPlugin plugin;
  const clap_id tune = expected_numeric_id("tune");
  const clap_id mode = expected_numeric_id("play_mode");
  ClapEvents events;
  events.param_value(0, tune, 0.75);
  events.param_value(0, mode, 2.0);
  plugin.flush(events);  // inactive: on the main thread
  EXPECT_EQ(plugin.value(tune), 0.75);
  EXPECT_EQ(plugin.value(mode), 2.0);

  ASSERT_TRUE(plugin.activate(44100.0, 256));
  events.clear();
  events.param_value(0, tune, 0.25);
  EXPECT_EQ(plugin.process(nullptr, 0, 0, events), CLAP_PROCESS_CONTINUE);  // no buffers at all
  EXPECT_EQ(plugin.value(tune), 0.25);
}

// What only CLAP can send wrong: events of another event space, records shorter
// than their type, times far beyond the block. They change nothing and play
// nothing; the valid event beside them still applies.
TEST_F(Clap, IgnoresForeignShortAndFarEvents) {
  ClapPlugin plugin;
  ASSERT_TRUE(plugin.activate(44100.0, 64));
  const clap_id cutoff = expected_numeric_id("cutoff");
  const clap_id tune = expected_numeric_id("tune");
  ClapEvents events;
  clap_event_param_value_t foreign{};
  foreign.header = {sizeof foreign, 0, 7, CLAP_EVENT_PARAM_VALUE, 0};  // another event space
  foreign.param_id = cutoff;
  foreign.value = 0.0;
  events.raw(foreign.header, sizeof foreign);
  clap_event_param_value_t short_record = foreign;
  short_record.header = {8, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};  // too short
  events.raw(short_record.header, sizeof short_record);
  events.note_on(1u << 31, 62, 1.0);
  events.param_value(0, tune, 0.75);
  std::vector<float> left(64, 1.0f), right(64, 1.0f);
  float* outputs[2] = {left.data(), right.data()};
  EXPECT_EQ(plugin.process(outputs, 2, 64, events), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(plugin.value(cutoff), 1.0);
  EXPECT_EQ(plugin.value(tune), 0.75);
  EXPECT_EQ(left, std::vector<float>(64, 0.0f)) << "no note should sound";
}

// Host modulation moves the value the engine reads, never the value hosts see or save.
TEST_F(Clap, ModulationLeavesTheSavedValueAlone) {
  ClapPlugin plugin;
  ASSERT_TRUE(plugin.activate(44100.0, 64));
  const clap_id tune = expected_numeric_id("tune");
  const auto before = plugin.save_state();
  ClapEvents events;
  events.param_mod(0, tune, 0.25);
  std::vector<float> left(64), right(64);
  float* outputs[2] = {left.data(), right.data()};
  plugin.process(outputs, 2, 64, events);
  EXPECT_EQ(plugin.value(tune), 0.5);
  EXPECT_EQ(plugin.save_state(), before);
}

}  // namespace
}  // namespace zelvo::test
