// The VST3 plug-in as a host sees it: the bundle's library loaded with dlopen,
// driven through its factory, component, processor and controller.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/expected_params.h"
#include "hosts/vst3_host.h"
#ifdef _WIN32
#include "hosts/win32_parent.h"
#endif
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace zelvo::test {
namespace {

// A fatal failure in SetUp makes GoogleTest skip the test's body, so factory() can dereference the
// pointer without a check of its own.
class Vst3 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(vst3_library().factory, nullptr) << vst3_library().error; }
  sb::IPluginFactory& factory() { return *vst3_library().factory; }
};

std::string utf8(const sb::char16* text) {
  // The qualified name reaches the converter declared in the enclosing namespace; an unqualified
  // call would find this function first.
  return test::utf8(reinterpret_cast<const vst::TChar*>(text));
}

TEST_F(Vst3, DescribesTheInstrument) {
  sb::PFactoryInfo factory_info;
  ASSERT_EQ(factory().getFactoryInfo(&factory_info), sb::kResultOk);
  EXPECT_STREQ(factory_info.vendor, "Taluvane");
  EXPECT_STREQ(factory_info.url, "https://taluvane.example");
  EXPECT_STREQ(factory_info.email, "info@taluvane.example");
  EXPECT_TRUE(factory_info.flags & sb::PFactoryInfo::kUnicode);
  ASSERT_EQ(factory().countClasses(), 1);

  sb::PClassInfo info;
  ASSERT_EQ(factory().getClassInfo(0, &info), sb::kResultOk);
  // A class id is 16 raw bytes with no terminator, hence memcmp and not a string comparison.
  EXPECT_EQ(std::memcmp(info.cid, kVst3ClassId, 16), 0);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Taluvane Zelvo");
  // With one class, index 0 is the last valid one.
  EXPECT_NE(factory().getClassInfo(1, &info), sb::kResultOk);

  void* object = nullptr;
  // The newer factory interface carries the longer class descriptions. The query takes a
  // reference, which the release at the end of the test gives back.
  ASSERT_EQ(factory().queryInterface(sb::IPluginFactory3::iid, &object), sb::kResultOk);
  auto* factory3 = static_cast<sb::IPluginFactory3*>(object);
  sb::PClassInfo2 info2;
  ASSERT_EQ(factory3->getClassInfo2(0, &info2), sb::kResultOk);
  EXPECT_EQ(std::memcmp(info2.cid, kVst3ClassId, 16), 0);
  EXPECT_STREQ(info2.subCategories, "Instrument|Sampler");
  EXPECT_STREQ(info2.vendor, "Taluvane");
  EXPECT_STREQ(info2.version, "1.2.0");
  EXPECT_STREQ(info2.sdkVersion, "VST 3.6.14");
  sb::PClassInfoW wide;
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), sb::kResultOk);
  EXPECT_EQ(utf8(wide.name), "Taluvane Zelvo");
  EXPECT_EQ(utf8(wide.vendor), "Taluvane");
  EXPECT_EQ(utf8(wide.version), "1.2.0");
  EXPECT_EQ(utf8(wide.sdkVersion), "VST 3.6.14");
  // Even in the wide struct the subcategories are plain chars, so this one needs no conversion.
  EXPECT_STREQ(wide.subCategories, "Instrument|Sampler");
  factory3->release();
}

TEST_F(Vst3, CreatesOnlyTheExactClass) {
  // The first id differs from the real one in its last digit, the second only in case, so the
  // match has to cover all 16 bytes exactly.
  EXPECT_FALSE(Vst3Plugin("qorTlvneZelvo002").created());
  EXPECT_FALSE(Vst3Plugin("QORTLVNEZELVO001").created());
  // Starts out non-null, pointing at itself, so that the null check below proves the failed
  // createInstance cleared it. The class id is right here; only the interface asked for is one the
  // class does not have.
  void* object = &object;
  EXPECT_NE(factory().createInstance(kVst3ClassId, sb::IPluginFactory::iid, &object),
            sb::kResultOk);
  EXPECT_EQ(object, nullptr);
  Vst3Plugin plugin;
  ASSERT_TRUE(plugin.created());
  EXPECT_NE(plugin.midi_mapping(), nullptr);
  // One object, both processor and controller, which makes the editor's view.
  sb::TUID controller_class{};
  // A component that names no controller class tells the host to ask the component itself for the
  // controller interface.
  EXPECT_NE(plugin.component().getControllerClassId(controller_class), sb::kResultOk);
  // The view is made for the name "editor" and refused for another.
  EXPECT_EQ(plugin.controller().createView("other"), nullptr);
#if SMTG_OS_LINUX
  sb::IPlugView* view = plugin.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(sb::kPlatformTypeX11EmbedWindowID), sb::kResultTrue);
  // A frame with no run loop to draw from: the view is refused.
  PlugFrame frame(false);
  view->setFrame(&frame);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x7ffffff1), sb::kPlatformTypeX11EmbedWindowID),
            sb::kResultFalse);
  // Nor does a window that cannot open leave anything on a run loop.
  PlugFrame run_loop;
  view->setFrame(&run_loop);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x7ffffff1), sb::kPlatformTypeX11EmbedWindowID),
            sb::kResultFalse);
  // Checked while the view still has its frame, so the failed attached() must itself have taken
  // back what it registered; setFrame(nullptr) and release() have not yet run.
  EXPECT_TRUE(run_loop.timers().empty());
  EXPECT_EQ(run_loop.references_held(), 0);
  // The frames are locals that the view knows by pointer, so the view lets go of the last one
  // before it is released.
  view->setFrame(nullptr);
  view->release();
#elif defined(_WIN32)
  sb::IPlugView* view = plugin.controller().createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(sb::kPlatformTypeHWND), sb::kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(sb::kPlatformTypeX11EmbedWindowID), sb::kResultFalse);
  // A window that cannot open (no such HWND) is refused.
  PlugFrame frame;
  view->setFrame(&frame);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x7ffffff1), sb::kPlatformTypeHWND),
            sb::kResultFalse);
  // As the frame is still set, the refused attached() alone accounts for the count being back at
  // 0.
  EXPECT_EQ(frame.references_held(), 0);
  view->setFrame(nullptr);
  view->release();
  // A frame timer left behind would fire into the released view here.
  pump_messages_for(std::chrono::milliseconds(40));
#endif
}

TEST_F(Vst3, HasOneStereoOutputAndOneNoteInput) {
  Vst3Plugin plugin;
  vst::IComponent& c = plugin.component();
  EXPECT_EQ(c.getBusCount(vst::kAudio, vst::kInput), 0);
  EXPECT_EQ(c.getBusCount(vst::kAudio, vst::kOutput), 1);
  EXPECT_EQ(c.getBusCount(vst::kEvent, vst::kInput), 1);
  EXPECT_EQ(c.getBusCount(vst::kEvent, vst::kOutput), 0);
  vst::BusInfo bus{};
  ASSERT_EQ(c.getBusInfo(vst::kAudio, vst::kOutput, 0, bus), sb::kResultOk);
  EXPECT_EQ(utf8(bus.name), "Output");
  EXPECT_EQ(bus.channelCount, 2);
  EXPECT_EQ(bus.busType, vst::kMain);
  EXPECT_TRUE(bus.flags & vst::BusInfo::kDefaultActive);
  ASSERT_EQ(c.getBusInfo(vst::kEvent, vst::kInput, 0, bus), sb::kResultOk);
  EXPECT_EQ(utf8(bus.name), "Note Input");
  EXPECT_NE(c.getBusInfo(vst::kAudio, vst::kInput, 0, bus), sb::kResultOk);
  // The valid index was 0, so 1 is the first one past the single output.
  EXPECT_NE(c.getBusInfo(vst::kAudio, vst::kOutput, 1, bus), sb::kResultOk);

  vst::IAudioProcessor& p = plugin.processor();
  vst::SpeakerArrangement arrangement = 0;
  ASSERT_EQ(p.getBusArrangement(vst::kOutput, 0, arrangement), sb::kResultOk);
  EXPECT_EQ(arrangement, vst::SpeakerArr::kStereo);
  vst::SpeakerArrangement stereo = vst::SpeakerArr::kStereo;
  vst::SpeakerArrangement mono = vst::SpeakerArr::kMono;
  // The arguments are inputs, their count, outputs, their count. Stereo out with no input is the
  // one layout accepted here; a mono output or an added input is refused.
  EXPECT_EQ(p.setBusArrangements(nullptr, 0, &stereo, 1), sb::kResultTrue);
  EXPECT_EQ(p.setBusArrangements(nullptr, 0, &mono, 1), sb::kResultFalse);
  EXPECT_EQ(p.setBusArrangements(&stereo, 1, &stereo, 1), sb::kResultFalse);
  EXPECT_EQ(p.canProcessSampleSize(vst::kSample32), sb::kResultTrue);
  EXPECT_EQ(p.canProcessSampleSize(vst::kSample64), sb::kResultTrue);
  // kSample32 is 0 and kSample64 is 1, so 2 is the first value that names no sample size.
  EXPECT_EQ(p.canProcessSampleSize(2), sb::kResultFalse);
  EXPECT_EQ(p.getLatencySamples(), 0u);
  EXPECT_EQ(p.getTailSamples(), vst::kNoTail);
}

TEST_F(Vst3, PitchBendAndModWheelMapToHiddenParameters) {
  Vst3Plugin plugin;
  const auto bend = plugin.midi_param(vst::kPitchBend);
  const auto wheel = plugin.midi_param(vst::kCtrlModWheel);
  ASSERT_TRUE(bend && wheel);
  EXPECT_NE(*bend, *wheel);
  // All 16 MIDI channels lead to the same parameter, so a bend on channel 16 moves what a bend on
  // channel 1 does.
  for (sb::int16 channel = 0; channel < 16; ++channel) {
    vst::ParamID id = 0;
    EXPECT_EQ(plugin.midi_mapping()->getMidiControllerAssignment(0, channel, vst::kPitchBend, id),
              sb::kResultTrue);
    EXPECT_EQ(id, *bend);
  }
  for (vst::CtrlNumber other : {vst::kCtrlVolume, vst::kCtrlExpression, vst::kAfterTouch}) {
    EXPECT_FALSE(plugin.midi_param(other)) << other;
  }
  vst::ParamID id = 0;
  // Bus 1 does not exist: the plug-in has a single event input, bus 0.
  EXPECT_NE(plugin.midi_mapping()->getMidiControllerAssignment(1, 0, vst::kPitchBend, id),
            sb::kResultTrue);

  // Listed after the 28, hidden and not automatable, with ids of their own; the
  // factory presets' program change comes last.
  ASSERT_EQ(plugin.controller().getParameterCount(),
            static_cast<sb::int32>(kExpectedParams.size() + 3));
  std::vector<vst::ParamID> ids;
  ids.reserve(static_cast<std::size_t>(plugin.controller().getParameterCount()));
  for (sb::int32 i = 0; i < plugin.controller().getParameterCount(); ++i)
    ids.push_back(plugin.info_at(i)->id);
  // Only the bend and wheel entries are looked at here, at indices size and size + 1. The program
  // change at size + 2 takes part in the id check below alone.
  for (std::size_t i = kExpectedParams.size(); i < kExpectedParams.size() + 2; ++i) {
    const auto info = plugin.info_at(static_cast<sb::int32>(i));
    EXPECT_TRUE(info->flags & vst::ParameterInfo::kIsHidden);
    EXPECT_FALSE(info->flags & vst::ParameterInfo::kCanAutomate);
    // Either order is accepted. Since the ids are also shown to be unique, the two entries must be
    // one of each.
    EXPECT_TRUE(info->id == *bend || info->id == *wheel);
  }
  // Sorting puts equal ids next to each other, so finding no equal neighbours means that no id
  // occurs twice in the whole list.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// The VST3 flags of a row's flags: steps show as the step count alone, and
// VST3 has no flag for modulation.
sb::int32 vst3_flags(unsigned flags) {
  return (flags & kAutomatable) != 0 ? vst::ParameterInfo::kCanAutomate : 0;
}

TEST_F(Vst3, ParameterTableMatchesTheInstrument) {
  Vst3Plugin plugin;
  vst::IEditController& c = plugin.controller();
  for (std::size_t i = 0; i < kExpectedParams.size(); ++i) {
    const ExpectedParam& e = kExpectedParams[i];
    SCOPED_TRACE(std::string(e.id));
    // Parameters are fetched by position, so the plug-in must list them in the order of
    // kExpectedParams; a reordering fails here even if the ids stay the same.
    const auto info = plugin.info_at(static_cast<sb::int32>(i));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, expected_numeric_id(e));
    EXPECT_EQ(utf8(info->title), e.name);
    EXPECT_EQ(info->stepCount, e.steps);  // count-1 for enums, 1 for switches
    EXPECT_EQ(info->flags, vst3_flags(e.flags));
    EXPECT_EQ(info->unitId, vst::kRootUnitId);
    EXPECT_NEAR(info->defaultNormalizedValue, expected_normalized_default(e), 1e-6);
    // Exact, unlike the line above: a fresh instance must stand at the very default it reports,
    // while the table's default is worked out separately and may differ by rounding.
    EXPECT_EQ(c.getParamNormalized(info->id), info->defaultNormalizedValue);

    // Texts leave the unit to the units field.
    std::string_view unit = e.unit;
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    EXPECT_EQ(utf8(info->units), unit);
    // Cuts the whole unit, its space included, off the end of a table text: with " st", "3.00 st"
    // keeps 7 - 3 = 4 characters, "3.00". An empty unit leaves the text whole, so the table's
    // texts must end in their unit.
    const auto without_unit = [&](std::string_view text) {
      return std::string(text.substr(0, text.size() - e.unit.size()));
    };
    EXPECT_EQ(plugin.text(info->id, 0.0), without_unit(e.min_text));
    EXPECT_EQ(plugin.text(info->id, 1.0), without_unit(e.max_text));
    EXPECT_EQ(plugin.text(info->id, info->defaultNormalizedValue), without_unit(e.default_text));
    // The plain value arrives as a double and is narrowed to float, and EXPECT_FLOAT_EQ allows 4
    // units in the last place for the conversion.
    EXPECT_FLOAT_EQ(static_cast<float>(c.normalizedParamToPlain(info->id, 0.0)), e.min);
    EXPECT_FLOAT_EQ(static_cast<float>(c.normalizedParamToPlain(info->id, 1.0)), e.max);
    EXPECT_NEAR(c.plainParamToNormalized(info->id, e.default_plain), info->defaultNormalizedValue,
                1e-6);
  }
  EXPECT_FALSE(plugin.info_at(-1));
  // The parameter count is size + 3, so this is the first index past the end.
  EXPECT_FALSE(plugin.info_at(static_cast<sb::int32>(kExpectedParams.size() + 3)));
}

TEST_F(Vst3, TextsParseAndReadBack) {
  Vst3Plugin plugin;
  // Each row is an input and the text it reads back as. A bare number is taken in the parameter's
  // base unit, "1 kHz" is scaled, a tiny negative shows as zero without a minus sign, and "mpc60"
  // finds its choice despite the case and the missing hyphen.
  const struct {
    const char* id;
    const char* typed;
    const char* shown;
  } typed[] = {{"cutoff", "999", "999.0 Hz"}, {"cutoff", "1 kHz", "1.0 kHz"},
               {"tune", "-0.001", "0.00"},    {"tune", "3 st", "3.00"},
               {"dac", "mpc60", "MPC-60"},    {"mono", "On", "On"},
               {"grain", "20", "20"}};
  for (const auto& t : typed) {
    SCOPED_TRACE(std::string(t.id) + " <- " + t.typed);
    const auto n = plugin.parse(expected_numeric_id(t.id), t.typed);
    ASSERT_TRUE(n);
    EXPECT_EQ(plugin.text(expected_numeric_id(t.id), *n), t.shown);
  }
  // Text that is no number gives no value, and an id that no parameter has gives neither a value
  // nor a text.
  EXPECT_FALSE(plugin.parse(expected_numeric_id("grain"), "big"));
  EXPECT_FALSE(plugin.parse(777, "1"));
  EXPECT_FALSE(plugin.text(777, 0.5));

  for (std::size_t i = 0; i < kExpectedParams.size(); ++i) {
    const auto info = plugin.info_at(static_cast<sb::int32>(i));
    // A stepped parameter is tried at every step, k / stepCount, so a switch at 0 and 1. A
    // continuous one is tried at 17 points, 0/16 to 16/16.
    const int points = info->stepCount > 0 ? info->stepCount : 16;
    for (int k = 0; k <= points; ++k) {
      const auto shown = plugin.text(info->id, static_cast<double>(k) / points);
      ASSERT_TRUE(shown);
      const auto back = plugin.parse(info->id, shown->c_str());
      ASSERT_TRUE(back) << utf8(info->title) << ": " << *shown;
      // Compares texts and not normalized values: the shown text is rounded, so parsing it may
      // land slightly off the point it came from, but showing that value again must give the same
      // text.
      EXPECT_EQ(plugin.text(info->id, *back), shown) << utf8(info->title);
    }
  }
}

// What only VST3 setups can get wrong.
TEST_F(Vst3, RefusesSetupsItCannotProcess) {
  Vst3Plugin plugin;
  // Each setup has a single bad field, so the refusal can be put down to it: first the sample size
  // 2, then a sample rate of 0 with a valid sample size.
  vst::ProcessSetup bad{vst::kRealtime, 2, 512, 44100.0};
  EXPECT_NE(plugin.processor().setupProcessing(bad), sb::kResultOk);
  bad = {vst::kRealtime, vst::kSample32, 512, 0.0};
  EXPECT_NE(plugin.processor().setupProcessing(bad), sb::kResultOk);
}

TEST_F(Vst3, FlushWithoutBuffersAppliesChanges) {
  Vst3Plugin plugin;
  ASSERT_TRUE(plugin.activate(44100.0, 256));
  const vst::ParamID tune = expected_numeric_id("tune");
  ParamChanges changes;
  changes.add(tune, 0, 0.1);
  changes.add(tune, 100, 0.75);  // the block's last value counts
  // No outputs, no channels and no frames: the call exists only to deliver the changes. Offset 100
  // lies beyond its zero frames, yet the value still has to land.
  EXPECT_EQ(plugin.process(nullptr, 0, 0, nullptr, &changes), sb::kResultOk);
  // 0.75 is exact in binary, also as a float, so no tolerance is needed.
  EXPECT_EQ(plugin.controller().getParamNormalized(tune), 0.75);
}

// Pitch bend and the wheel are parameters in VST3, so a flush may carry them; they
// play from the start of the next block.
TEST_F(Vst3, ControllerMovesInAFlushPlayFromTheNextBlock) {
  // Renders one note with the same bend and wheel moves, either sent in a flush before the block
  // or within the block at offset 0. Only the left channel is returned.
  const auto render = [](bool through_flush) {
    Vst3Plugin plugin;
    plugin.activate(44100.0, 512);
    const vst::ParamID bend = *plugin.midi_param(vst::kPitchBend);
    const vst::ParamID wheel = *plugin.midi_param(vst::kCtrlModWheel);
    ParamChanges moves;
    moves.add(bend, 0, 0.9);
    moves.add(wheel, 0, 0.7);
    if (through_flush) plugin.process(nullptr, 0, 0, nullptr, &moves);
    EventList notes;
    notes.note_on(0, 60, 1.0f);
    std::vector<float> left(512), right(512);
    float* outputs[2] = {left.data(), right.data()};
    // After a flush the block carries no changes of its own, so whatever bend and wheel it plays
    // can only have been kept from the flush.
    plugin.process(outputs, 2, 512, &notes, through_flush ? nullptr : &moves);
    return left;
  };
  const std::vector<float> in_block = render(false);
  EXPECT_EQ(render(true), in_block);
  // The same note without any moves. If both renders above had ignored them, they would still be
  // equal, and this comparison would catch it.
  Vst3Plugin plain;
  plain.activate(44100.0, 512);
  EventList notes;
  notes.note_on(0, 60, 1.0f);
  std::vector<float> left(512), right(512);
  float* outputs[2] = {left.data(), right.data()};
  plain.process(outputs, 2, 512, &notes, nullptr);
  EXPECT_NE(left, in_block) << "the moves should be heard";
}

// What only VST3 can send wrong: negative offsets, events of types the plug-in
// does not read, controller values beyond the block, and bad values set on the
// controller. Nothing crashes; the valid parts still apply.
TEST_F(Vst3, ToleratesNegativeOffsetsOtherEventsAndBadControllerValues) {
  Vst3Plugin plugin;
  ASSERT_TRUE(plugin.activate(44100.0, 64));
  const vst::ParamID mode = expected_numeric_id("play_mode");
  const vst::ParamID cutoff = expected_numeric_id("cutoff");
  ParamChanges changes;
  changes.add(mode, -5, 0.6);                                  // a negative offset
  changes.add(*plugin.midi_param(vst::kPitchBend), 500, 1.0);  // beyond the block
  EventList events;
  // A negative note offset, -3, next to an event of a type that is not read: neither may make
  // process fail.
  events.note_on(-3, 61, 1.0f);
  vst::Event other{};
  other.type = vst::Event::kPolyPressureEvent;
  events.add(other);
  std::vector<float> left(64), right(64);
  float* outputs[2] = {left.data(), right.data()};
  EXPECT_EQ(plugin.process(outputs, 2, 64, &events, &changes), sb::kResultOk);
  vst::IEditController& c = plugin.controller();
  // The 0.6 sent at offset -5 was applied, not dropped, and snapped to the step at 0.5.
  EXPECT_EQ(c.getParamNormalized(mode), 0.5);
  EXPECT_EQ(c.setParamNormalized(123456, 0.5), sb::kResultFalse);
  // NaN has no place in the range and is refused, while a finite value outside it, such as -2.0,
  // is accepted and clamped to the nearest end, 0.0.
  EXPECT_EQ(c.setParamNormalized(cutoff, std::nan("")), sb::kResultFalse);
  EXPECT_EQ(c.setParamNormalized(cutoff, -2.0), sb::kResultOk);
  EXPECT_EQ(c.getParamNormalized(cutoff), 0.0);
}

}  // namespace
}  // namespace zelvo::test
