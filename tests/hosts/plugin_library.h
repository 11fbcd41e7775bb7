#pragma once

#include <string>

namespace zelvo::test {

// The system's library loader as a host uses it: dlopen on POSIX, LoadLibraryW on
// Windows. Paths are UTF-8.
void* open_library(const std::string& path, std::string& error);
void* library_symbol(void* library, const char* name);
bool close_library(void* library);
// Whether a library of that path is still loaded into this process.
bool is_library_loaded(const std::string& path);

// VST3's module functions around a factory: ModuleEntry / ModuleExit on Linux,
// InitDll / ExitDll on Windows. False when the library lacks them or they fail.
bool enter_vst3_module(void* library);
bool exit_vst3_module(void* library);

// A plug-in library opened as a host opens it. Libraries stay loaded until the
// process ends, as in most hosts: background tasks the plug-in started may still be
// running when a test is over.
class PluginLibrary {
 public:
  explicit PluginLibrary(const std::string& path) : handle_(open_library(path, error_)) {}

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  void* symbol(const char* name) const { return library_symbol(handle_, name); }
  void* handle() const { return handle_; }

 private:
  std::string error_;
  void* handle_ = nullptr;
};

}  // namespace zelvo::test
