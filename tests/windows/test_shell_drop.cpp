#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "drop_fixtures.h"
#include "platform/shell_drop.h"
#include "platform/shell_drop_win32.h"
#include "support/windows_paths.h"

namespace zelvo::test {

using namespace zelvo::platform;

namespace {

using Paths = std::vector<std::filesystem::path>;

LONG_PTR window_proc_of(HWND window) { return GetWindowLongPtrW(window, GWLP_WNDPROC); }
LONG_PTR drop_proc() { return reinterpret_cast<LONG_PTR>(&platform::drop_window_proc); }
bool accepts_files(HWND window) {
  return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

// Every path queued for `window`, oldest first, one take each.
Paths take_all(HWND window) {
  Paths taken;
  while (auto path = platform::take_dropped_path(window)) taken.push_back(*path);
  return taken;
}

// Installs on `window`, with the cursor over it.
void install_on(const TestWindow& window) {
  window.point_at();
  const platform::DropTargetInstall install = platform::install_drop_target(nullptr);
  ASSERT_TRUE(install.installed);
  ASSERT_EQ(install.window, window.handle());
}

TEST(ShellDrop, InstallsOnTheWindowUnderTheCursorAndLeavesARegisteredWindowAsItIs) {
  TestWindow window;
  ASSERT_FALSE(platform::drop_target_registered(window.handle()));
  install_on(window);
  EXPECT_TRUE(platform::drop_target_registered(window.handle()));
  EXPECT_EQ(window_proc_of(window.handle()), drop_proc());
  EXPECT_TRUE(accepts_files(window.handle()));

  // Once registered, neither DragAcceptFiles nor SetWindowLongPtrW is called again:
  // the style cleared here stays cleared, and the procedure it replaced is still
  // the window's own (a second replacement would have recorded drop_window_proc
  // as the previous one, and WM_USER would go round in it for ever).
  SetWindowLongPtrW(window.handle(), GWL_EXSTYLE,
                    GetWindowLongPtrW(window.handle(), GWL_EXSTYLE) & ~WS_EX_ACCEPTFILES);
  install_on(window);
  EXPECT_FALSE(accepts_files(window.handle()));
  EXPECT_EQ(window_proc_of(window.handle()), drop_proc());
  EXPECT_EQ(SendMessageW(window.handle(), WM_USER, 0, 0), TestWindow::kUserResult);

  drop_files(window.handle(), {L"C:\\a.wav"});
  EXPECT_EQ(take_all(window.handle()), (Paths{L"C:\\a.wav"}));
  EXPECT_EQ(window.seen, (std::vector<UINT>{WM_USER}));
}

TEST(ShellDrop, QueuesTheFirstFileOfEachDropExactlyAndHandsThemOutOldestFirst) {
  const std::wstring long_name = L"C:\\" + std::wstring(300, L'\u00E9') + L".wav";
  const struct {
    const char* name;
    std::vector<std::vector<std::wstring>> drops;
    Paths taken;
  } cases[] = {
      {"three files in one drop",
       {{L"C:\\one.wav", L"C:\\two.wav", L"C:\\three.wav"}},
       {L"C:\\one.wav"}},
      {"two drops before a frame",
       {{L"C:\\first.wav"}, {L"C:\\second.flac"}},
       {L"C:\\first.wav", L"C:\\second.flac"}},
      {"no extension test", {{L"C:\\notes.txt"}}, {L"C:\\notes.txt"}},
      {"a drop of no files", {{}}, {}},
      {"non-ASCII and longer than 260 units",
       {{L"C:\\\u6a02\u5668\\\u30c9\u30e9\u30e0 \U0001F941.wav"}, {long_name}},
       {L"C:\\\u6a02\u5668\\\u30c9\u30e9\u30e0 \U0001F941.wav", long_name}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindow window;
    install_on(window);
    for (const auto& names : c.drops) {
      const HGLOBAL block = drop_files(window.handle(), names);
      EXPECT_EQ(GlobalSize(block), 0u) << "the drop was not finished";
    }
    EXPECT_EQ(take_all(window.handle()), c.taken);
    EXPECT_TRUE(window.seen.empty()) << "the window's own procedure saw a drop";
  }
  EXPECT_EQ(platform::take_dropped_path(nullptr), std::nullopt);
}

TEST(ShellDrop, OtherMessagesReachThePreviousProcedureWithTheRegistryUnlocked) {
  TestWindow window;
  install_on(window);
  drop_files(window.handle(), {L"C:\\kick.wav"});
  // Inside its own procedure the window's queue can be taken and installs asked
  // for: the registry's lock is not held there.
  Paths taken_inside;
  window.on_message = [&](UINT message) {
    if (message != WM_USER) return;
    taken_inside = take_all(window.handle());
    EXPECT_TRUE(platform::install_drop_target(nullptr).installed);
  };
  EXPECT_EQ(SendMessageW(window.handle(), WM_USER, 7, 8), TestWindow::kUserResult);
  EXPECT_EQ(taken_inside, (Paths{L"C:\\kick.wav"}));
  EXPECT_EQ(window.seen, (std::vector<UINT>{WM_USER}));
}

TEST(ShellDrop, ADestroyedWindowLeavesTheRegistryWithItsOwnProcedureBackFirst) {
  TestWindow window;
  install_on(window);
  drop_files(window.handle(), {L"C:\\never-taken.wav"});
  const HWND handle = window.handle();
  window.destroy();
  EXPECT_EQ(window.seen, (std::vector<UINT>{WM_NCDESTROY}));
  EXPECT_TRUE(window.own_proc_at_destroy);
  EXPECT_FALSE(platform::drop_target_registered(handle));
  EXPECT_EQ(platform::take_dropped_path(handle), std::nullopt);
}

// A procedure that, while its window is destroyed, talks to another window that
// takes drops (as a host closing several editors at once may): that window's
// procedure runs on the same thread and needs the registry.
TEST(ShellDrop, ADestroyedWindowsProcedureMayReachOtherDropWindows) {
  TestWindow first({100, 100, 300, 300});
  TestWindow second({400, 100, 600, 300});
  install_on(first);
  install_on(second);
  drop_files(second.handle(), {L"C:\\snare.wav"});
  const HWND second_handle = second.handle();
  LRESULT answer = 0;
  Paths taken_inside;
  first.on_message = [&](UINT message) {
    if (message != WM_NCDESTROY) return;
    answer = SendMessageW(second.handle(), WM_USER, 0, 0);
    taken_inside = take_all(second.handle());
    second.destroy();
  };
  first.destroy();
  EXPECT_EQ(answer, TestWindow::kUserResult);
  EXPECT_EQ(taken_inside, (Paths{L"C:\\snare.wav"}));
  EXPECT_TRUE(second.own_proc_at_destroy);
  EXPECT_FALSE(platform::drop_target_registered(second_handle));
}

// The plug-in's library may be unloaded while a window it installed on lives on
// (one the host keeps, say): the window gets its own procedure back, so that no
// message lands in code that is gone.
TEST(ShellDrop, UnloadingTheLibraryGivesWindowsThatStayTheirOwnProcedureBack) {
  TestWindow window;
  window.point_at();
  HMODULE probe = LoadLibraryW(wide_text(beside_program(ZELVO_SHELL_DROP_PROBE_DLL)).c_str());
  ASSERT_NE(probe, nullptr);
  const auto install = reinterpret_cast<bool (*)()>(
      reinterpret_cast<void*>(GetProcAddress(probe, "probe_install_drop_target")));
  ASSERT_NE(install, nullptr);
  ASSERT_TRUE(install());
  ASSERT_NE(window_proc_of(window.handle()), reinterpret_cast<LONG_PTR>(TestWindow::own_proc()));

  FreeLibrary(probe);
  EXPECT_EQ(GetModuleHandleW(L"shell_drop_probe.dll"), nullptr) << "the library stayed loaded";
  EXPECT_EQ(window_proc_of(window.handle()), reinterpret_cast<LONG_PTR>(TestWindow::own_proc()));
  EXPECT_EQ(SendMessageW(window.handle(), WM_USER, 0, 0), TestWindow::kUserResult);
  window.destroy();
  EXPECT_TRUE(window.own_proc_at_destroy);
}

// The helper program's window, in a process of its own.
class ForeignWindow {
 public:
  explicit ForeignWindow(RECT rect) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) throw std::runtime_error("CreatePipe");
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + wide_text(beside_program(ZELVO_FOREIGN_WINDOW_EXE)) + L"\" " +
                           std::to_wstring(rect.left) + L" " + std::to_wstring(rect.top) + L" " +
                           std::to_wstring(rect.right) + L" " + std::to_wstring(rect.bottom);
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process_);
    CloseHandle(write_end);
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (started && ReadFile(read_end, &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    CloseHandle(read_end);
    if (!started || line.empty()) throw std::runtime_error("the foreign window did not start");
    window_ = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::stoull(line)));
  }
  ~ForeignWindow() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
  }
  ForeignWindow(const ForeignWindow&) = delete;
  ForeignWindow& operator=(const ForeignWindow&) = delete;
  HWND handle() const { return window_; }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

TEST(ShellDrop, AWindowOfAnotherProcessIsRefusedAndLeftAlone) {
  TestWindow ours({100, 100, 300, 300});
  ForeignWindow foreign({400, 100, 600, 300});
  RECT rect{};
  GetWindowRect(foreign.handle(), &rect);
  SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);

  const platform::DropTargetInstall install = platform::install_drop_target(ours.handle());
  EXPECT_FALSE(install.installed);
  EXPECT_EQ(install.window, foreign.handle());
  EXPECT_FALSE(accepts_files(foreign.handle()));
  EXPECT_FALSE(platform::drop_target_registered(foreign.handle()));
  EXPECT_FALSE(platform::drop_target_registered(ours.handle()));
}

TEST(ShellDrop, TheCursorOverNoWindowOfOursInstallsNothing) {
  TestWindow ours({100, 100, 300, 300});
  // Over the bare desktop WindowFromPoint gives the desktop's window, which is the
  // shell's (explorer.exe): there is a window under the cursor, so the foreground
  // window is not asked.
  SetCursorPos(700, 600);
  const platform::DropTargetInstall install = platform::install_drop_target(ours.handle());
  EXPECT_FALSE(install.installed);
  EXPECT_EQ(install.window, GetDesktopWindow());
  EXPECT_FALSE(platform::drop_target_registered(ours.handle()));
  EXPECT_FALSE(platform::drop_target_registered(GetDesktopWindow()));
}

}  // namespace
}  // namespace zelvo::test
