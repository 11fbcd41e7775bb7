// The editor's Win32 window on its own, under Wine: a child of a window the test
// made, fed with input through the system's input queue (SendInput), with the
// test's message loop standing in for the host's.

#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>
#include <ole2.h>
#include <shlobj.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/win32_parent.h"
#include "platform/native_window.h"
#include "windows/file_target.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
namespace we = platform::window_event;

// The parent's place on the screen. Pointer input takes screen coordinates, so tests add these to
// a position in the window.
constexpr int kLeft = 20, kTop = 20;
constexpr unsigned kWidth = 400, kHeight = 300;

// One SendInput call puts the whole sequence into the input queue unbroken, so no other input
// lands between a modifier and its key.
void send(std::vector<INPUT> inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT key(WORD virtual_key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtual_key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  return input;
}

// Types one UTF-16 code unit without a virtual key: wVk stays 0 and the unit travels in wScan. A
// character beyond U+FFFF takes two units, each with its own press and release.
INPUT unit(wchar_t code_unit, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wScan = code_unit;
  input.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
  return input;
}

INPUT wheel(DWORD flag, int delta) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flag;
  // The field is unsigned but read as signed: -120 travels as 0xFFFFFF88.
  input.mi.mouseData = static_cast<DWORD>(delta);
  return input;
}

void put_on_clipboard(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // CF_UNICODETEXT must end in a null, so the terminator is counted: three characters take 8
  // bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  std::memcpy(GlobalLock(memory), text.c_str(), bytes);
  GlobalUnlock(memory);
  // On success the system owns the block from here on, which is why it is not freed.
  SetClipboardData(CF_UNICODETEXT, memory);
  CloseClipboard();
}

// Files on the clipboard as Explorer's Copy puts them: a DROPFILES block with wide
// names, each ending in NUL, and one more NUL after the last.
void put_files_on_clipboard(const std::vector<std::wstring>& names) {
  std::wstring list;
  for (const std::wstring& name : names) list += name + L'\0';
  list += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* block = static_cast<DROPFILES*>(GlobalLock(memory));
  block->pFiles = sizeof(DROPFILES);
  block->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(block) + sizeof(DROPFILES), list.data(),
              list.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_HDROP, memory);
  CloseClipboard();
}

template <typename Event>
std::vector<Event> only(const std::vector<platform::WindowEvent>& events) {
  std::vector<Event> found;
  for (const platform::WindowEvent& event : events) {
    if (const auto* e = std::get_if<Event>(&event)) found.push_back(*e);
  }
  return found;
}

class Win32Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display for Wine";
    parent_ = std::make_unique<Win32Parent>(kWidth, kHeight, kLeft, kTop);
    SetForegroundWindow(reinterpret_cast<HWND>(parent_->window()));
    window_ = platform::open_native_window(parent_->window(), {kWidth, kHeight});
    ASSERT_NE(window_, nullptr);
    // Hidden until shown, as a CLAP host has it before show.
    EXPECT_FALSE(IsWindowVisible(child()));
    window_->set_visible(true);
    events();  // what opening said
  }

  // What the window collected while the message loop ran for `duration`.
  std::vector<platform::WindowEvent> events(std::chrono::milliseconds duration = 100ms) {
    std::vector<platform::WindowEvent> collected;
    pump_messages_for(duration);
    window_->poll(collected);
    return collected;
  }

  HWND child() const { return static_cast<HWND>(window_->drop_target_handle()); }

  // A click at (x, y) of the window, which also gives it the keyboard.
  void click(int x, int y) {
    move_pointer(kLeft + x, kTop + y);
    // Lets the move be handled before the press. The press and release stay queued until the
    // caller's next events().
    events(30ms);
    press_primary_button(true);
    press_primary_button(false);
  }

  std::unique_ptr<Win32Parent> parent_;
  std::unique_ptr<platform::NativeWindow> window_;
};

TEST_F(Win32Window, IsAChildWithACoreContextAndGoesWithEverything) {
  const std::vector<std::uintptr_t> children = parent_->children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(children.front()), child());
  EXPECT_TRUE(IsWindowVisible(child()));
  EXPECT_TRUE(window_->viewable());
  EXPECT_EQ(window_->connection_fd(), -1);
  EXPECT_TRUE(window_->alive());
  ASSERT_TRUE(window_->make_current());
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  ASSERT_NE(version, nullptr);
  int major = 0, minor = 0;
  ASSERT_EQ(std::sscanf(version, "%d.%d", &major, &minor), 2) << version;
  EXPECT_GE(major * 10 + minor, 33) << version;
  window_->release_current();
  EXPECT_EQ(wglGetCurrentContext(), nullptr);

  wchar_t class_name[128] = {};
  ASSERT_GT(GetClassNameW(child(), class_name, 128), 0);
  // A second window shares the class; the class goes with the last window.
  auto second = platform::open_native_window(parent_->window(), {100, 100});
  ASSERT_NE(second, nullptr);
  window_.reset();
  EXPECT_EQ(parent_->children().size(), 1u);
  WNDCLASSEXW info{};
  info.cbSize = sizeof info;
  EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), class_name, &info));
  second.reset();
  EXPECT_TRUE(parent_->children().empty());
  EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), class_name, &info));
}

TEST_F(Win32Window, ThePointerItsButtonsAndTheWheel) {
  move_pointer(kLeft + 50, kTop + 60);
  // The position comes back relative to the window: 20 + 50 on the screen is 50 here. Several
  // moves may arrive, so only the last one is compared.
  auto seen = events();
  auto moves = only<we::PointerMoved>(seen);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().x, 50.0f);
  EXPECT_EQ(moves.back().y, 60.0f);

  press_primary_button(true);
  // Takes the press out of the way; the single button change expected further down is then the
  // release.
  seen = events();
  // Held, the pointer goes outside: the drag goes on, and the release is ours.
  move_pointer(kLeft + kWidth + 30, kTop + 10);
  seen = events();
  EXPECT_TRUE(only<we::PointerLeft>(seen).empty());
  moves = only<we::PointerMoved>(seen);
  ASSERT_FALSE(moves.empty());
  // Past the right edge the position is not clamped: 430 in a window 400 wide.
  EXPECT_EQ(moves.back().x, static_cast<float>(kWidth + 30));
  press_primary_button(false);
  // Long enough for the system's own leave notice, which says nothing new.
  seen = events(300ms);
  const auto buttons = only<we::ButtonChanged>(seen);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0].button, 0);
  EXPECT_FALSE(buttons[0].down);
  EXPECT_EQ(only<we::PointerLeft>(seen).size(), 1u);

  move_pointer(kLeft + 50, kTop + 60);
  events();
  // WHEEL_DELTA is one notch, so 2 * WHEEL_DELTA arrives as 2.0. The horizontal axis has its sign
  // turned: a positive delta is reported as -1.0.
  send({wheel(MOUSEEVENTF_WHEEL, 2 * WHEEL_DELTA)});
  send({wheel(MOUSEEVENTF_WHEEL, -WHEEL_DELTA)});
  send({wheel(MOUSEEVENTF_HWHEEL, WHEEL_DELTA)});
  seen = events();
  const auto turns = only<we::WheelTurned>(seen);
  ASSERT_EQ(turns.size(), 3u);
  EXPECT_EQ(turns[0].vertical, 2.0f);
  EXPECT_EQ(turns[1].vertical, -1.0f);
  EXPECT_EQ(turns[2].horizontal, -1.0f);  // a tilt to the right
}

TEST_F(Win32Window, TheClientAreaShowsThePointerShapeAskedFor) {
  move_pointer(kLeft + 50, kTop + 60);
  events();
  struct Case {
    platform::PointerShape shape;
    const wchar_t* system_cursor;
  };
  // IDC_SIZEWE, IDC_SIZENWSE, IDC_ARROW
  const Case cases[] = {{platform::PointerShape::ResizeHorizontal, MAKEINTRESOURCEW(32644)},
                        {platform::PointerShape::ResizeDiagonal, MAKEINTRESOURCEW(32642)},
                        {platform::PointerShape::Arrow, MAKEINTRESOURCEW(32512)}};
  for (const Case& c : cases) {
    const HCURSOR expected = LoadCursorW(nullptr, c.system_cursor);
    // At once, the pointer being over the window.
    window_->set_cursor(c.shape);
    EXPECT_EQ(GetCursor(), expected);
    // And again when the system asks, as the pointer moves.
    SetCursor(nullptr);
    move_pointer(kLeft + 60, kTop + 60);
    events(30ms);
    move_pointer(kLeft + 50, kTop + 60);
    events(30ms);
    EXPECT_EQ(GetCursor(), expected);
  }
}

TEST_F(Win32Window, KeysAndTextWithSurrogatePairsJoined) {
  click(10, 10);
  events();
  send({key(VK_LEFT, true), key(VK_LEFT, false)});
  // é, then U+1F600 as UTF-16's two units.
  send({unit(0x00e9, true), unit(0x00e9, false), unit(0xd83d, true), unit(0xd83d, false),
        unit(0xde00, true), unit(0xde00, false)});
  send({key(VK_CONTROL, true), key('A', true), key('A', false), key(VK_CONTROL, false)});
  const auto seen = events();
  const auto keys = only<we::KeyChanged>(seen);
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].key, platform::Key::Left);
  EXPECT_TRUE(keys[0].down);
  EXPECT_FALSE(keys[1].down);
  EXPECT_EQ(keys[2].key, platform::Key::A);
  EXPECT_TRUE(keys[2].modifiers.ctrl);
  const auto typed = only<we::CharacterTyped>(seen);
  ASSERT_EQ(typed.size(), 2u);  // Ctrl+A types nothing
  EXPECT_EQ(typed[0].codepoint, U'\u00e9');
  EXPECT_EQ(typed[1].codepoint, U'\U0001F600');
  EXPECT_FALSE(only<we::ModifiersChanged>(seen).empty());
}

TEST_F(Win32Window, BothPasteShortcutsDeliverTheClipboardsText) {
  put_on_clipboard(L"C:\\Samples\\f\u00fcr.wav");
  click(10, 10);
  events();
  send({key(VK_CONTROL, true), key('V', true), key('V', false), key(VK_CONTROL, false)});
  send({key(VK_SHIFT, true), key(VK_INSERT, true), key(VK_INSERT, false), key(VK_SHIFT, false)});
  const auto pasted = only<we::TextPasted>(events());
  ASSERT_EQ(pasted.size(), 2u);
  // The text arrives as UTF-8: U+00FC, one unit on the clipboard, is the two bytes C3 BC.
  EXPECT_EQ(pasted[0].text, "C:\\Samples\\f\xc3\xbcr.wav");
  EXPECT_EQ(pasted[1].text, pasted[0].text);
}

TEST_F(Win32Window, FilesCopiedInExplorerPasteAsTheirFirstFile) {
  put_files_on_clipboard({L"C:\\Samples\\k\u00fcck.wav", L"C:\\Samples\\second.wav"});
  click(10, 10);
  events();
  send({key(VK_CONTROL, true), key('V', true), key('V', false), key(VK_CONTROL, false)});
  const std::vector<platform::WindowEvent> seen = events();
  const auto dropped = only<we::FileDropped>(seen);
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].path, std::filesystem::path(L"C:\\Samples\\k\u00fcck.wav"));
  EXPECT_TRUE(only<we::TextPasted>(seen).empty());
}

TEST_F(Win32Window, HiddenOrMinimisedItIsNotViewableAndLetsGoOfWhatWasHeld) {
  const HWND top_level = reinterpret_cast<HWND>(parent_->window());
  move_pointer(kLeft + 50, kTop + 60);
  events();
  press_primary_button(true);
  ASSERT_EQ(only<we::ButtonChanged>(events()).size(), 1u);
  // The host minimises its window with the button still held.
  ShowWindow(top_level, SW_MINIMIZE);
  auto seen = events();
  EXPECT_FALSE(window_->viewable());
  const auto buttons = only<we::ButtonChanged>(seen);
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_FALSE(buttons[0].down);
  EXPECT_FALSE(only<we::PointerLeft>(seen).empty());
  EXPECT_FALSE(only<we::FocusLost>(seen).empty());
  press_primary_button(false);
  ShowWindow(top_level, SW_RESTORE);
  events();
  EXPECT_TRUE(window_->viewable());

  struct Case {
    bool visible, viewable;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    window_->set_visible(c.visible);
    seen = events();
    EXPECT_EQ(window_->viewable(), c.viewable);
    // Shown again, its picture must be made anew.
    if (c.viewable) {
      EXPECT_FALSE(only<we::Exposed>(seen).empty());
    }
  }
}

TEST_F(Win32Window, SizesFocusAndTheParentDestroyingIt) {
  // Our own resize says nothing; one the host makes is news.
  window_->resize({300, 200});
  EXPECT_TRUE(only<we::Resized>(events()).empty());
  EXPECT_EQ(window_->size(), (base::PixelSize{300, 200}));
  SetWindowPos(child(), nullptr, 0, 0, 350, 250, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  const auto resized = only<we::Resized>(events());
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_EQ(resized[0].size, (base::PixelSize{350, 250}));

  click(10, 10);
  events();
  ASSERT_EQ(GetFocus(), child());
  SetFocus(reinterpret_cast<HWND>(parent_->window()));
  EXPECT_EQ(only<we::FocusLost>(events()).size(), 1u);

  parent_->destroy();
  EXPECT_EQ(only<we::Destroyed>(events()).size(), 1u);
  EXPECT_FALSE(window_->alive());
  EXPECT_FALSE(window_->make_current());
  window_->swap_buffers();
  window_->resize({100, 100});
  window_->set_visible(false);
  // Deleting the context needs no window; nothing stays current.
  EXPECT_FALSE(window_->make_current_detached());
  window_->release_current();
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  window_.reset();
}

// The file drags out of the window through the system's own drag loop, which
// runs while a second thread moves the pointer and lets go of it, as a person
// does. (Wine runs OLE's drag loop with its own X11 driver: what it covers is the
// protocol with a target of the same prefix, not Explorer's or a DAW's.)
class FileDrag : public Win32Window {
 protected:
  static constexpr int kTargetLeft = 600, kTargetTop = 100, kRefusingTop = 400;

  void SetUp() override {
    Win32Window::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    target_window_ = std::make_unique<Win32Parent>(200, 200, kTargetLeft, kTargetTop);
    refusing_window_ = std::make_unique<Win32Parent>(200, 200, kTargetLeft, kRefusingTop);
    ASSERT_EQ(RegisterDragDrop(hwnd(*target_window_), &target_), S_OK);
    ASSERT_EQ(RegisterDragDrop(hwnd(*refusing_window_), &refusing_), S_OK);
    // The editor's own window would take its file back in.
    ASSERT_EQ(RegisterDragDrop(child(), &itself_), S_OK);
  }
  void TearDown() override {
    if (target_window_) RevokeDragDrop(hwnd(*target_window_));
    if (refusing_window_) RevokeDragDrop(hwnd(*refusing_window_));
    if (window_) RevokeDragDrop(child());
    OleUninitialize();
  }
  static HWND hwnd(const Win32Parent& parent) { return reinterpret_cast<HWND>(parent.window()); }

  // Presses on the window, drags the file out through `moves` (screen points),
  // then `finish` (a release, or Escape); how the window said the drag ended.
  std::vector<we::FileDragEnded> drag(const std::vector<POINT>& moves,
                                      const std::vector<INPUT>& finish) {
    move_pointer(kLeft + 50, kTop + 50);
    events(30ms);
    press_primary_button(true);
    events(50ms);
    std::jthread hand = drag_hand(moves, finish, 200ms);
    window_->start_file_drag(file_);
    hand.join();
    press_primary_button(false);
    return only<we::FileDragEnded>(events());
  }

  FileTarget target_{true};
  FileTarget refusing_{false};
  FileTarget itself_{true};
  std::unique_ptr<Win32Parent> target_window_;
  std::unique_ptr<Win32Parent> refusing_window_;
  std::filesystem::path file_ = std::filesystem::temp_directory_path() / L"Zelvo part \u00FC.mid";
};

TEST_F(FileDrag, DroppedOnAWindowThatTakesFilesItGetsThePath) {
  const auto ended = drag(
      {{kTargetLeft + 50, kTargetTop + 50}, {kTargetLeft + 100, kTargetTop + 100}}, {primary_up()});
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_TRUE(ended[0].dropped);
  EXPECT_GT(target_.entered, 0);
  EXPECT_EQ(target_.dropped, file_.wstring());
}

TEST_F(FileDrag, EscapeARefusingWindowOrTheWindowItselfGiveNoDrop) {
  const struct {
    const char* name;
    std::vector<POINT> moves;
    std::vector<INPUT> finish;
  } cases[] = {
      {"escape",
       {{kTargetLeft + 50, kTargetTop + 50}},
       {key(VK_ESCAPE, true), key(VK_ESCAPE, false)}},
      {"on a window that refuses",
       {{kTargetLeft + 50, kRefusingTop + 50}, {kTargetLeft + 60, kRefusingTop + 60}},
       {primary_up()}},
      {"over the window itself",
       {{kLeft + 200, kTop + 150}, {kLeft + 210, kTop + 150}},
       {primary_up()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ended = drag(c.moves, c.finish);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_FALSE(ended[0].dropped);
    EXPECT_FALSE(target_.dropped);
    EXPECT_FALSE(refusing_.dropped);
    EXPECT_FALSE(itself_.dropped);
  }
  EXPECT_GT(refusing_.entered, 0) << "the refusing window was asked";
}

TEST_F(Win32Window, CopiedTextGoesOnTheClipboardAsUnicode) {
  const std::string path = "C:\\Users\\Zo\u00EB\\Zelvo \u00FC.mid";
  window_->copy_text(path);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(data, nullptr);
  const std::wstring text(static_cast<const wchar_t*>(GlobalLock(data)));
  GlobalUnlock(data);
  CloseClipboard();
  EXPECT_EQ(text, L"C:\\Users\\Zo\u00EB\\Zelvo \u00FC.mid");
}

}  // namespace
}  // namespace zelvo::test
