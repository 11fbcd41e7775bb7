#include "sample/normalize.h"

namespace zelvo {

SampleData normalize_and_trim(const SampleData& sample) { return sample; }  // placeholder

}  // namespace zelvo
