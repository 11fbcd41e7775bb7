// Thread timers (SetTimer without a window): WM_TIMER is posted to the thread
// that started the timer and the host's DispatchMessage calls our procedure.
#include "platform/frame_timer.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace zelvo::platform {
namespace {

class Win32FrameTimer;

// The running timers, by the system's id. Only the GUI thread touches it.
std::vector<Win32FrameTimer*>& running() {
  static std::vector<Win32FrameTimer*> timers;
  return timers;
}

class Win32FrameTimer final : public FrameTimer {
 public:
  Win32FrameTimer(Callback callback, void* context) : callback_(callback), context_(context) {}
  ~Win32FrameTimer() override {
    if (id_ != 0) KillTimer(nullptr, id_);
    std::erase(running(), this);
  }
  Win32FrameTimer(const Win32FrameTimer&) = delete;
  Win32FrameTimer& operator=(const Win32FrameTimer&) = delete;

  bool start(std::chrono::milliseconds period) {
    id_ = SetTimer(nullptr, 0, static_cast<UINT>(period.count()), &Win32FrameTimer::fired);
    if (id_ == 0) return false;
    running().push_back(this);
    return true;
  }

 private:
  static void CALLBACK fired(HWND, UINT, UINT_PTR id, DWORD) {
    const auto& timers = running();
    const auto found = std::find_if(timers.begin(), timers.end(),
                                    [id](const Win32FrameTimer* t) { return t->id_ == id; });
    if (found == timers.end()) return;  // a WM_TIMER still queued when it stopped
    // Copied out: the callback may destroy the timer.
    const Callback callback = (*found)->callback_;
    void* const context = (*found)->context_;
    callback(context);
  }

  Callback callback_;
  void* context_;
  UINT_PTR id_ = 0;
};

}  // namespace

std::unique_ptr<FrameTimer> FrameTimer::start(std::chrono::milliseconds period, Callback callback,
                                              void* context) {
  auto timer = std::make_unique<Win32FrameTimer>(callback, context);
  if (!timer->start(period)) return nullptr;
  return timer;
}

bool FrameTimer::available() { return true; }

}  // namespace zelvo::platform
