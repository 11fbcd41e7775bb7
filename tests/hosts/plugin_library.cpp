#include "hosts/plugin_library.h"

#include <dlfcn.h>

namespace zelvo::test {

PluginLibrary::PluginLibrary(const std::string& path) {
  // RTLD_LOCAL, as hosts load plug-ins: nothing of it may leak into the global scope.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* message = dlerror();
    error_ = message != nullptr ? message : "dlopen failed";
  }
}

void* PluginLibrary::symbol(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace zelvo::test
