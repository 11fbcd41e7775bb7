/*
 * Wraps the system's dynamic loader so that tests can open a plug-in library, look up symbols in
 * it and run its VST3 entry and exit functions, with one set of bodies for Windows and one for
 * other systems. The handle from open_library feeds the later calls; null means the open failed,
 * with the reason left in the error string. The VST3 pair finds its functions through
 * library_symbol, so a null handle comes out as false there.
 */
#include "hosts/plugin_library.h"

#ifdef _WIN32
#include <windows.h>

#include "support/windows_paths.h"
#else
#include <dlfcn.h>

#include <fstream>
#endif

namespace zelvo::test {

#ifdef _WIN32

void* open_library(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryW(wide_text(path).c_str());
  if (library == nullptr)
    error = "LoadLibraryW failed with error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}

void* library_symbol(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool close_library(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }

bool is_library_loaded(const std::string& path) {
  return GetModuleHandleW(wide_text(path).c_str()) != nullptr;
}

bool enter_vst3_module(void* library) {
  auto* init = reinterpret_cast<bool (*)()>(library_symbol(library, "InitDll"));
  return init != nullptr && init();
}

bool exit_vst3_module(void* library) {
  auto* exit = reinterpret_cast<bool (*)()>(library_symbol(library, "ExitDll"));
  return exit != nullptr && exit();
}

#else

void* open_library(const std::string& path, std::string& error) {
  // RTLD_LOCAL, as hosts load plug-ins: nothing of it may leak into the global scope.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror clears its message once read, so the result of a single call is kept and tested.
    const char* message = dlerror();
    error = message != nullptr ? message : "dlopen failed";
  }
  return library;
}

void* library_symbol(void* library, const char* name) {
  return library != nullptr ? dlsym(library, name) : nullptr;
}

bool close_library(void* library) { return dlclose(library) == 0; }

bool is_library_loaded(const std::string& path) {
  // The kernel lists each mapped file by absolute path, so path should be given in that form; a
  // match anywhere in the line counts.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(path) != std::string::npos) return true;
  }
  return false;
}

bool enter_vst3_module(void* library) {
  auto* entry = reinterpret_cast<bool (*)(void*)>(library_symbol(library, "ModuleEntry"));
  // ModuleEntry takes the dlopen handle itself, while ModuleExit takes nothing.
  return entry != nullptr && entry(library);
}

bool exit_vst3_module(void* library) {
  auto* exit = reinterpret_cast<bool (*)()>(library_symbol(library, "ModuleExit"));
  return exit != nullptr && exit();
}

#endif

}  // namespace zelvo::test
