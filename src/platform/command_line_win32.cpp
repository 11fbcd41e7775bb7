/*
 * Takes the arguments from the process's UTF-16 command line as UTF-8, and switches the console to
 * UTF-8 for the life of a ConsoleOutput.
 */
#include "platform/command_line.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string_view>

#include "base/utf.h"

namespace zelvo::platform {

std::vector<std::string> program_arguments(int, char**) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> words;
  for (int i = 1; i < count; ++i) {
    words.push_back(
        *base::utf8_of_utf16(std::wstring_view(wide[i]), base::UnpairedSurrogate::Replaced));
  }
  // The pointers and strings share one block, so a single call frees them, after the copies are
  // made.
  LocalFree(wide);
  return words;
}

ConsoleOutput::ConsoleOutput() : console_page_(GetConsoleOutputCP()) {
  // Binary mode keeps the C runtime from expanding "\n" to "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (console_page_ != 0) SetConsoleOutputCP(CP_UTF8);
}

ConsoleOutput::~ConsoleOutput() {
  if (console_page_ != 0) SetConsoleOutputCP(console_page_);
}

}  // namespace zelvo::platform
