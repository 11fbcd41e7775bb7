#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace zelvo::test {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

// The class id hosts store in projects.
inline constexpr char kVst3ClassId[17] = "qorTlvneZelvo001";

// The built VST3 bundle's library, loaded once, with ModuleEntry called.
struct Vst3Library {
  sb::IPluginFactory* factory = nullptr;
  std::string error;
};
const Vst3Library& vst3_library();

// The host-side objects below live on the stack or in their owner; their
// reference counts are ignored.

// A byte stream that moves at most `chunk` bytes per call, as some hosts' do.
class MemoryStream final : public sb::IBStream {
 public:
  explicit MemoryStream(std::string bytes = {}, std::size_t chunk = 1 << 20)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  const std::string& bytes() const { return bytes_; }

  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override { return 1; }
  sb::uint32 PLUGIN_API release() override { return 1; }
  sb::tresult PLUGIN_API read(void* buffer, sb::int32 count, sb::int32* done) override;
  sb::tresult PLUGIN_API write(void* buffer, sb::int32 count, sb::int32* done) override;
  sb::tresult PLUGIN_API seek(sb::int64 pos, sb::int32 mode, sb::int64* result) override;
  sb::tresult PLUGIN_API tell(sb::int64* pos) override;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t position_ = 0;
};

class EventList final : public vst::IEventList {
 public:
  void note_on(std::int32_t offset, int pitch, float velocity, int channel = 0);
  void note_off(std::int32_t offset, int pitch, int channel = 0);
  void add(const vst::Event& event) { events_.push_back(event); }
  void clear() { events_.clear(); }

  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override { return 1; }
  sb::uint32 PLUGIN_API release() override { return 1; }
  sb::int32 PLUGIN_API getEventCount() override { return static_cast<sb::int32>(events_.size()); }
  sb::tresult PLUGIN_API getEvent(sb::int32 index, vst::Event& e) override;
  sb::tresult PLUGIN_API addEvent(vst::Event& e) override;

 private:
  std::vector<vst::Event> events_;
};

class ParamQueue final : public vst::IParamValueQueue {
 public:
  explicit ParamQueue(vst::ParamID id) : id_(id) {}
  void add(std::int32_t offset, double value) { points_.push_back({offset, value}); }

  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override { return 1; }
  sb::uint32 PLUGIN_API release() override { return 1; }
  vst::ParamID PLUGIN_API getParameterId() override { return id_; }
  sb::int32 PLUGIN_API getPointCount() override { return static_cast<sb::int32>(points_.size()); }
  sb::tresult PLUGIN_API getPoint(sb::int32 index, sb::int32& offset,
                                  vst::ParamValue& value) override;
  sb::tresult PLUGIN_API addPoint(sb::int32 offset, vst::ParamValue value,
                                  sb::int32& index) override;

 private:
  struct Point {
    std::int32_t offset;
    double value;
  };
  vst::ParamID id_;
  std::vector<Point> points_;
};

class ParamChanges final : public vst::IParameterChanges {
 public:
  ParamChanges() { queues_.reserve(64); }
  // Adds a point to the parameter's queue, making the queue on first use.
  void add(vst::ParamID id, std::int32_t offset, double value);
  void clear() { queues_.clear(); }

  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override { return 1; }
  sb::uint32 PLUGIN_API release() override { return 1; }
  sb::int32 PLUGIN_API getParameterCount() override {
    return static_cast<sb::int32>(queues_.size());
  }
  vst::IParamValueQueue* PLUGIN_API getParameterData(sb::int32 index) override;
  vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID& id,
                                                     sb::int32& index) override;

 private:
  std::vector<ParamQueue> queues_;
};

// What a controller told its host, in order: edits and restarts.
struct Vst3HostCall {
  enum class Kind { BeginEdit, PerformEdit, EndEdit, Restart };
  Kind kind;
  vst::ParamID id = 0;
  double value = 0.0;   // PerformEdit
  sb::int32 flags = 0;  // Restart
  bool operator==(const Vst3HostCall&) const = default;
};

// The host's component handler, recording every call, from any thread.
class ComponentHandler final : public vst::IComponentHandler {
 public:
  std::vector<Vst3HostCall> calls() const;
  void forget();

  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override { return 1; }
  sb::uint32 PLUGIN_API release() override { return 1; }
  sb::tresult PLUGIN_API beginEdit(vst::ParamID id) override;
  sb::tresult PLUGIN_API performEdit(vst::ParamID id, vst::ParamValue normalized) override;
  sb::tresult PLUGIN_API endEdit(vst::ParamID id) override;
  sb::tresult PLUGIN_API restartComponent(sb::int32 flags) override;

 private:
  void record(const Vst3HostCall& call);
  mutable std::mutex mutex_;
  std::vector<Vst3HostCall> calls_;
};

// The host's frame around a plug-in's view. It grants or refuses resizes, calling
// the view's onSize from inside resizeView as hosts do, and, when it offers one, is
// the run loop whose timers and event handlers the test fires. It counts the
// references the plug-in holds on it.
// The run loop is Linux's: elsewhere the view draws from a timer of its own.
class PlugFrame final : public sb::IPlugFrame
#if SMTG_OS_LINUX
    ,
                        public sb::Linux::IRunLoop
#endif
{
 public:
  explicit PlugFrame(bool offers_run_loop = true) : offers_run_loop_(offers_run_loop) {}

#if SMTG_OS_LINUX
  struct Timer {
    sb::Linux::ITimerHandler* handler;
    sb::Linux::TimerInterval period_ms;
  };
  struct EventHandler {
    sb::Linux::IEventHandler* handler;
    int fd;
  };
  std::vector<Timer> timers() const { return timers_; }
  std::vector<EventHandler> event_handlers() const { return handlers_; }
#endif
  const std::vector<std::pair<sb::int32, sb::int32>>& resize_requests() const {
    return resize_requests_;
  }
  int references_held() const { return references_; }
  // When a resize is granted, `resize` hears of it before the view does.
  void answer_resizes(bool grant, std::function<void(sb::int32, sb::int32)> resize = {});

  // Each registered timer fires once; each handler whose fd is readable is told.
  // (Nothing to run where there is no run loop.)
  void run_timers();
  void run_fds();

  sb::tresult PLUGIN_API queryInterface(const sb::TUID wanted, void** obj) override;
  sb::uint32 PLUGIN_API addRef() override { return static_cast<sb::uint32>(++references_); }
  sb::uint32 PLUGIN_API release() override { return static_cast<sb::uint32>(--references_); }
  sb::tresult PLUGIN_API resizeView(sb::IPlugView* view, sb::ViewRect* new_size) override;
#if SMTG_OS_LINUX
  sb::tresult PLUGIN_API registerEventHandler(sb::Linux::IEventHandler* handler,
                                              sb::Linux::FileDescriptor fd) override;
  sb::tresult PLUGIN_API unregisterEventHandler(sb::Linux::IEventHandler* handler) override;
  sb::tresult PLUGIN_API registerTimer(sb::Linux::ITimerHandler* handler,
                                       sb::Linux::TimerInterval milliseconds) override;
  sb::tresult PLUGIN_API unregisterTimer(sb::Linux::ITimerHandler* handler) override;
#endif

 private:
  bool offers_run_loop_;
  int references_ = 0;
#if SMTG_OS_LINUX
  std::vector<Timer> timers_;
  std::vector<EventHandler> handlers_;
#endif
  std::vector<std::pair<sb::int32, sb::int32>> resize_requests_;
  bool grant_resizes_ = true;
  std::function<void(sb::int32, sb::int32)> on_resize_;
};

// A plug-in instance driven through the calls a DAW makes, on the component and
// on the controller it finds on the same object, which is given the host's
// component handler. Made by the built library's factory unless another (such as
// an in-process one) is given.
class Vst3Plugin {
 public:
  explicit Vst3Plugin(const char* class_id = kVst3ClassId, sb::IPluginFactory* factory = nullptr);
  ~Vst3Plugin();
  Vst3Plugin(const Vst3Plugin&) = delete;
  Vst3Plugin& operator=(const Vst3Plugin&) = delete;

  bool created() const { return component_ != nullptr; }
  vst::IComponent& component() const { return *component_; }
  vst::IAudioProcessor& processor() const { return *processor_; }
  vst::IEditController& controller() const { return *controller_; }
  vst::IMidiMapping* midi_mapping() const { return midi_mapping_; }
  const ComponentHandler& handler() const { return handler_; }
  ComponentHandler& handler() { return handler_; }

  // Activates for processing in single (kSample32) or double precision (kSample64).
  bool activate(double sample_rate, std::int32_t max_block,
                vst::SymbolicSampleSizes sample_size = vst::kSample32);
  void deactivate();

  // One block; nullptr outputs give a flush without audio buffers. With a tempo
  // (bpm), the block has a process context that holds it.
  sb::tresult process(float* const* outputs, std::int32_t channels, std::int32_t frames,
                      EventList* events, ParamChanges* changes,
                      std::optional<double> tempo = std::nullopt);
  sb::tresult process64(double* const* outputs, std::int32_t channels, std::int32_t frames,
                        EventList* events, ParamChanges* changes,
                        std::optional<double> tempo = std::nullopt);

  std::optional<std::string> save_state(std::size_t chunk = 1 << 20) const;
  bool load_state(std::string_view bytes, std::size_t chunk = 1 << 20);

  std::optional<vst::ParameterInfo> info_at(std::int32_t index) const;
  std::optional<std::string> text(vst::ParamID id, double normalized) const;
  std::optional<double> parse(vst::ParamID id, const char* text) const;
  // The parameter id IMidiMapping gives for a controller on channel 0.
  std::optional<vst::ParamID> midi_param(vst::CtrlNumber controller) const;

  // The instance goes, as a host releases it (its views may still hold it).
  void destroy();

 private:
  // One block into `bus` (or none), of samples of `sample_size`, with the tempo's
  // process context when there is one.
  sb::tresult process_bus(vst::AudioBusBuffers* bus, vst::SymbolicSampleSizes sample_size,
                          std::int32_t frames, EventList* events, ParamChanges* changes,
                          std::optional<double> tempo);

  vst::IComponent* component_ = nullptr;
  vst::IAudioProcessor* processor_ = nullptr;
  vst::IEditController* controller_ = nullptr;
  vst::IMidiMapping* midi_mapping_ = nullptr;
  ComponentHandler handler_;
  bool active_ = false;
};

std::string utf8(const vst::TChar* text);

}  // namespace zelvo::test
