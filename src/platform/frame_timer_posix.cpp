// Hosts give the editor their run loop here (CLAP timer-support, VST3's IRunLoop):
// there is no timer of our own.
#include "platform/frame_timer.h"

namespace zelvo::platform {

std::unique_ptr<FrameTimer> FrameTimer::start(std::chrono::milliseconds, Callback, void*) {
  return nullptr;
}

bool FrameTimer::available() { return false; }

}  // namespace zelvo::platform
