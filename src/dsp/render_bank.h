#pragma once

#include <cstddef>

#include "dsp/source_reader.h"
#include "dsp/voice_bank.h"
#include "dsp/voice_context.h"

namespace zelvo::dsp {

// Renders `frames` consecutive samples of every active voice of the bank and ADDS
// them to `left` and `right`, voice after voice in lane order, as
// render_voice_run of each active voice in turn would (bit for bit). `tune` holds
// the smoothed tune of each sample; every other context field is constant over
// the run.
void render_bank(VoiceBank& bank, const SourceView& source, const VoiceContext& context,
                 const float* tune, std::size_t frames, float* left, float* right);

}  // namespace zelvo::dsp
