#pragma once

#include <string>

namespace zelvo::test {

// A plug-in library opened with dlopen, as a host opens it. Libraries stay
// loaded until the process ends, as in most hosts: background tasks the plug-in
// started may still be running when a test is over.
class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path);

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace zelvo::test
