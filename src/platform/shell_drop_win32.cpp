#include "platform/shell_drop_win32.h"

#include <shellapi.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "platform/shell_drop.h"

namespace zelvo::platform {
namespace {

struct DropEntry {
  std::deque<std::filesystem::path> queued_paths;  // oldest first
  WNDPROC previous_proc = nullptr;
};

// One per process, shared by every instance's editor. A window has an entry
// exactly while its procedure is drop_window_proc.
struct DropRegistry {
  // When the library goes (unloaded, or the process ends), a window that outlives
  // it must not keep a procedure in code that is gone: each gets its own back.
  ~DropRegistry() {
    for (const auto& [window, entry] : entries) {
      if (GetWindowLongPtrW(window, GWLP_WNDPROC) ==
          reinterpret_cast<LONG_PTR>(&drop_window_proc)) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.previous_proc));
      }
    }
  }

  std::mutex mutex;
  std::map<HWND, DropEntry> entries;
};

DropRegistry& registry() {
  static DropRegistry drops;
  return drops;
}

// Nothing can leave the registry half changed (its containers change all or
// nothing, and what can fail is caught inside the lock), so the lock has no
// unusable state. Locking itself fails only when the system refuses the mutex's
// first lock (winpthreads makes its system object then); the lock is then not owned
// and the caller acts as for an unusable lock.
std::unique_lock<std::mutex> lock_registry(DropRegistry& drops) noexcept {
  try {
    return std::unique_lock<std::mutex>(drops.mutex);
  } catch (const std::system_error&) {
    return {};
  }
}

HWND window_under_cursor() {
  POINT cursor{};
  HWND window = GetCursorPos(&cursor) ? WindowFromPoint(cursor) : nullptr;
  return window ? window : GetForegroundWindow();
}

bool owned_by_this_process(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

// The first file of a drop, in the shell's UTF-16 as it is; nothing when the drop
// has no files or the first has no name.
std::optional<std::filesystem::path> first_dropped_file(HDROP drop) {
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 0) return std::nullopt;
  const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
  if (length == 0) return std::nullopt;
  std::wstring name(length + 1, L'\0');
  const UINT copied = DragQueryFileW(drop, 0, name.data(), length + 1);
  name.resize(std::min(copied, length));
  if (name.empty()) return std::nullopt;
  return std::filesystem::path(std::move(name));
}

}  // namespace

DropTargetInstall install_drop_target(void*) {
  // The window is chosen before the registry is locked: WindowFromPoint sends
  // WM_NCHITTEST to this thread's windows, and one that already takes drops would
  // need the lock in its procedure.
  HWND window = window_under_cursor();
  if (!window) return {};
  if (!owned_by_this_process(window)) return {false, window};
  DropRegistry& drops = registry();
  const std::unique_lock<std::mutex> lock = lock_registry(drops);
  if (!lock.owns_lock()) return {};
  if (drops.entries.contains(window)) return {true, window};

  // The entry is made before anything changes, so that running out of memory
  // leaves the window as it was.
  std::map<HWND, DropEntry>::iterator entry;
  try {
    entry = drops.entries.try_emplace(window).first;
  } catch (const std::bad_alloc&) {
    return {};
  }
  DragAcceptFiles(window, TRUE);
  const LONG_PTR previous =
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&drop_window_proc));
  if (previous == 0) {
    drops.entries.erase(entry);
  } else {
    entry->second.previous_proc = reinterpret_cast<WNDPROC>(previous);
  }
  // Reported as installed either way: a window whose procedure could not be
  // replaced is not tried again.
  return {true, window};
}

std::optional<std::filesystem::path> take_dropped_path(void* window) {
  if (!window) return std::nullopt;
  DropRegistry& drops = registry();
  std::unique_lock<std::mutex> lock = lock_registry(drops);
  if (!lock.owns_lock()) return std::nullopt;
  const auto entry = drops.entries.find(static_cast<HWND>(window));
  if (entry == drops.entries.end() || entry->second.queued_paths.empty()) return std::nullopt;
  std::filesystem::path path = std::move(entry->second.queued_paths.front());
  entry->second.queued_paths.pop_front();
  lock.unlock();
  return path;
}

bool drop_target_registered(HWND window) {
  DropRegistry& drops = registry();
  const std::unique_lock<std::mutex> lock = lock_registry(drops);
  return lock.owns_lock() && drops.entries.contains(window);
}

LRESULT CALLBACK drop_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DropRegistry& drops = registry();
  std::unique_lock<std::mutex> lock = lock_registry(drops);
  // Never so: install_drop_target locked it before any window got this procedure.
  if (!lock.owns_lock()) return 0;

  if (message == WM_DROPFILES) {
    const auto drop = reinterpret_cast<HDROP>(wparam);
    try {
      if (auto path = first_dropped_file(drop)) {
        const auto entry = drops.entries.find(window);
        if (entry != drops.entries.end()) entry->second.queued_paths.push_back(std::move(*path));
      }
    } catch (const std::bad_alloc&) {
      // The drop is lost; the queue is as it was.
    }
    DragFinish(drop);
    return 0;  // the previous procedure never sees it
  }

  const auto entry = drops.entries.find(window);
  if (entry == drops.entries.end()) return 0;
  const WNDPROC previous = entry->second.previous_proc;
  if (message == WM_NCDESTROY) {
    // The window's last message: it leaves with its own procedure back in place,
    // and its queued paths go with the entry.
    drops.entries.erase(entry);
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
  }
  // Not locked while the previous procedure runs, WM_NCDESTROY included: it may
  // send messages to other windows that take drops.
  lock.unlock();
  return CallWindowProcW(previous, window, message, wparam, lparam);
}

}  // namespace zelvo::platform
