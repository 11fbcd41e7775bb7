/*
 * Checks the JSON text that a sampler instance is saved to and loaded from. Parameters are stored
 * as tagged values, while the sample path and the editor state are fields whose strings hold JSON
 * of their own. Most tests set up an instance, load a text and then look at the values, at the
 * load report or at a second save. A text that cannot be read as a state is refused whole and
 * changes nothing; within an accepted text, unusable members are skipped one by one and the others
 * still apply.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "instrument/sampler_engine.h"
#include "instrument/sampler_state.h"
#include "params/json_text.h"

namespace zelvo::instrument {
namespace {

// The whole text of an untouched instance, with parameters in alphabetical order of ID and choices
// saved by their ID, not their index. The editor state carries no zoom here; a text without one
// loads as zoom 1. The path is an empty JSON string inside a JSON string, hence the escaped
// quotes.
constexpr const char* kFreshState =
    R"({"version":"1.2.0","params":{"atk":{"f32":0.002},"bits":{"f32":8},"cutoff":{"f32":20000},)"
    R"("dac":{"string":"amiga500"},"dec":{"f32":0.25},"end":{"f32":1},"flt_mode":{"string":"lp"},)"
    R"("glide":{"f32":0},"grain":{"f32":45},"jitter":{"f32":0},"led":{"bool":true},)"
    R"("loop":{"bool":false},"loop_xfade":{"f32":5},"mono":{"bool":false},"out_gain":{"f32":0},)"
    R"("play_mode":{"string":"chromatic"},"rate":{"f32":22050},"rel":{"f32":0.08},"res":{"f32":0.1},)"
    R"("reverse":{"bool":false},"slice_choke":{"bool":true},"speed":{"f32":0.5},"start":{"f32":0},)"
    R"("stretch":{"bool":false},"sus":{"f32":0.85},"sync":{"string":"off"},"tune":{"f32":0},)"
    R"("vel_flt":{"f32":0}},)"
    R"("fields":{"editor-state":"{\"size\":[840,518]}","sample-path":"\"\""}})";

TEST(State, AFreshInstanceSavesEveryDefault) {
  SamplerEngine plugin;
  // Compares the full text, so a new parameter or a changed default has to be entered in
  // kFreshState too.
  EXPECT_EQ(save_state(plugin), kFreshState);
}

// Every parameter away from its default, host modulation on one of them, a path
// that needs escaping twice and another editor size.
void change_everything(SamplerEngine& plugin) {
  SamplerParams& p = *plugin.params();
  // Each parameter gets its own position. For the 28 in kFreshState the last is 0.13 + 27 * 0.031
  // = 0.967, still below the top of the normalized range.
  float n = 0.13f;
  for (params::Param* param : p.all()) {
    param->set_normalized(n);
    n += 0.031f;
  }
  p.cutoff.set_modulation_offset(0.25f);
  p.sample_path->set(R"(C:\Samples\"live" take\kick\u0041 ü.wav)");
  p.editor_state->set(1234, 777);
  p.editor_state->set_zoom(1.75f);
}

TEST(State, ASavedStateLoadsBackToTheSameText) {
  SamplerEngine source;
  change_everything(source);
  const std::string saved = save_state(source);
  // The path is escaped once as a JSON string and once more inside the field's text.
  EXPECT_NE(saved.find(R"("sample-path":"\"C:\\\\Samples\\\\\\\"live\\\" take)"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\"cutoff\":{\"f32\":" +
                       params::json_number(source.params()->cutoff.unmodulated_plain()) + "}"),
            std::string::npos)
      << "the unmodulated value is saved";

  SamplerEngine copy;
  const params::StateLoadReport report = load_state(copy, saved);
  EXPECT_TRUE(report.accepted);
  EXPECT_TRUE(report.skipped.empty());
  // Saving the copy again compares every stored value at once; the checks below name the ones with
  // text or fields of their own.
  EXPECT_EQ(save_state(copy), saved);
  EXPECT_EQ(copy.params()->sample_path->get(), source.params()->sample_path->get());
  EXPECT_EQ(copy.params()->editor_state->get().width, 1234u);
  EXPECT_EQ(copy.params()->editor_state->get().height, 777u);
  EXPECT_NE(saved.find(R"("editor-state":"{\"size\":[1234,777],\"zoom\":1.75}")"),
            std::string::npos)
      << saved;
  EXPECT_EQ(copy.params()->editor_state->zoom(), 1.75f);
}

TEST(State, NumbersAreTheShortestTextOfTheFloat) {
  SamplerEngine plugin;
  plugin.params()->res.set_plain(0.1f);
  plugin.params()->atk.set_plain(1.0f / 3.0f);
  const std::string saved = save_state(plugin);
  EXPECT_NE(saved.find(R"("res":{"f32":0.1})"), std::string::npos) << saved;
  EXPECT_NE(saved.find(R"("atk":{"f32":0.33333334})"), std::string::npos) << saved;
  SamplerEngine copy;
  load_state(copy, saved);
  // Eight digits are enough to get the very same float back, so this compares exactly and not
  // within a tolerance.
  EXPECT_EQ(copy.params()->atk.value(), 1.0f / 3.0f);

  // The one pair of floats whose shortest text, read into a double and narrowed,
  // lands on the neighbouring float: written with the double's digits instead.
  const float awkward = std::bit_cast<float>(0x15AE43FDu);
  EXPECT_EQ(params::json_number(awkward), "7.038530691851209e-26");
  // Takes the reader's route, text to double to float, because it is the second rounding that can
  // land on the neighbour.
  EXPECT_EQ(static_cast<float>(std::strtod(params::json_number(awkward).c_str(), nullptr)),
            awkward);
  // JSON has no NaN or infinity. As null the member is skipped on loading, so the instance keeps
  // the value it had.
  EXPECT_EQ(params::json_number(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(params::json_number(-std::numeric_limits<float>::infinity()), "null");
  // Negative zero reads back as zero ("-0" is an integer to the reader): it is written
  // as zero, so that a state saves again as it was saved.
  EXPECT_EQ(params::json_number(-0.0f), "0");
  SamplerEngine negative_zero;
  // The exponent makes the reader take this as a floating-point number, which is how a negative
  // zero gets into the parameter in the first place.
  load_state(negative_zero, R"({"params":{"tune":{"f32":-0.0e1}}})");
  const std::string once = save_state(negative_zero);
  load_state(negative_zero, once);
  EXPECT_EQ(save_state(negative_zero), once);
}

// Each case loads a partial state into an instance whose values are all known, then
// checks what moved.
struct LoadCase {
  const char* name;
  std::string state;
  // A std::function, so that the table can mix lambdas written in place with the capturing ones
  // made by the helpers below.
  std::function<void(const SamplerParams&)> check;
};

std::string with_params(const std::string& members) {
  return R"({"version":"1.2.0","params":{)" + members + "}}";
}
// Leaves out the params object altogether and names another version than with_params, which must
// not stop the text from loading.
std::string with_fields(const std::string& members) {
  return R"({"version":"0.0.1","fields":{)" + members + "}}";
}
// Quotes a text as a JSON string. Field values are JSON inside a JSON string, so a path is quoted
// once for itself and once more here.
std::string field_text(const std::string& text) { return params::json_quote(text); }

// These differ from the defaults, for example tune 5 against 0, loop on against off and 900 by 600
// against 840 by 518. A check can thus tell a value that was kept from one that was reset.
void set_known_values(SamplerParams& p) {
  p.dac.set_plain(3.0f);
  p.tune.set_plain(5.0f);
  p.loop.set_plain(1.0f);
  p.sync.set_plain(3.0f);  // 4 beats
  p.sample_path->set("/old.wav");
  p.editor_state->set(900, 600);
  p.editor_state->set_zoom(1.5f);
}

// The helpers from here to kSync build a check from the expected values. The inner lambda captures
// by value because it is called long after the helper has returned.
const auto kEditorSize = [](std::uint32_t w, std::uint32_t h) {
  return [w, h](const SamplerParams& p) {
    EXPECT_EQ(p.editor_state->get().width, w);
    EXPECT_EQ(p.editor_state->get().height, h);
  };
};
const auto kEditorState = [](std::uint32_t w, std::uint32_t h, float zoom) {
  return [w, h, zoom](const SamplerParams& p) {
    kEditorSize(w, h)(p);
    EXPECT_EQ(p.editor_state->zoom(), zoom);
  };
};
const auto kSamplePath = [](const std::string& path) {
  return [path](const SamplerParams& p) { EXPECT_EQ(p.sample_path->get(), path); };
};
const auto kDac = [](int index) {
  return [index](const SamplerParams& p) { EXPECT_EQ(p.dac.index(), index); };
};
const auto kTune = [](float value) {
  return [value](const SamplerParams& p) { EXPECT_EQ(p.tune.value(), value); };
};

// Index 0 is off, 3 is 4 beats and 5 is the choice with the ID 16.
const auto kSync = [](int index) {
  return [index](const SamplerParams& p) { EXPECT_EQ(p.sync.index(), index); };
};

const LoadCase kLoadCases[] = {
    {"variant id", with_params(R"("dac":{"string":"mpc60"})"), kDac(2)},
    {"variant index", with_params(R"("dac":{"i32":2})"), kDac(2)},
    {"unknown variant id", with_params(R"("dac":{"string":"mpc3000"})"), kDac(3)},
    {"index out of range", with_params(R"("dac":{"i32":4},"play_mode":{"i32":-1})"), kDac(3)},
    {"index not an integer", with_params(R"("dac":{"i32":1.0})"), kDac(3)},
    {"variant id in the wrong tag", with_params(R"("dac":{"f32":1})"), kDac(3)},
    {"missing member keeps the current value", with_params(R"("cutoff":{"f32":440})"),
     [](const SamplerParams& p) {
       // The text names only cutoff, so tune has to stay at its known 5 and not fall back to its
       // default of 0.
       EXPECT_EQ(p.tune.value(), 5.0f);
       EXPECT_EQ(p.cutoff.value(), 440.0f);
     }},
    // A project saved before sync played unsynced, and loads so.
    {"missing sync is off", with_params(R"("tune":{"f32":1})"), kSync(0)},
    {"no params at all: sync is off", with_fields(R"("sample-path":"\"/n.wav\"")"), kSync(0)},
    {"sync by its id", with_params(R"("sync":{"string":"16"})"), kSync(5)},
    {"unknown sync id keeps the current one", with_params(R"("sync":{"string":"3"})"), kSync(3)},
    {"float", with_params(R"("tune":{"f32":-7.25})"), kTune(-7.25f)},
    {"integer as a float", with_params(R"("tune":{"f32":12})"), kTune(12.0f)},
    {"huge numbers are clamped", with_params(R"("tune":{"f32":1e39},"bits":{"f32":-1e300})"),
     [](const SamplerParams& p) {
       // 1e39 is past the largest float, about 3.4e38, but fits a double. It ends at the top of
       // the tune range instead of being skipped, and -1e300 at the bottom of the bits range.
       EXPECT_EQ(p.tune.value(), 24.0f);
       EXPECT_EQ(p.bits.value(), 4.0f);
     }},
    {"huge integer", with_params(R"("tune":{"f32":-99999999999999999999999})"), kTune(-24.0f)},
    {"null is skipped", with_params(R"("tune":{"f32":null})"), kTune(5.0f)},
    {"number as text is skipped", with_params(R"("tune":{"f32":"3"})"), kTune(5.0f)},
    {"two members are skipped", with_params(R"("tune":{"f32":3,"bool":true})"), kTune(5.0f)},
    {"bare value is skipped", with_params(R"("tune":3)"), kTune(5.0f)},
    {"bool", with_params(R"("loop":{"bool":false})"),
     [](const SamplerParams& p) { EXPECT_FALSE(p.loop.value()); }},
    {"bool as number is skipped", with_params(R"("loop":{"bool":0})"),
     [](const SamplerParams& p) { EXPECT_TRUE(p.loop.value()); }},
    {"unknown IDs are skipped, the rest applies",
     with_params(R"("nope":{"f32":1},"tune":{"f32":1},"Tune":{"f32":2})"), kTune(1.0f)},
    {"params not an object", R"({"params":[1,2],"fields":{"sample-path":"\"/new.wav\""}})",
     [](const SamplerParams& p) {
       // An array in place of the params object costs only the parameters; the fields are still
       // read.
       EXPECT_EQ(p.tune.value(), 5.0f);
       EXPECT_EQ(p.sample_path->get(), "/new.wav");
     }},
    {"path", with_fields(R"("sample-path":)" + field_text(R"("D:\\a \"b\".wav")")),
     kSamplePath(R"(D:\a "b".wav)")},
    {"path with white space around",
     with_fields(R"("sample-path":)" + field_text(" \t\"/a.wav\"\r\n")), kSamplePath("/a.wav")},
    {"empty path", with_fields(R"("sample-path":"\"\"")"), kSamplePath("")},
    {"path followed by more", with_fields(R"("sample-path":)" + field_text(R"("/a.wav" "/b.wav")")),
     kSamplePath("/old.wav")},
    {"path not a JSON string", with_fields(R"("sample-path":"42")"), kSamplePath("/old.wav")},
    {"path not JSON", with_fields(R"("sample-path":"/raw/path.wav")"), kSamplePath("/old.wav")},
    {"path field not a string", with_fields(R"("sample-path":7)"), kSamplePath("/old.wav")},
    {"editor size", with_fields(R"("editor-state":"{\"size\":[1000,4294967295]}")"),
     kEditorSize(1000, 4294967295u)},
    {"editor size too large", with_fields(R"("editor-state":"{\"size\":[1000,4294967296]}")"),
     kEditorSize(900, 600)},
    {"editor size negative", with_fields(R"("editor-state":"{\"size\":[-1,600]}")"),
     kEditorSize(900, 600)},
    {"editor size fractional", with_fields(R"("editor-state":"{\"size\":[1000.5,600]}")"),
     kEditorSize(900, 600)},
    {"editor size of one number", with_fields(R"("editor-state":"{\"size\":[1000]}")"),
     kEditorSize(900, 600)},
    {"editor zoom", with_fields(R"("editor-state":"{\"size\":[1000,700],\"zoom\":1.25}")"),
     kEditorState(1000, 700, 1.25f)},
    {"editor state of a version without zoom",
     with_fields(R"("editor-state":"{\"size\":[1000,700]}")"), kEditorState(1000, 700, 1.0f)},
    {"editor zoom between the choices",
     with_fields(R"("editor-state":"{\"zoom\":1.3,\"size\":[1000,700]}")"),
     kEditorState(1000, 700, 1.25f)},
    {"editor zoom past the choices",
     with_fields(R"("editor-state":"{\"size\":[1000,700],\"zoom\":1e300}")"),
     kEditorState(1000, 700, 2.0f)},
    {"editor zoom not a number",
     with_fields(R"("editor-state":"{\"size\":[1000,700],\"zoom\":\"2\"}")"),
     kEditorState(900, 600, 1.5f)},
    {"editor state members of later versions are ignored",
     with_fields(R"("editor-state":"{\"size\":[1000,700],\"zoom\":2,\"theme\":[1]}")"),
     kEditorState(1000, 700, 2.0f)},
    {"bad editor state keeps the path",
     with_fields(R"("editor-state":"{","sample-path":"\"/n.wav\"")"),
     [](const SamplerParams& p) {
       // The editor state's text is a lone brace and cannot be parsed, which must not affect the
       // field after it.
       EXPECT_EQ(p.editor_state->get().width, 900u);
       EXPECT_EQ(p.sample_path->get(), "/n.wav");
     }},
    {"other field keys are ignored", with_fields(R"("gui":"{}","sample-path":"\"/n.wav\"")"),
     kSamplePath("/n.wav")},
    {"other editor state members are ignored",
     with_fields(R"("editor-state":)" +
                 field_text(R"({"zoom":1.25,"size":[1000,700],"panes":[{"a":[1,"]"]}]})")),
     kEditorSize(1000, 700)},
    {"editor state nested too deeply",
     with_fields(R"("editor-state":)" + field_text(R"({"size":[1000,700],"x":[[[[[[[[]]]]]]]]})")),
     kEditorSize(900, 600)},
    {"the path's bytes win over its text",
     with_fields(R"("sample-path":"\"/a\"","sample-path-bytes":"\"2F62E9\"")"),
     kSamplePath("/b\xE9")},
    {"path bytes that are no hex keep the text",
     with_fields(R"("sample-path":"\"/a\"","sample-path-bytes":"\"2f6\"")"), kSamplePath("/a")},
};

TEST(State, LoadingTakesWhatItCanMemberByMember) {
  for (const LoadCase& c : kLoadCases) {
    SCOPED_TRACE(c.name);
    // A new instance for each case, so that nothing loaded by one case can pass for a kept value
    // in the next.
    SamplerEngine plugin;
    set_known_values(*plugin.params());
    EXPECT_TRUE(load_state(plugin, c.state).accepted);
    c.check(*plugin.params());
  }
}

TEST(State, TextsThatAreNoStateAreRefusedAndChangeNothing) {
  const std::string fresh = kFreshState;
  // Besides empty texts and wrong top-level types, these are a state cut in half, one with a brace
  // too many, a NUL byte and a byte that cannot occur in UTF-8. The string with the NUL needs its
  // length of 3, or it would end at that byte.
  const std::string refused[] = {
      "",
      "   ",
      "garbage",
      "null",
      "42",
      "\"text\"",
      "[1,2]",
      R"({"params":)",
      fresh.substr(0, fresh.size() / 2),
      fresh + "}",
      std::string("{\0}", 3),
      "{\"a\":\"\xFF\"}",
      // Beyond even a double: the JSON reader gives up on the whole text.
      with_params(R"("tune":{"f32":1e400})"),
  };
  for (const std::string& text : refused) {
    SamplerEngine plugin;
    set_known_values(*plugin.params());
    // Comparing saves from before and after the load covers the parameters, the path and the
    // editor state together.
    const std::string before = save_state(plugin);
    EXPECT_FALSE(load_state(plugin, text).accepted) << text;
    EXPECT_EQ(save_state(plugin), before) << text;
  }
}

// Nesting is counted outside strings; a state nests three deep, and anything past
// the limit is refused where the reader meets it, without reading on.
TEST(State, DeeplyNestedTextsAreRefused) {
  // The object counts as the first level, so depth - 1 arrays inside it bring the text to the
  // given depth.
  const auto nested = [](std::size_t depth) {
    return "{\"x\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
  };
  // The limit itself passes and one level more does not. The last text is 64 MiB of opening
  // brackets with no end: it has to fail for its nesting, not for being cut short, which the
  // refusal text below confirms.
  const struct {
    std::string text;
    bool accepted;
  } cases[] = {
      {nested(params::kMaxStateNesting), true},
      {nested(params::kMaxStateNesting + 1), false},
      {with_params(R"("tune":{"f32":3})"), true},
      {R"({"fields":{"note":"[[[[[[[[[[[[[[[[[[[[{{{{{{{{{{\"[["}})", true},  // only text
      {std::string(64 << 20, '['), false},
  };
  for (const auto& c : cases) {
    SamplerEngine plugin;
    const params::StateLoadReport report = load_state(plugin, c.text);
    // Shows only the first 60 bytes, as the last case would put 64 MiB into the message.
    EXPECT_EQ(report.accepted, c.accepted) << c.text.substr(0, 60);
    if (!c.accepted) {
      EXPECT_EQ(report.refusal, "nested too deeply");
    }
  }
}

// What a state load skips is reported member by member, in the order of the text,
// with keys cut to whole characters; past the first hundred one line counts the rest.
TEST(State, SkippedMembersAreReportedInOrderUpToAHundred) {
  const std::string euro = "\u20AC";  // three bytes: a cut key ends inside one
  std::string long_key;
  for (int i = 0; i < 100; ++i) long_key += euro;
  // The long key is 100 * 3 = 300 bytes. The path has exactly as many letters as a field may have
  // bytes, so its inner quotes take it two bytes over the limit.
  const std::string state =
      R"({"params":{"nope":{"f32":1},"tune":{"f32":"3"},)" + params::json_quote(long_key) +
      R"(:{"f32":1}},"fields":{"gui":"{}","sample-path":)" +
      params::json_quote(params::json_quote(std::string(params::kMaxFieldTextBytes, 'a'))) + "}}";
  SamplerEngine plugin;
  set_known_values(*plugin.params());
  const params::StateLoadReport report = load_state(plugin, state);
  std::string shown_key;
  for (int i = 0; i < 85; ++i) shown_key += euro;  // 255 of the 256 bytes kept
  // Compares the whole list, so an extra report, a missing one or a changed order fails as well.
  EXPECT_EQ(report.skipped,
            (std::vector<std::string>{
                "params.nope: unknown parameter", "params.tune: expected {\"f32\": number}",
                "params." + shown_key + "...: unknown parameter", "fields.gui: unknown field",
                "fields.sample-path: longer than the 1 MiB a field may take"}));
  EXPECT_EQ(plugin.params()->sample_path->get(), "/old.wav");

  std::string many = R"({"params":{"tune":{"f32":3})";
  // Adds 5000 unknown members after one known parameter, far more than the report lists one by
  // one.
  for (int i = 0; i < 5000; ++i) many += ",\"u" + std::to_string(i) + "\":0";
  const params::StateLoadReport capped = load_state(plugin, many + "}}");
  // A hundred reports and one closing line: u0 to u99 are named, and 5000 - 100 = 4900 are left
  // for the count.
  ASSERT_EQ(capped.skipped.size(), params::kMaxReportedSkips + 1);
  EXPECT_EQ(capped.skipped.front(), "params.u0: unknown parameter");
  EXPECT_EQ(capped.skipped[99], "params.u99: unknown parameter");
  EXPECT_EQ(capped.skipped.back(), "4900 more members");
  // Running out of room in the report does not undo the member that could be applied.
  EXPECT_EQ(plugin.params()->tune.value(), 3.0f);
}

TEST(State, RestoredFloatsJumpOnceTheRateIsKnown) {
  // The same load is tried with and without initialize, which is what tells the instance its rate.
  // Once the rate is known, a restored value has to be there at once; before that, the next update
  // starts an ordinary ramp towards it.
  for (const bool initialized : {false, true}) {
    SCOPED_TRACE(initialized ? "initialized" : "not initialized");
    SamplerEngine plugin;
    if (initialized) plugin.initialize(48000.0f, 64);
    params::FloatParam& tune = plugin.params()->tune;
    tune.update_smoother(48000.0f);  // uses up the jump every parameter starts with
    load_state(plugin, with_params(R"("tune":{"f32":12})"));
    tune.update_smoother(48000.0f);
    // Comparing with the flag checks both ways round: initialized means no steps left and 12
    // reached, not initialized means a ramp still under way and a value other than 12.
    EXPECT_EQ(tune.smoother().steps_left() == 0, initialized);
    EXPECT_EQ(tune.smoother().current() == 12.0f, initialized);
  }
}

}  // namespace
}  // namespace zelvo::instrument
