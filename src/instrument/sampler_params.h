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

namespace zelvo {

inline constexpr std::uint32_t kDefaultEditorWidth = 840;
inline constexpr std::uint32_t kDefaultEditorHeight = 518;

// Every control of the instrument that hosts and the user can change, in the
// order hosts see them, plus the two persisted fields.
class SamplerParams {
 public:
  SamplerParams();
  SamplerParams(const SamplerParams&) = delete;
  SamplerParams& operator=(const SamplerParams&) = delete;

  fw::EnumParam play_mode;
  fw::EnumParam dac;
  fw::FloatParam bits;
  fw::FloatParam rate;
  fw::BoolParam led;
  fw::FloatParam start;
  fw::FloatParam end;
  fw::BoolParam loop;
  fw::BoolParam reverse;
  fw::BoolParam mono;
  fw::FloatParam glide;
  fw::FloatParam tune;
  fw::BoolParam stretch;
  fw::FloatParam speed;
  fw::FloatParam grain;
  fw::FloatParam jitter;
  fw::FloatParam loop_xfade;
  fw::BoolParam slice_choke;
  fw::EnumParam flt_mode;
  fw::FloatParam cutoff;
  fw::FloatParam res;
  fw::FloatParam vel_flt;
  fw::FloatParam atk;
  fw::FloatParam dec;
  fw::FloatParam sus;
  fw::FloatParam rel;
  fw::FloatParam out_gain;

  // "sample-path": the path of the last file the user loaded (its bytes, as
  // path_bytes gives them), empty at start.
  std::shared_ptr<fw::LockedValue<std::string>> sample_path;
  // "editor-state": the editor window's size.
  std::shared_ptr<fw::EditorSize> editor_state;

  // All 27 parameters in declaration order.
  const std::vector<fw::Param*>& all() const { return all_; }
  fw::Param* find(std::string_view id) const;
  // The four parameters that glide to new values.
  std::span<fw::FloatParam* const> smoothed() const { return smoothed_; }

  PlayMode play_mode_value() const { return static_cast<PlayMode>(play_mode.index()); }
  DacProfile dac_value() const { return static_cast<DacProfile>(dac.index()); }
  FilterMode flt_mode_value() const { return static_cast<FilterMode>(flt_mode.index()); }

 private:
  std::vector<fw::Param*> all_;
  std::array<fw::FloatParam*, 4> smoothed_;
};

}  // namespace zelvo
