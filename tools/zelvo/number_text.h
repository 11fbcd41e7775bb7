#pragma once

#include <string>

namespace zelvo::cli {

// The shortest decimal text that reads back as the same value (0.1, not 0.100000001).
std::string shortest_text(float value);
std::string shortest_text(double value);

}  // namespace zelvo::cli
