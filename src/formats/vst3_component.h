#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "formats/instance_core.h"
#include "params/plugin.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace zelvo::formats::vst3 {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

class View;

// One plug-in instance as a VST3 host sees it: a single object that is both the
// processor (IComponent, IAudioProcessor) and the controller (IEditController,
// IMidiMapping), sharing one parameter set. Pitch bend and the modulation wheel
// reach it as two hidden parameters that IMidiMapping names; their changes turn
// back into note events at their sample offsets.
//
// IComponent and IEditController share setState/getState: the controller's state
// is the whole state again, which loads as the component's does.
//
// The catalog's factory presets are a program list (IUnitInfo: one unit, the
// root, with one list) and a program-change parameter, so that hosts with program
// menus show them. Choosing one sets its values; the parameter itself is not part
// of the state, and a value that names the program already chosen changes nothing
// (hosts send it again when they restore their own view of it).
//
// The controller side and the processor's setup calls run on the host's UI
// thread, process on its audio thread; what they share lives in the instance
// core. Editor gestures come on the UI thread too and go straight on to the
// host's IComponentHandler. The editor's views are separate objects (vst3_view.h)
// that keep the component alive.
class Component final : public vst::IComponent,
                        public vst::IAudioProcessor,
                        public vst::IEditController,
                        public vst::IMidiMapping,
                        public vst::IProcessContextRequirements,
                        public vst::IUnitInfo,
                        private GestureListener {
 public:
  Component(const params::PluginDescription& description, const params::PresetCatalog* presets,
            std::unique_ptr<params::Plugin> plugin);
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // For the editor's views and in-process tests.
  InstanceCore& core() { return core_; }

  // The view whose window is open, one per instance at a time: false while
  // another (or the same) view holds it.
  bool claim_editor_window(const View* view);
  void release_editor_window(const View* view);
  const View* editor_window_view() const { return editor_window_; }

  // FUnknown
  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override;
  sb::uint32 PLUGIN_API release() override;

  // IPluginBase, shared by the component and the controller
  sb::tresult PLUGIN_API initialize(sb::FUnknown* context) override;
  sb::tresult PLUGIN_API terminate() override;

  // IComponent
  sb::tresult PLUGIN_API getControllerClassId(sb::TUID class_id) override;
  sb::tresult PLUGIN_API setIoMode(vst::IoMode mode) override;
  sb::int32 PLUGIN_API getBusCount(vst::MediaType type, vst::BusDirection dir) override;
  sb::tresult PLUGIN_API getBusInfo(vst::MediaType type, vst::BusDirection dir, sb::int32 index,
                                    vst::BusInfo& bus) override;
  sb::tresult PLUGIN_API getRoutingInfo(vst::RoutingInfo& in_info,
                                        vst::RoutingInfo& out_info) override;
  sb::tresult PLUGIN_API activateBus(vst::MediaType type, vst::BusDirection dir, sb::int32 index,
                                     sb::TBool state) override;
  sb::tresult PLUGIN_API setActive(sb::TBool state) override;
  sb::tresult PLUGIN_API setState(sb::IBStream* state) override;
  sb::tresult PLUGIN_API getState(sb::IBStream* state) override;

  // IAudioProcessor
  sb::tresult PLUGIN_API setBusArrangements(vst::SpeakerArrangement* inputs, sb::int32 num_ins,
                                            vst::SpeakerArrangement* outputs,
                                            sb::int32 num_outs) override;
  sb::tresult PLUGIN_API getBusArrangement(vst::BusDirection dir, sb::int32 index,
                                           vst::SpeakerArrangement& arrangement) override;
  sb::tresult PLUGIN_API canProcessSampleSize(sb::int32 symbolic_sample_size) override;
  sb::uint32 PLUGIN_API getLatencySamples() override;
  sb::tresult PLUGIN_API setupProcessing(vst::ProcessSetup& setup) override;
  sb::tresult PLUGIN_API setProcessing(sb::TBool state) override;
  sb::tresult PLUGIN_API process(vst::ProcessData& data) override;
  sb::uint32 PLUGIN_API getTailSamples() override;

  // IEditController
  sb::tresult PLUGIN_API setComponentState(sb::IBStream* state) override;
  sb::int32 PLUGIN_API getParameterCount() override;
  sb::tresult PLUGIN_API getParameterInfo(sb::int32 index, vst::ParameterInfo& info) override;
  sb::tresult PLUGIN_API getParamStringByValue(vst::ParamID id, vst::ParamValue normalized,
                                               vst::String128 string) override;
  sb::tresult PLUGIN_API getParamValueByString(vst::ParamID id, vst::TChar* string,
                                               vst::ParamValue& normalized) override;
  vst::ParamValue PLUGIN_API normalizedParamToPlain(vst::ParamID id,
                                                    vst::ParamValue normalized) override;
  vst::ParamValue PLUGIN_API plainParamToNormalized(vst::ParamID id,
                                                    vst::ParamValue plain) override;
  vst::ParamValue PLUGIN_API getParamNormalized(vst::ParamID id) override;
  sb::tresult PLUGIN_API setParamNormalized(vst::ParamID id, vst::ParamValue value) override;
  sb::tresult PLUGIN_API setComponentHandler(vst::IComponentHandler* handler) override;
  sb::IPlugView* PLUGIN_API createView(sb::FIDString name) override;

  // IMidiMapping
  sb::tresult PLUGIN_API getMidiControllerAssignment(sb::int32 bus_index, sb::int16 channel,
                                                     vst::CtrlNumber controller,
                                                     vst::ParamID& id) override;

  // IProcessContextRequirements
  sb::uint32 PLUGIN_API getProcessContextRequirements() override;

  // IUnitInfo
  sb::int32 PLUGIN_API getUnitCount() override;
  sb::tresult PLUGIN_API getUnitInfo(sb::int32 unit_index, vst::UnitInfo& info) override;
  sb::int32 PLUGIN_API getProgramListCount() override;
  sb::tresult PLUGIN_API getProgramListInfo(sb::int32 list_index,
                                            vst::ProgramListInfo& info) override;
  sb::tresult PLUGIN_API getProgramName(vst::ProgramListID list_id, sb::int32 program_index,
                                        vst::String128 name) override;
  sb::tresult PLUGIN_API getProgramInfo(vst::ProgramListID list_id, sb::int32 program_index,
                                        vst::CString attribute_id,
                                        vst::String128 attribute_value) override;
  sb::tresult PLUGIN_API hasProgramPitchNames(vst::ProgramListID list_id,
                                              sb::int32 program_index) override;
  sb::tresult PLUGIN_API getProgramPitchName(vst::ProgramListID list_id, sb::int32 program_index,
                                             sb::int16 midi_pitch, vst::String128 name) override;
  vst::UnitID PLUGIN_API getSelectedUnit() override;
  sb::tresult PLUGIN_API selectUnit(vst::UnitID unit_id) override;
  sb::tresult PLUGIN_API getUnitByBus(vst::MediaType type, vst::BusDirection dir,
                                      sb::int32 bus_index, sb::int32 channel,
                                      vst::UnitID& unit_id) override;
  sb::tresult PLUGIN_API setUnitProgramData(sb::int32 list_or_unit_id, sb::int32 program_index,
                                            sb::IBStream* data) override;

 private:
  // A hidden parameter that carries one MIDI controller; never saved.
  struct MidiParam {
    vst::ParamID id;
    const char* title;
    params::NoteEvent::Kind kind;
    std::uint8_t controller;
    float default_value;
    std::atomic<float> value;
  };

  // The program-change parameter of the factory presets' list; its id is the list's.
  struct ProgramParam {
    vst::ParamID id;
    std::size_t count;  // programs; 0 when the plug-in has none, and then no parameter
    std::atomic<int> chosen{0};
  };

  ~Component();
  MidiParam* find_midi(vst::ParamID id);
  bool is_program(vst::ParamID id) const { return program_.count > 0 && id == program_.id; }
  int program_index(vst::ParamValue normalized) const;
  // Loads the program `normalized` names unless it is the one chosen already; on
  // the audio thread only its values are set. True when the values changed.
  bool choose_program(vst::ParamValue normalized, bool on_audio_thread);
  params::NoteEvent midi_event(const MidiParam& param, std::uint32_t offset, float value) const;
  void read_param_changes(vst::IParameterChanges& changes, BlockEvents& events, bool flush_only);
  void read_events(vst::IEventList& list, BlockEvents& events);
  void on_gesture_queued() override;

  std::atomic<sb::uint32> references_{1};
  int initialized_ = 0;  // initialize may come once as component and once as controller
  const params::PluginDescription& description_;
  const params::PresetCatalog* presets_;
  InstanceCore core_;
  std::array<MidiParam, 2> midi_params_;
  ProgramParam program_;
  // Controller values that arrived in a flush, played at the start of the next block.
  std::array<std::optional<float>, 2> carried_midi_;
  vst::ProcessSetup setup_{vst::kRealtime, vst::kSample32, 1024, 44100.0};
  vst::IComponentHandler* handler_ = nullptr;
  const View* editor_window_ = nullptr;
};

}  // namespace zelvo::formats::vst3
