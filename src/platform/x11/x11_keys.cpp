/*
 * Translates X key symbols and modifier state into the editor's own terms. One key event can be
 * read in three independent ways: as a named key, as the character it types, and as the modifiers
 * held. The functions keep no state and make no X calls.
 */
#include "platform/x11/x11_keys.h"

#include <X11/keysym.h>

namespace zelvo::platform {

Key key_of(KeySym symbol) {
  switch (symbol) {
    case XK_Tab:
    // Shift+Tab commonly arrives as this symbol instead of Tab.
    case XK_ISO_Left_Tab:
      return Key::Tab;
    case XK_Left:
    // The keypad gives these symbols when Num Lock is off; its digits end up as Other and count as
    // characters only.
    case XK_KP_Left:
      return Key::Left;
    case XK_Right:
    case XK_KP_Right:
      return Key::Right;
    case XK_Up:
    case XK_KP_Up:
      return Key::Up;
    case XK_Down:
    case XK_KP_Down:
      return Key::Down;
    case XK_Page_Up:
    case XK_KP_Page_Up:
      return Key::PageUp;
    case XK_Page_Down:
    case XK_KP_Page_Down:
      return Key::PageDown;
    case XK_Home:
    case XK_KP_Home:
      return Key::Home;
    case XK_End:
    case XK_KP_End:
      return Key::End;
    case XK_Insert:
    case XK_KP_Insert:
      return Key::Insert;
    case XK_Delete:
    case XK_KP_Delete:
      return Key::Delete;
    case XK_BackSpace:
      return Key::Backspace;
    case XK_space:
      return Key::Space;
    case XK_Return:
      return Key::Enter;
    case XK_Escape:
      return Key::Escape;
    case XK_KP_Enter:
      return Key::KeypadEnter;
    // Shift and Caps Lock change the symbol, so both cases name the same key.
    case XK_a:
    case XK_A:
      return Key::A;
    case XK_c:
    case XK_C:
      return Key::C;
    case XK_v:
    case XK_V:
      return Key::V;
    case XK_x:
    case XK_X:
      return Key::X;
    case XK_y:
    case XK_Y:
      return Key::Y;
    case XK_z:
    case XK_Z:
      return Key::Z;
    case XK_plus:
    // On a US layout plus is Shift with this key, so it counts as Plus without Shift too.
    case XK_equal:
    case XK_KP_Add:
      return Key::Plus;
    case XK_minus:
    case XK_KP_Subtract:
      return Key::Minus;
    default:
      return Key::Other;
  }
}

// Gives 0 for a symbol without a character here, such as Return or an arrow.
char32_t character_of(KeySym symbol) {
  // Latin-1 symbols are their own code points; 0x01000000 + U is code point U.
  if ((symbol >= 0x20 && symbol <= 0x7e) || (symbol >= 0xa0 && symbol <= 0xff)) {
    return static_cast<char32_t>(symbol);
  }
  // For example, 0x010020ac gives 0x20ac, the euro sign. The range starts at 0x100 because Latin-1
  // is handled above.
  if (symbol >= 0x01000100 && symbol <= 0x0110ffff)
    return static_cast<char32_t>(symbol - 0x01000000);
  // The keypad digits are consecutive: XK_KP_7 is 7 above XK_KP_0 and gives '7'.
  if (symbol >= XK_KP_0 && symbol <= XK_KP_9)
    return static_cast<char32_t>(U'0' + (symbol - XK_KP_0));
  switch (symbol) {
    case XK_KP_Space:
      return U' ';
    case XK_KP_Decimal:
      return U'.';
    case XK_KP_Add:
      return U'+';
    case XK_KP_Subtract:
      return U'-';
    case XK_KP_Multiply:
      return U'*';
    case XK_KP_Divide:
      return U'/';
    case XK_KP_Equal:
      return U'=';
    case XK_EuroSign:
      return U'\u20ac';
    default:
      return 0;
  }
}

// Takes Mod1 as Alt and Mod4 as Super, the usual mapping; Caps Lock and Num Lock are ignored.
Modifiers modifiers_of(unsigned int state) {
  return {(state & ControlMask) != 0, (state & ShiftMask) != 0, (state & Mod1Mask) != 0,
          (state & Mod4Mask) != 0};
}

// The state in an X key event is the one just before it. Pressing Control alone arrives without
// ControlMask, so the key's own flag is set from `pressed`; on its release the mask is still there
// and is cleared.
Modifiers modifiers_after(unsigned int state, KeySym symbol, bool pressed) {
  Modifiers held = modifiers_of(state);
  switch (symbol) {
    case XK_Control_L:
    case XK_Control_R:
      held.ctrl = pressed;
      break;
    case XK_Shift_L:
    case XK_Shift_R:
      held.shift = pressed;
      break;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
      held.alt = pressed;
      break;
    case XK_Super_L:
    case XK_Super_R:
      held.super = pressed;
      break;
    default:
      break;
  }
  return held;
}

}  // namespace zelvo::platform
