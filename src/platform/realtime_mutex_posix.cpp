/*
 * Leaves the mutex untouched, as no preparation is needed here.
 */
#include "platform/realtime_mutex.h"

namespace zelvo::platform {

void prepare_for_audio_thread(std::mutex&) {}

}  // namespace zelvo::platform
