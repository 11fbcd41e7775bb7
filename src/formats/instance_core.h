#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/block_events.h"
#include "formats/param_index.h"
#include "params/gesture_queue.h"
#include "params/param_gestures.h"
#include "params/plugin.h"
#include "params/state_stream.h"

namespace zelvo::formats {

// Told, on the thread of the gesture, that an editor gesture waits in the queue.
class GestureListener {
 public:
  virtual void on_gesture_queued() = 0;

 protected:
  ~GestureListener() = default;
};

struct StateLoad {
  bool accepted = false;
  bool values_changed = false;  // some parameter's value differs from before the load
  std::string refusal;          // for a preset the host chose: why it did not load
};

// What every format's instance shares: the plug-in and its editor, the
// parameters as hosts address them, the engine lock, the block's events, the
// output guard, the state and the editor's gestures to the host. The wrappers
// only translate their format's calls into these.
//
// The engine lock: activation and state loads wait for it (a state load once its
// text has been read to the end, for applying the values); process and reset only
// try it, so a block that meets a state load is skipped, and silent.
class InstanceCore {
 public:
  static constexpr std::size_t kGestureCapacity = 1024;

  InstanceCore(std::unique_ptr<params::Plugin> plugin, GestureListener& listener,
               std::size_t gesture_capacity = kGestureCapacity);
  InstanceCore(const InstanceCore&) = delete;
  InstanceCore& operator=(const InstanceCore&) = delete;

  params::Plugin& plugin() const { return *plugin_; }
  params::Editor& editor() const { return *editor_; }
  const ParamIndex& params() const { return params_; }

  // False for a rate that is not a positive number, or when the plug-in refuses.
  bool activate(double sample_rate, std::uint32_t max_block_frames);
  void reset();

  // Audio thread: the block's events, emptied for the wrapper to gather into, then
  // the block itself. Only the first two of the host's channels are played into;
  // every channel leaves clean.
  BlockEvents& begin_block();
  void process(float* const* channels, std::size_t channel_count, std::size_t frames);
  // The same for a host that processes in double precision: the engine plays into
  // buffers of the core's own, in pieces of at most kPieceFrames, converted at the
  // boundary.
  void process(double* const* channels, std::size_t channel_count, std::size_t frames);
  static constexpr std::size_t kPieceFrames = 2048;

  // The state through a host's stream (see state_stream.h for `write` and `read`).
  template <typename Write>
  bool save_state(Write&& write) const;
  template <typename Read>
  StateLoad load_state(Read&& read);

  // A preset a host chose, on the main thread: the plug-in's own by its index, or
  // a preset file, read to its end before the engine is locked, as a state is.
  StateLoad load_factory_preset(std::size_t index);
  StateLoad load_preset_file(const std::filesystem::path& path);

  // How the editor changes parameters: each value applies at once, and every step
  // also goes to the queue for the host (dropped, value kept, when it is full).
  params::ParamGestures& gestures() { return gestures_; }

  // The queue's consumer side: `report(const ParamGesture&)` for each waiting step.
  template <typename Report>
  void drain_gestures(Report&& report);
  bool has_waiting_gestures() const { return !queue_.empty(); }

 private:
  class QueuedGestures final : public params::ParamGestures {
   public:
    explicit QueuedGestures(InstanceCore& core) : core_(core) {}
    void begin_edit(params::Param& param) override;
    void set_normalized(params::Param& param, float normalized) override;
    void end_edit(params::Param& param) override;

   private:
    InstanceCore& core_;
  };

  void queue(params::ParamGesture::Kind kind, const params::Param& param);
  StateLoad load_text(std::string_view text);

  std::unique_ptr<params::Plugin> plugin_;
  std::unique_ptr<params::Editor> editor_;  // made once, with the instance
  ParamIndex params_;
  BlockEvents events_;
  std::vector<float> piece_;  // two channels of kPieceFrames, for double-precision hosts
  std::mutex engine_lock_;
  params::GestureQueue queue_;
  GestureListener& listener_;
  QueuedGestures gestures_{*this};
};

template <typename Write>
bool InstanceCore::save_state(Write&& write) const {
  try {
    const std::string text = plugin_->save_state();
    return params::write_state_stream(text, std::forward<Write>(write));
  } catch (const std::exception&) {
    return false;
  }
}

template <typename Read>
StateLoad InstanceCore::load_state(Read&& read) {
  try {
    const std::optional<std::string> text = params::read_state_stream(std::forward<Read>(read));
    return text ? load_text(*text) : StateLoad{};
  } catch (const std::exception&) {
    return {};
  }
}

template <typename Report>
void InstanceCore::drain_gestures(Report&& report) {
  params::ParamGesture gesture{};
  while (queue_.pop(gesture)) report(gesture);
}

}  // namespace zelvo::formats
