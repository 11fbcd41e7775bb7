/*
 * Opens the destination of an output and moves finished files into place without overwriting. "-"
 * becomes a duplicate of stdout and a device or pipe is opened directly, both with an empty
 * temporary path. Otherwise a new file is opened under a temporary name made from the target, and
 * the target itself is not written here.
 */
#include "platform/output_file.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "base/errno_text.h"

namespace zelvo::platform {

using base::errno_text;

namespace {

// An open descriptor for `target` when it names a character device or a pipe ("NUL",
// "CON", "\\.\pipe\..."); -1 otherwise.
int open_device(const std::filesystem::path& target) {
  // OPEN_EXISTING neither creates nor truncates, so probing a regular file leaves its contents
  // alone.
  HANDLE handle = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
    // On success the descriptor owns the handle, and closing the descriptor closes both; on
    // failure the handle is still ours and is closed below.
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor >= 0) return descriptor;
  }
  CloseHandle(handle);
  return -1;
}

}  // namespace

std::variant<OutputFile, std::string> OutputFile::create(const std::filesystem::path& target) {
  if (target == "-") {
    // A duplicate, so closing this descriptor leaves the process's stdout open.
    const int descriptor = _dup(_fileno(stdout));
    if (descriptor < 0) return failed_to_create(target, errno_text(errno));
    return OutputFile(target, {}, descriptor);
  }
  if (const int descriptor = open_device(target); descriptor >= 0) {
    return OutputFile(target, {}, descriptor);
  }
  struct _stat64 existing {};
  // A failed stat, as for a target that does not exist yet, is no refusal; an existing directory
  // is.
  if (_wstat64(target.c_str(), &existing) == 0 && (existing.st_mode & _S_IFMT) != _S_IFREG) {
    return failed_to_create(target, "Is not a regular file");
  }
  std::wstring pattern = temporary_pattern(target).wstring();
  // The size counts the terminating NUL; the name is filled in within `pattern` itself.
  if (_wmktemp_s(pattern.data(), pattern.size() + 1) != 0)
    return failed_to_create(target, errno_text(errno));
  const int descriptor =
      _wopen(pattern.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return failed_to_create(target, errno_text(errno));
  return OutputFile(target, std::filesystem::path(pattern), descriptor);
}

std::error_code OutputFile::rename_keeping_existing(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is taken.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
    return std::make_error_code(std::errc::file_exists);
  }
  return {static_cast<int>(error), std::system_category()};
}

}  // namespace zelvo::platform
