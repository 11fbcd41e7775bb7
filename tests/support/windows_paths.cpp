/*
 * Builds paths from the running executable's location, so the current directory has no effect.
 */
#include "support/windows_paths.h"

#include <windows.h>

#include <deque>
#include <filesystem>
#include <mutex>

namespace zelvo::test {

const char* beside_program(const char* relative) {
  std::wstring program(32768, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  const std::filesystem::path folder = std::filesystem::path(program).parent_path();
  const std::filesystem::path file = (folder / wide_text(relative)).lexically_normal();
  static std::mutex mutex;
  // A deque's emplace_back leaves earlier strings in place, keeping pointers already returned
  // valid; a growing vector would move them.
  static std::deque<std::string> texts;
  const std::lock_guard lock(mutex);
  return texts.emplace_back(utf8_text(file.native())).c_str();
}

}  // namespace zelvo::test
