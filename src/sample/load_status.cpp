#include "sample/load_status.h"

#include <unicode/ucasemap.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "sample/path_text.h"

namespace zelvo {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Seconds with exactly two decimals, halves rounded away from zero. The float times
// 100 is exact in a double, so the rounding sees the true value.
std::string two_decimals(float seconds) {
  const double hundredths = std::round(static_cast<double>(seconds) * 100.0);
  if (!(hundredths >= 0.0) || hundredths > 1e15) return "0.00";
  const auto whole = static_cast<std::uint64_t>(hundredths);
  const std::uint64_t fraction = whole % 100;
  return std::to_string(whole / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

}  // namespace

std::string upper_case(std::string_view utf8) {
  if (!is_valid_utf8(utf8)) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: the same mapping whatever language the user's system is set to.
  const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(utf8);

  if (utf8.size() > 1u << 24) return std::string(utf8);
  const auto length = static_cast<std::int32_t>(utf8.size());
  std::string out(utf8.size() + 8, '\0');
  std::int32_t written = ucasemap_utf8ToUpper(map.get(), out.data(),
                                              static_cast<std::int32_t>(out.size()), utf8.data(),
                                              length, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && written > 0) {
    // Some letters grow ("ß" -> "SS"): once more with the size ICU asked for.
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(written) + 1, '\0');
    written = ucasemap_utf8ToUpper(map.get(), out.data(), static_cast<std::int32_t>(out.size()),
                                   utf8.data(), length, &status);
  }
  if (U_FAILURE(status) || written < 0) return std::string(utf8);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::string loading_status_text(const std::filesystem::path& path) {
  const std::optional<std::string> name = native_path_text(path.filename().native());
  const std::string shown = name && !name->empty() ? upper_case(*name) : "SAMPLE";
  return "LOADING " + shown + "...";
}

std::string loaded_status_text(const SampleData& sample) {
  const float rate = sample.sample_rate();
  const float seconds = rate > 0.0f ? static_cast<float>(sample.frame_count()) / rate : 0.0f;
  return "LOADED " + sample.name() + " (" + two_decimals(seconds) + "s \u00B7 " +
         std::to_string(sample.slices().size()) + " SLICES)";
}

std::string error_status_text(std::string_view message) {
  return "ERROR: " + std::string(message);
}

}  // namespace zelvo
