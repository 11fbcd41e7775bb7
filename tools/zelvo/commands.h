#pragma once

#include <string>
#include <vector>

namespace zelvo::sample {
class SampleData;
}

namespace zelvo::cli {

// Each returns the process exit status: 0 success, 1 load or render failure,
// 2 usage error (with a one-line message on stderr).
int run_params(const std::vector<std::string>& args);
int run_analyze(const std::vector<std::string>& args);
int run_render(const std::vector<std::string>& args);
int run_slices(const std::vector<std::string>& args);
int run_presets(const std::vector<std::string>& args);

// Prints "zelvo: <message>" on stderr and returns 2.
int usage_error(const std::string& message);

// Prints "zelvo: warning: FILE: <warning>" on stderr when the decoder kept `file`
// with a warning (a file cut short).
void warn_about_load(const std::string& file, const sample::SampleData& sample);

}  // namespace zelvo::cli
