/*
 * Translates Win32 keyboard input into the toolkit's keys and modifiers, keeping no state between
 * calls.
 */
#include "platform/win32/win32_keys.h"

namespace zelvo::platform {

Key key_of(WPARAM virtual_key, bool extended) {
  switch (virtual_key) {
    case VK_TAB:
      return Key::Tab;
    case VK_LEFT:
      return Key::Left;
    case VK_RIGHT:
      return Key::Right;
    case VK_UP:
      return Key::Up;
    case VK_DOWN:
      return Key::Down;
    case VK_PRIOR:
      return Key::PageUp;
    case VK_NEXT:
      return Key::PageDown;
    case VK_HOME:
      return Key::Home;
    case VK_END:
      return Key::End;
    case VK_INSERT:
      return Key::Insert;
    case VK_DELETE:
      return Key::Delete;
    case VK_BACK:
      return Key::Backspace;
    case VK_SPACE:
      return Key::Space;
    case VK_RETURN:
      return extended ? Key::KeypadEnter : Key::Enter;
    case VK_ESCAPE:
      return Key::Escape;
    // Letter codes equal the uppercase ASCII values, so one case serves with or without Shift.
    case 'A':
      return Key::A;
    case 'C':
      return Key::C;
    case 'V':
      return Key::V;
    case 'X':
      return Key::X;
    case 'Y':
      return Key::Y;
    case 'Z':
      return Key::Z;
    case VK_OEM_PLUS:
    case VK_ADD:
      return Key::Plus;
    case VK_OEM_MINUS:
    case VK_SUBTRACT:
      return Key::Minus;
    default:
      return Key::Other;
  }
}

Modifiers current_modifiers() {
  // The high bit means down and the low bit is the toggle: 0x0001 masks to 0, not held.
  const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
  // Filled by position, so the order must match the fields of Modifiers; either Windows key counts
  // as held.
  return {held(VK_CONTROL), held(VK_SHIFT), held(VK_MENU), held(VK_LWIN) || held(VK_RWIN)};
}

}  // namespace zelvo::platform
