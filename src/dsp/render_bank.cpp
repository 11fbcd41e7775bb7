/*
 * Plays a bank's active voices lane by lane through render_voice_run, all into the same two
 * buffers.
 */
#include "dsp/render_bank.h"

namespace zelvo::dsp {

void render_bank(VoiceBank& bank, const SourceView& source, const VoiceContext& context,
                 const float* tune, std::size_t frames, float* left, float* right) {
  for (std::size_t lane = 0; lane < VoiceBank::kLanes; ++lane) {
    if (!bank.active[lane]) continue;
    Voice voice = bank.voice(lane);
    render_voice_run(voice, source, context, tune, frames, left, right);
    // The run advanced the local voice; without this the lane would keep its old state.
    bank.set_voice(lane, voice);
  }
}

}  // namespace zelvo::dsp
