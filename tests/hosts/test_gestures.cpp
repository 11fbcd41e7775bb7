// Editor gestures reach the host, and state loads that change values are
// announced, in both formats. Gestures live inside an instance, so those tests
// make their instances in-process and drive them through the format calls a host
// makes; the announcements are seen through the built libraries too.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "hosts/clap_host.h"
#include "hosts/expected_params.h"
#include "hosts/in_process.h"
#include "hosts/instrument_drivers.h"
#include "hosts/vst3_host.h"
#include "instrument/presets.h"
#include "instrument/sampler_engine.h"

namespace zelvo::test {

using namespace zelvo::instrument;

namespace {

using Kind = params::ParamGesture::Kind;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 256;

// One block that `play(outputs)` renders, left then right.
template <typename Play>
std::vector<float> stereo_block(Play&& play) {
  std::vector<float> left(kBlock), right(kBlock);
  float* outputs[2] = {left.data(), right.data()};
  play(outputs);
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// Gestures as the editor made them, with each step's value once it applied.
class RecordingGestures final : public params::ParamGestures {
 public:
  std::vector<params::ParamGesture> steps;

  void begin_edit(params::Param& param) override { record(Kind::Begin, param); }
  void set_normalized(params::Param& param, float normalized) override {
    param.set_normalized(normalized);
    record(Kind::Value, param);
  }
  void end_edit(params::Param& param) override { record(Kind::End, param); }

 private:
  void record(Kind kind, const params::Param& param) {
    steps.push_back({kind, &param, param.unmodulated_normalized(), param.unmodulated_plain()});
  }
};

// One begin / value / end per listed parameter, the first being the DAC's.
void expect_one_gesture_per_parameter(const std::vector<params::ParamGesture>& steps) {
  ASSERT_FALSE(steps.empty());
  ASSERT_EQ(steps.size() % 3, 0u);
  EXPECT_EQ(steps.front().param->id(), "dac");
  for (std::size_t i = 0; i < steps.size(); i += 3) {
    EXPECT_EQ(steps[i].kind, Kind::Begin);
    EXPECT_EQ(steps[i + 1].kind, Kind::Value);
    EXPECT_EQ(steps[i + 2].kind, Kind::End);
    EXPECT_EQ(steps[i].param, steps[i + 1].param);
    EXPECT_EQ(steps[i].param, steps[i + 2].param);
  }
}

// The engine with presets applied straight to it: what an instance must report
// and play after the same presets went through its gestures.
struct Reference {
  SamplerEngine engine;
  RecordingGestures gestures;

  // Applies a preset here and, through the editor's gestures, to an instance;
  // returns the steps the instance's host must hear of.
  std::vector<params::ParamGesture> apply(std::size_t preset, formats::InstanceCore& instance) {
    gestures.steps.clear();
    apply_preset(preset, *engine.params(), gestures);
    expect_one_gesture_per_parameter(gestures.steps);
    apply_preset(preset, sampler_params_of(instance), instance.gestures());
    return gestures.steps;
  }
  std::vector<float> note_block() {
    return stereo_block([this](float* const* outputs) {
      const params::NoteEvent note = params::NoteEvent::note_on(0, 60, 1.0f);
      engine.process(outputs, 2, kBlock, std::span<const params::NoteEvent>(&note, 1));
    });
  }
};

// CLAP's output events for these steps: values in host units, whole steps for
// stepped parameters.
std::vector<ClapOutputEvent> as_clap_events(const std::vector<params::ParamGesture>& steps) {
  std::vector<ClapOutputEvent> events;
  for (const params::ParamGesture& step : steps) {
    const clap_id id = step.param->numeric_id();
    switch (step.kind) {
      case Kind::Begin:
        events.push_back({CLAP_EVENT_PARAM_GESTURE_BEGIN, id});
        break;
      case Kind::Value:
        events.push_back({CLAP_EVENT_PARAM_VALUE, id,
                          step.param->step_count() > 0 ? step.plain : step.normalized});
        break;
      case Kind::End:
        events.push_back({CLAP_EVENT_PARAM_GESTURE_END, id});
        break;
    }
  }
  return events;
}

std::vector<Vst3HostCall> as_vst3_calls(const std::vector<params::ParamGesture>& steps) {
  std::vector<Vst3HostCall> calls;
  for (const params::ParamGesture& step : steps) {
    const vst::ParamID id = step.param->numeric_id();
    switch (step.kind) {
      case Kind::Begin:
        calls.push_back({Vst3HostCall::Kind::BeginEdit, id});
        break;
      case Kind::Value:
        calls.push_back({Vst3HostCall::Kind::PerformEdit, id, step.normalized});
        break;
      case Kind::End:
        calls.push_back({Vst3HostCall::Kind::EndEdit, id});
        break;
    }
  }
  return calls;
}

std::vector<float> clap_note_block(ClapPlugin& plugin) {
  return stereo_block([&plugin](float* const* outputs) {
    ClapEvents events;
    events.note_on(0, 60, 1.0);
    plugin.process(outputs, 2, kBlock, events);
  });
}

std::vector<float> vst3_note_block(Vst3Plugin& plugin) {
  return stereo_block([&plugin](float* const* outputs) {
    EventList events;
    events.note_on(0, 60, 1.0f);
    plugin.process(outputs, 2, kBlock, &events, nullptr);
  });
}

// A preset applied while the host is not processing asks for a flush, which
// reports it; one applied while it processes is reported by the next block, which
// already plays the new values.
TEST(Gestures, ClapReportsPresetsAsOutputEventsAndPlaysThemAtOnce) {
  ClapPlugin plugin(kClapId, in_process_clap_factory());
  ASSERT_TRUE(plugin.created());
  Reference reference;

  const std::vector<params::ParamGesture> first = reference.apply(0, core_of(plugin));
  EXPECT_GT(plugin.host().flush_requests(), 0);
  EXPECT_TRUE(plugin.host().events().empty());
  for (const ClapOutputEvent& e : as_clap_events(first)) {
    if (e.type == CLAP_EVENT_PARAM_VALUE) {
      EXPECT_EQ(plugin.value(e.param_id), e.value);
    }
  }
  ClapEvents none;
  plugin.flush(none);
  EXPECT_EQ(plugin.host().events(), as_clap_events(first));

  plugin.host().forget();
  ASSERT_TRUE(plugin.activate(kRate, kBlock));
  reference.engine.initialize(static_cast<float>(kRate), kBlock);
  const std::vector<params::ParamGesture> second = reference.apply(1, core_of(plugin));
  EXPECT_EQ(plugin.host().flush_requests(), 0) << "a processing host flushes by itself";
  const std::vector<float> expected = reference.note_block();
  EXPECT_EQ(clap_note_block(plugin), expected);
  EXPECT_EQ(plugin.host().events(), as_clap_events(second));
  Reference untouched;
  untouched.engine.initialize(static_cast<float>(kRate), kBlock);
  EXPECT_NE(untouched.note_block(), expected) << "the presets should be heard";
}

// VST3 hears of each step on the UI thread, as it happens.
TEST(Gestures, Vst3ReportsPresetsThroughTheHandlerAndPlaysThemAtOnce) {
  Vst3Plugin plugin(kVst3ClassId, in_process_vst3_factory());
  ASSERT_TRUE(plugin.created());
  Reference reference;

  const std::vector<params::ParamGesture> first = reference.apply(0, core_of(plugin));
  EXPECT_EQ(plugin.handler().calls(), as_vst3_calls(first));
  for (const Vst3HostCall& call : as_vst3_calls(first)) {
    if (call.kind == Vst3HostCall::Kind::PerformEdit) {
      EXPECT_EQ(plugin.controller().getParamNormalized(call.id), call.value);
    }
  }

  plugin.handler().forget();
  ASSERT_TRUE(plugin.activate(kRate, kBlock));
  reference.engine.initialize(static_cast<float>(kRate), kBlock);
  const std::vector<params::ParamGesture> second = reference.apply(1, core_of(plugin));
  EXPECT_EQ(plugin.handler().calls(), as_vst3_calls(second));
  EXPECT_EQ(vst3_note_block(plugin), reference.note_block());
}

// More steps than the queue holds while nobody drains it: every value applies,
// the host hears of the first ones the queue kept.
TEST(Gestures, AFullQueueDropsTheMessagesButNotTheValues) {
  ClapPlugin plugin(kClapId, in_process_clap_factory());
  formats::InstanceCore& core = core_of(plugin);
  params::Param& res = *core.params().find(expected_numeric_id("res"));
  const std::size_t steps = formats::InstanceCore::kGestureCapacity + 500;
  for (std::size_t k = 1; k <= steps; ++k) {
    core.gestures().set_normalized(res, static_cast<float>(k) / static_cast<float>(steps));
  }
  EXPECT_EQ(plugin.value(res.numeric_id()), 1.0);
  ClapEvents none;
  plugin.flush(none);
  const std::vector<ClapOutputEvent> events = plugin.host().events();
  ASSERT_EQ(events.size(), formats::InstanceCore::kGestureCapacity);
  EXPECT_EQ(events.back().value, static_cast<float>(events.size()) / static_cast<float>(steps));
  plugin.flush(none);
  EXPECT_EQ(plugin.host().events().size(), events.size()) << "the queue is empty again";
}

// Gestures that wait when the host stops processing are not stranded: the main
// thread is called back and asks for a flush.
TEST(Gestures, ClapAsksForAFlushForGesturesLeftWhenProcessingStops) {
  ClapPlugin plugin(kClapId, in_process_clap_factory());
  formats::InstanceCore& core = core_of(plugin);
  params::Param& res = *core.params().find(expected_numeric_id("res"));
  ASSERT_TRUE(plugin.activate(kRate, kBlock));
  core.gestures().set_normalized(res, 0.5f);
  EXPECT_EQ(plugin.host().flush_requests(), 0);
  plugin.stop_processing();
  EXPECT_EQ(plugin.host().callback_requests(), 1);
  plugin.on_main_thread();
  EXPECT_EQ(plugin.host().flush_requests(), 1);
  ClapEvents none;
  plugin.flush(none);
  EXPECT_EQ(plugin.host().events(),
            (std::vector<ClapOutputEvent>{{CLAP_EVENT_PARAM_VALUE, res.numeric_id(), 0.5}}));
}

// The UI thread makes gestures while the audio thread processes: every step
// arrives once, in order.
TEST(FormatsThreads, EditorGesturesWhileTheAudioThreadProcesses) {
  ClapPlugin plugin(kClapId, in_process_clap_factory());
  formats::InstanceCore& core = core_of(plugin);
  params::Param& cutoff = *core.params().find(expected_numeric_id("cutoff"));
  ASSERT_TRUE(plugin.activate(kRate, 64));
  constexpr int kGestures = 300;  // three steps each, within the queue
  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    ClapEvents events;
    while (!done) plugin.process(outputs, 2, 64, events);
  });
  for (int k = 0; k < kGestures; ++k) {
    core.gestures().begin_edit(cutoff);
    core.gestures().set_normalized(cutoff, static_cast<float>(k) / kGestures);
    core.gestures().end_edit(cutoff);
  }
  done = true;
  audio.join();
  ClapEvents none;
  plugin.flush(none);
  const std::vector<ClapOutputEvent> events = plugin.host().events();
  ASSERT_EQ(events.size(), 3u * kGestures);
  for (int k = 0; k < kGestures; ++k) {
    const auto at = static_cast<std::size_t>(3 * k);
    EXPECT_EQ(events[at].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events[at + 1].value, static_cast<float>(k) / kGestures);
    EXPECT_EQ(events[at + 2].type, CLAP_EVENT_PARAM_GESTURE_END);
  }
}

// A state whose values differ from the defaults.
std::string moved_state() {
  auto driver = make_driver(Way::ClapNotes);
  std::vector<float> left(16), right(16);
  driver->render({16,
                  {{HostEvent::Kind::Param, 0, 0, 0.25f, expected_numeric_id("tune")},
                   {HostEvent::Kind::Param, 0, 0, 1.0f, expected_numeric_id("dac")}}},
                 left.data(), right.data());
  return driver->save_state().value_or("");
}

TEST(StateAnnouncements, ClapAsksForAValueRescanWhenALoadChangesValues) {
  const std::string moved = moved_state();
  ClapPlugin plugin;
  const auto defaults = plugin.save_state();
  ASSERT_TRUE(defaults);
  const auto rescans = [&plugin] { return plugin.host().rescans(); };
  const std::vector<clap_param_rescan_flags> once{CLAP_PARAM_RESCAN_VALUES};

  EXPECT_TRUE(plugin.load_state(*defaults));
  EXPECT_TRUE(rescans().empty()) << "nothing changed";
  EXPECT_TRUE(plugin.load_state(moved));
  EXPECT_EQ(rescans(), once);
  EXPECT_TRUE(plugin.load_state(moved));
  EXPECT_FALSE(plugin.load_state("[1,2,3]"));
  EXPECT_EQ(rescans(), once) << "nothing changed again";

  // Loaded off the main thread, the rescan waits for the main thread's callback.
  std::thread other([&] { EXPECT_TRUE(plugin.load_state(*defaults)); });
  other.join();
  EXPECT_EQ(rescans(), once);
  EXPECT_EQ(plugin.host().callback_requests(), 1);
  plugin.on_main_thread();
  plugin.on_main_thread();
  EXPECT_EQ(rescans(), (std::vector<clap_param_rescan_flags>{CLAP_PARAM_RESCAN_VALUES,
                                                             CLAP_PARAM_RESCAN_VALUES}));
  EXPECT_EQ(plugin.host().clears(), 0);
}

TEST(StateAnnouncements, Vst3RestartsTheComponentWhenALoadChangesValues) {
  const std::string moved = moved_state();
  Vst3Plugin plugin;
  const auto defaults = plugin.save_state();
  ASSERT_TRUE(defaults);
  const std::vector<Vst3HostCall> once{
      {Vst3HostCall::Kind::Restart, 0, 0.0, vst::kParamValuesChanged}};

  EXPECT_TRUE(plugin.load_state(*defaults));
  EXPECT_TRUE(plugin.handler().calls().empty()) << "nothing changed";
  EXPECT_TRUE(plugin.load_state(moved));
  EXPECT_EQ(plugin.handler().calls(), once);
  EXPECT_TRUE(plugin.load_state(moved));
  EXPECT_FALSE(plugin.load_state("[1,2,3]"));
  EXPECT_EQ(plugin.handler().calls(), once) << "nothing changed again";
}

}  // namespace
}  // namespace zelvo::test
