#include "platform/text_case.h"

#include <unicode/ucasemap.h>

#include <cstdint>
#include <memory>

#include "base/utf.h"

namespace zelvo::platform {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

}  // namespace

std::string upper_case(std::string_view utf8) {
  if (utf8.size() > 1u << 24) return std::string(utf8);
  // ICU maps the well-formed parts of broken text; such text is left whole instead.
  if (!base::is_valid_utf8(utf8)) return std::string(utf8);
  const auto length = static_cast<std::int32_t>(utf8.size());
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: the same mapping whatever language the user's system is set to.
  const std::unique_ptr<UCaseMap, CaseMapCloser> map(ucasemap_open("", 0, &status));
  if (U_FAILURE(status)) return std::string(utf8);

  std::string out(utf8.size() + 8, '\0');
  std::int32_t written = ucasemap_utf8ToUpper(
      map.get(), out.data(), static_cast<std::int32_t>(out.size()), utf8.data(), length, &status);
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

}  // namespace zelvo::platform
