#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvo::test {

// A program of the tests' own running apart (such as xdnd_target), whose standard
// output is read line by line as it comes, without waiting. Killed and reaped when
// the object goes.
class RunningProgram {
 public:
  explicit RunningProgram(const std::vector<std::string>& argv);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // The next whole line it has printed, without its line end, if one has come.
  std::optional<std::string> next_line();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffered_;
};

}  // namespace zelvo::test
