// The factory presets as the VST3 plug-in shows them to hosts with program
// menus: one unit with one program list (IUnitInfo) and its program-change
// parameter, which sets a preset's values when the host changes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/expected_params.h"
#include "hosts/in_process.h"
#include "hosts/vst3_host.h"
#include "instrument/presets.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "support/alloc_counter.h"

namespace zelvo::test {
namespace {

using instrument::kPresetCount;
using instrument::kPresetLabels;

constexpr double kLastProgram = static_cast<double>(kPresetCount - 1);

double program_value(std::size_t index) { return static_cast<double>(index) / kLastProgram; }

vst::IUnitInfo* units_of(Vst3Plugin& plugin) {
  void* units = nullptr;
  if (plugin.controller().queryInterface(vst::IUnitInfo::iid, &units) != sb::kResultOk) {
    return nullptr;
  }
  static_cast<vst::IUnitInfo*>(units)->release();  // the plug-in keeps it alive
  return static_cast<vst::IUnitInfo*>(units);
}

// The program-change parameter, listed last.
std::optional<vst::ParameterInfo> program_parameter(Vst3Plugin& plugin) {
  return plugin.info_at(plugin.controller().getParameterCount() - 1);
}

std::string program_name(vst::IUnitInfo& units, vst::ProgramListID list, sb::int32 index) {
  vst::String128 name{};
  if (units.getProgramName(list, index, name) != sb::kResultOk) return "(none)";
  return utf8(name);
}

TEST(Vst3Programs, OneUnitWithTheFactoryPresetsAsItsProgramList) {
  Vst3Plugin plugin;
  ASSERT_TRUE(plugin.created());
  vst::IUnitInfo* units = units_of(plugin);
  ASSERT_NE(units, nullptr);
  ASSERT_EQ(units->getUnitCount(), 1);
  vst::UnitInfo unit{};
  ASSERT_EQ(units->getUnitInfo(0, unit), sb::kResultOk);
  EXPECT_EQ(unit.id, vst::kRootUnitId);
  EXPECT_EQ(unit.parentUnitId, vst::kNoParentUnitId);
  EXPECT_NE(units->getUnitInfo(1, unit), sb::kResultOk);

  ASSERT_EQ(units->getProgramListCount(), 1);
  vst::ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), sb::kResultOk);
  EXPECT_EQ(list.id, unit.programListId);
  EXPECT_EQ(utf8(list.name), "Factory Presets");
  ASSERT_EQ(list.programCount, static_cast<sb::int32>(kPresetCount));
  for (sb::int32 i = 0; i < list.programCount; ++i) {
    EXPECT_EQ(program_name(*units, list.id, i), kPresetLabels[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(program_name(*units, list.id, list.programCount), "(none)");
  EXPECT_EQ(program_name(*units, list.id + 1, 0), "(none)");
  EXPECT_NE(units->getProgramListInfo(1, list), sb::kResultOk);

  // MIDI program changes on the note input go to that unit.
  vst::UnitID by_bus = -5;
  EXPECT_EQ(units->getUnitByBus(vst::kEvent, vst::kInput, 0, 3, by_bus), sb::kResultTrue);
  EXPECT_EQ(by_bus, vst::kRootUnitId);
  EXPECT_NE(units->getUnitByBus(vst::kAudio, vst::kOutput, 0, 0, by_bus), sb::kResultTrue);

  // The list's program-change parameter: a list of the six, in the root unit.
  const auto program = program_parameter(plugin);
  ASSERT_TRUE(program);
  EXPECT_EQ(static_cast<vst::ProgramListID>(program->id), list.id);
  EXPECT_EQ(program->flags, vst::ParameterInfo::kCanAutomate | vst::ParameterInfo::kIsList |
                                vst::ParameterInfo::kIsProgramChange);
  EXPECT_EQ(program->stepCount, static_cast<sb::int32>(kPresetCount - 1));
  EXPECT_EQ(program->unitId, vst::kRootUnitId);
  EXPECT_EQ(plugin.text(program->id, program_value(3)), "808 SUB");
  EXPECT_EQ(plugin.parse(program->id, "CLEAN PAD"), 1.0);
  EXPECT_EQ(plugin.controller().normalizedParamToPlain(program->id, program_value(4)), 4.0);
}

TEST(Vst3Programs, ChoosingAProgramSetsItsValuesAndTellsTheHost) {
  Vst3Plugin plugin;
  const auto program = program_parameter(plugin);
  ASSERT_TRUE(program);
  const vst::ParamID mono = expected_numeric_id("mono");
  const vst::ParamID tune = expected_numeric_id("tune");
  const auto state = plugin.save_state();

  plugin.handler().forget();
  ASSERT_EQ(plugin.controller().setParamNormalized(program->id, program_value(3)), sb::kResultOk);
  EXPECT_EQ(plugin.controller().getParamNormalized(mono), 1.0) << "808 SUB is mono";
  EXPECT_EQ(plugin.controller().getParamNormalized(program->id), program_value(3));
  const Vst3HostCall restart{Vst3HostCall::Kind::Restart, 0, 0.0, vst::kParamValuesChanged};
  EXPECT_EQ(plugin.handler().calls(), std::vector<Vst3HostCall>{restart});

  // The program chosen already, sent again (as hosts do when they restore their
  // view of it), leaves later edits alone.
  plugin.controller().setParamNormalized(tune, 0.75);
  plugin.handler().forget();
  plugin.controller().setParamNormalized(program->id, program_value(3));
  EXPECT_EQ(plugin.controller().getParamNormalized(tune), 0.75);
  EXPECT_TRUE(plugin.handler().calls().empty());

  // Through the processor's parameter changes too, as automation plays it.
  ASSERT_TRUE(plugin.activate(48000.0, 64));
  ParamChanges changes;
  changes.add(program->id, 0, program_value(5));
  std::vector<float> left(64), right(64);
  float* outputs[2] = {left.data(), right.data()};
  plugin.process(outputs, 2, 64, nullptr, &changes);
  EXPECT_EQ(plugin.controller().getParamNormalized(expected_numeric_id("loop")), 1.0)
      << "CLEAN PAD loops";
  // The program is no part of the state: a host's own presets stay what they were.
  const auto after = plugin.save_state();
  ASSERT_TRUE(state && after);
  EXPECT_EQ(after->find("program"), std::string::npos);
}

// A program change in a block sets the preset's values on the audio thread, off
// the heap, in the built library and in-process (where Windows counts).
TEST(Vst3Programs, AProgramChangeInABlockAllocatesNothing) {
  if (!allocation_counting_available()) GTEST_SKIP() << "sanitizer build owns the allocator";
  for (sb::IPluginFactory* factory : {vst3_library().factory, in_process_vst3_factory()}) {
    Vst3Plugin plugin(kVst3ClassId, factory);
    ASSERT_TRUE(plugin.created());
    const auto program = program_parameter(plugin);
    ASSERT_TRUE(plugin.activate(48000.0, 64));
    std::vector<float> left(64), right(64);
    float* outputs[2] = {left.data(), right.data()};
    ParamChanges changes;
    std::size_t allocations = 0;
    for (std::size_t block = 0; block < 4 * kPresetCount; ++block) {
      changes.clear();
      changes.add(program->id, 0, program_value(block % kPresetCount));
      AllocationScope scope;
      plugin.process(outputs, 2, 64, nullptr, &changes);
      allocations += scope.allocations() + scope.frees();
    }
    EXPECT_EQ(allocations, 0u);
  }
}

}  // namespace
}  // namespace zelvo::test
