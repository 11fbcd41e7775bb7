#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "hosts/host_parent.h"

namespace zelvo::test {

enum class Format { Clap, Vst3 };
inline void PrintTo(Format format, std::ostream* out) {
  *out << (format == Format::Clap ? "Clap" : "Vst3");
}

// One step of an editor gesture as the host heard of it.
struct HostGesture {
  enum class Kind { Begin, Value, End };
  Kind kind;
  std::uint32_t param_id;
  bool operator==(const HostGesture&) const = default;
};

// One instance of the built plug-in with its editor, through one format's calls,
// and the host's side of the editor as a DAW has it: a parent window (X11's, or
// Win32's with the thread's messages dispatched in every turn), the editor's
// timers and its connection fired from the test's loop (`frame`, `pump`), and
// resizes granted by resizing the parent. Everything on the test's (main) thread
// but `play`, which is the audio thread's.
class HostedEditor {
 public:
  using Size = std::pair<std::uint32_t, std::uint32_t>;

  // `host_timers` false: a CLAP host without timer-support (the editor's frames
  // then come from a timer of its own, where it has one).
  static std::unique_ptr<HostedEditor> make(Format format, bool host_timers = true);
  virtual ~HostedEditor() = default;

  virtual bool created() const = 0;
  // As a DAW opens an editor: makes the gui or view, then a parent at the size it
  // asks for, at (x, y) of the screen, and opens the editor in it; and shows it,
  // unless told not to.
  bool open(int x = 0, int y = 0, bool shown = true);
  virtual void close() = 0;
  // CLAP's show and hide. A VST3 view has neither: it shows from attached to
  // removed (true, and nothing done).
  virtual bool show(bool shown) = 0;
  HostParent* parent() const { return parent_.get(); }
  virtual Size size() const = 0;
  // The user resizes the host's window: the host asks the editor for the nearest
  // size it takes, resizes its window to that and tells the editor. The size taken.
  virtual Size host_resize(std::uint32_t width, std::uint32_t height) = 0;
  // Whether the host grants the resizes the editor asks for (it does unless told).
  virtual void grant_resizes(bool grant) = 0;

  // One turn of the host's loop; `pump` turns it every 16 ms, and lets the test's
  // own X clients (a clipboard owner, a drag source) answer in every turn.
  virtual void frame() = 0;
  // The descriptors the editor asked the host to watch, and a turn of the host's
  // loop in which only those that are readable fire (no timers).
  virtual std::vector<int> watched_fds() const = 0;
  virtual void run_fds() = 0;
  void serve_with(std::function<void()> serve) { serve_ = std::move(serve); }
  void pump(std::chrono::milliseconds duration);
  // Turns until `done` holds or `limit` has passed; whether it held.
  bool pump_until(const std::function<bool()>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));

  // The instance goes, as when a host deletes its track (the editor may be open).
  virtual void destroy_instance() = 0;

  virtual bool activate() = 0;
  // One block of audio, with a note-on at its start when `note` is given; the
  // block's largest absolute sample.
  virtual float play(std::optional<int> note = std::nullopt) = 0;
  // The song's tempo (bpm) the host gives with every block from now on, or none.
  void set_tempo(std::optional<double> bpm) { tempo_ = bpm; }

  // The gestures the host has been told of since it was last asked.
  virtual std::vector<HostGesture> gestures() = 0;
  virtual double normalized_value(std::uint32_t param_id) = 0;
  // The host changes a parameter itself (its automation, its own control), between
  // blocks: CLAP's flush with a value event, VST3's setParamNormalized.
  virtual void set_from_host(std::uint32_t param_id, double normalized) = 0;
  virtual std::optional<std::string> saved_state() = 0;
  // As a host opens a project: the state through the format's state call.
  virtual bool load_state(const std::string& state) = 0;

 protected:
  virtual bool prepare() = 0;
  virtual bool attach(std::uintptr_t parent) = 0;
  std::unique_ptr<HostParent> parent_;
  std::optional<double> tempo_;

 private:
  void turn();
  std::function<void()> serve_;
};

}  // namespace zelvo::test
