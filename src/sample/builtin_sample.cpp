#include "sample/builtin_sample.h"

namespace zelvo {

SampleData make_builtin_sample() {  // placeholder
  return SampleData(kBuiltinSampleName, std::nullopt, kBuiltinSampleRate,
                    std::vector<float>(kBuiltinSampleFrames), std::vector<float>(kBuiltinSampleFrames));
}

}  // namespace zelvo
