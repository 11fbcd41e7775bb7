#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/locked_value.h"
#include "dsp/modes.h"
#include "params/bool_param.h"
#include "params/editor_size.h"
#include "params/enum_param.h"
#include "params/float_param.h"

namespace zelvo::instrument {

inline constexpr std::uint32_t kDefaultEditorWidth = 840;
inline constexpr std::uint32_t kDefaultEditorHeight = 518;

// Every control of the instrument that hosts and the user can change, in the
// order hosts see them, plus the two persisted fields.
class SamplerParams {
 public:
  SamplerParams();
  SamplerParams(const SamplerParams&) = delete;
  SamplerParams& operator=(const SamplerParams&) = delete;

  params::EnumParam play_mode;
  params::EnumParam dac;
  params::FloatParam bits;
  params::FloatParam rate;
  params::BoolParam led;
  params::FloatParam start;
  params::FloatParam end;
  params::BoolParam loop;
  params::BoolParam reverse;
  params::BoolParam mono;
  params::FloatParam glide;
  params::FloatParam tune;
  params::BoolParam stretch;
  params::FloatParam speed;
  params::FloatParam grain;
  params::FloatParam jitter;
  params::FloatParam loop_xfade;
  params::BoolParam slice_choke;
  params::EnumParam flt_mode;
  params::FloatParam cutoff;
  params::FloatParam res;
  params::FloatParam vel_flt;
  params::FloatParam atk;
  params::FloatParam dec;
  params::FloatParam sus;
  params::FloatParam rel;
  params::FloatParam out_gain;
  // Appended after the first 27, so that their indices and saved states stay.
  params::EnumParam sync;

  // "sample-path": the path of the last file the user loaded (its bytes, as
  // path_bytes gives them), empty at start.
  std::shared_ptr<base::LockedValue<std::string>> sample_path;
  // "editor-state": the editor window's size.
  std::shared_ptr<params::EditorSize> editor_state;

  // All 28 parameters in declaration order.
  const std::vector<params::Param*>& all() const { return all_; }
  params::Param* find(std::string_view id) const;
  // The four parameters that glide to new values.
  std::span<params::FloatParam* const> smoothed() const { return smoothed_; }

  dsp::PlayMode play_mode_value() const { return static_cast<dsp::PlayMode>(play_mode.index()); }
  dsp::DacProfile dac_value() const { return static_cast<dsp::DacProfile>(dac.index()); }
  dsp::FilterMode flt_mode_value() const { return static_cast<dsp::FilterMode>(flt_mode.index()); }
  // The beats the region is synced to, 0 when `sync` is off.
  int sync_beats_value() const;

 private:
  std::vector<params::Param*> all_;
  std::array<params::FloatParam*, 4> smoothed_;
};

}  // namespace zelvo::instrument
