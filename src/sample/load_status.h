#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "framework/locked_value.h"
#include "sample/sample_data.h"

namespace zelvo {

inline constexpr std::string_view kIdleStatusText =
    "SAMPLER ENGINE \u00B7 DRAG WAV/MP3/OGG OR CLICK LOAD";

// The editor's one-line status text, behind its own lock. Writers replace the
// whole text; the editor reads it every frame.
class LoadStatus {
 public:
  LoadStatus() : text_(std::string(kIdleStatusText)) {}

  std::string text() const { return text_.get(); }
  void set(std::string text) { text_.set(std::move(text)); }

 private:
  fw::LockedValue<std::string> text_;
};

// "LOADING KICK.WAV...": the file name in upper case, or SAMPLE when the path has
// no file name or it is not valid Unicode.
std::string loading_status_text(const std::filesystem::path& path);

// "LOADED Kick.wav (1.50s · 8 SLICES)".
std::string loaded_status_text(const SampleData& sample);

// "ERROR: " and the decoder's message.
std::string error_status_text(std::string_view message);

// Full Unicode upper-casing of UTF-8 text ("straße" -> "STRASSE"), independent of
// the user's locale. Text that is not valid UTF-8 comes back unchanged.
std::string upper_case(std::string_view utf8);

}  // namespace zelvo
