#pragma once

#include <chrono>
#include <memory>

namespace zelvo::platform {

// A repeating timer of the GUI thread's own, for hosts that give a plug-in's
// editor no timer: it fires from the thread's message loop, which the host pumps,
// never from a thread of ours. Where the system has no such timer (or the
// formats always get one from the host), none can be started.
class FrameTimer {
 public:
  // Called on every tick with the context given at the start. The timer may be
  // destroyed from inside its own callback.
  using Callback = void (*)(void* context);

  virtual ~FrameTimer() = default;

  // Null when it cannot be started. Stopped when destroyed, on the thread that
  // started it.
  static std::unique_ptr<FrameTimer> start(std::chrono::milliseconds period, Callback callback,
                                           void* context);
  static bool available();
};

}  // namespace zelvo::platform
