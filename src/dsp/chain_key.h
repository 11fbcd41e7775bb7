#pragma once

#include <cstddef>

#include "dsp/converter.h"
#include "dsp/filter.h"

namespace zelvo::dsp {

// Which specialisation of the voice chain a run takes. Every combination has
// its own index below kCount, so that the specialisations can sit in one table.
struct ChainKey {
  bool stretch = false;
  bool interpolate = false;
  ConverterKind converter = ConverterKind::Direct;
  FilterKind filter = FilterKind::Off;

  static constexpr std::size_t kCount = 32;

  // Bits, from the lowest: the filter (two), the converter, interpolation, the stretch.
  constexpr std::size_t index() const {
    return (stretch ? 16u : 0u) + (interpolate ? 8u : 0u) +
           (static_cast<std::size_t>(converter) << 2) + static_cast<std::size_t>(filter);
  }

  static constexpr ChainKey from_index(std::size_t index) {
    return {(index & 16u) != 0, (index & 8u) != 0, static_cast<ConverterKind>((index >> 2) & 1u),
            static_cast<FilterKind>(index & 3u)};
  }

  bool operator==(const ChainKey&) const = default;
};

}  // namespace zelvo::dsp
