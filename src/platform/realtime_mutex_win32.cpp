/*
 * Locks and at once releases the mutex, forcing its setup early.
 */
#include "platform/realtime_mutex.h"

namespace zelvo::platform {

void prepare_for_audio_thread(std::mutex& mutex) { const std::lock_guard lock(mutex); }

}  // namespace zelvo::platform
