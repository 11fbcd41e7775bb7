/*
 * Runs the tool with its output sent to two files in a temporary folder, waits for it to end, then
 * reads the files back into a ToolRun. Windows passes a command line to CreateProcessW and other
 * systems one to the shell, so each has its own quoted(), applied to every argument. Using files
 * means a child with much output cannot block on a full pipe.
 */
#include "support/run_tool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#ifdef _WIN32
#include "support/windows_paths.h"
#endif

namespace zelvo::test {

namespace {

#ifdef _WIN32

// One argument as the C runtime splits a command line: in quotes, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& word) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes three: two that stand for itself and one that escapes
    // the quote. Before other characters the count is unchanged.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes end up before the closing quote, so they are doubled too; otherwise the
  // last one would escape it and the next argument would run on.
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// A handle the child inherits, for one of its standard streams.
HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, creation,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

#else

// Within single quotes only the quote itself is special to the shell. It is written by closing the
// quotes, adding an escaped quote and opening them again.
std::string quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

#endif

}  // namespace

// Binary mode keeps line ends as they were written. A file that cannot be opened reads as empty
// text.
std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no empty line, while empty lines in between are kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

#ifdef _WIN32

// The file cap of POSIX shells has no Windows counterpart: tests that need it skip.
ToolRun run_zelvo(const std::vector<std::string>& args, const ToolSetting& setting) {
  TempDir dir;
  std::wstring command = quoted(wide_text(beside_program(ZELVO_EXE)));
  for (const auto& a : args) command += L" " + quoted(wide_text(a));
  const HANDLE in = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = inheritable_file(dir / "out", GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = inheritable_file(dir / "err", GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring folder = setting.working_dir.native();
  ToolRun run;
  // CreateProcessW may write to the command line, hence the mutable buffer. If the start fails,
  // the status stays -1.
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    // 124 matches what the timeout command returns in the POSIX variant. The second wait is needed
    // because TerminateProcess returns before the process has ended.
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_TIMEOUT) {
      TerminateProcess(process.hProcess, 124);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD status = 0;
    if (GetExitCodeProcess(process.hProcess, &status)) run.status = static_cast<int>(status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  run.out = read_text_file(dir / "out");
  run.err = read_text_file(dir / "err");
  return run;
}

#else

ToolRun run_zelvo(const std::vector<std::string>& args, const ToolSetting& setting) {
  TempDir dir;
  std::string command;
  if (!setting.working_dir.empty())
    command += "cd " + quoted(setting.working_dir.string()) + " && ";
  // POSIX counts ulimit -f in blocks of 512 bytes, hence the doubling: 64 KiB is 128 blocks. The
  // cap covers the captured out and err files as well.
  if (setting.max_file_kib > 0) {
    // Ignored, the signal lets the failing write return an error, as a full disk does.
    command += "trap '' XFSZ && ulimit -f " + std::to_string(setting.max_file_kib * 2) + " && ";
  }
  command += "timeout 20 " + quoted(ZELVO_EXE);
  for (const auto& a : args) command += " " + quoted(a);
  command +=
      " </dev/null >" + quoted((dir / "out").string()) + " 2>" + quoted((dir / "err").string());
  ToolRun run;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, and WEXITSTATUS has a meaning only after a normal exit;
  // otherwise the run reports -1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = read_text_file(dir / "out");
  run.err = read_text_file(dir / "err");
  return run;
}

#endif

}  // namespace zelvo::test
