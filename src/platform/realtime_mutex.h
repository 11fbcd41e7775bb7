#pragma once

#include <mutex>

namespace zelvo::platform {

// Readies a mutex that the audio thread will try: winpthreads makes a mutex's
// system object at its first lock, and allocates for it, so that first lock is
// taken here. Nothing to do on other systems.
void prepare_for_audio_thread(std::mutex& mutex);

}  // namespace zelvo::platform
