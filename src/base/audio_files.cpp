/*
 * Answers from kAudioFileExtensions alone, so the check and the refusal text cannot disagree.
 */
#include "base/audio_files.h"

#include <algorithm>

namespace zelvo::base {

bool is_audio_file_extension(std::string_view lower_case_extension) {
  return std::find(kAudioFileExtensions.begin(), kAudioFileExtensions.end(),
                   lower_case_extension) != kAudioFileExtensions.end();
}

std::string expected_extensions_text() {
  std::string text = " (expected ";
  for (std::size_t i = 0; i < kAudioFileExtensions.size(); ++i) {
    // With four extensions, i = 1 and 2 get ", " and i = 3 gets " or ".
    if (i > 0) text += i + 1 == kAudioFileExtensions.size() ? " or " : ", ";
    text += ".";
    text += kAudioFileExtensions[i];
  }
  return text + ")";
}

}  // namespace zelvo::base
