/*
 * Translates window events into the ImGuiIO state that Dear ImGui reads when a frame starts. Each
 * frame begins with begin_frame(), and fits() is asked before each apply(); an event that does not
 * fit has to wait, with those behind it, for the next frame. apply() records what changed, and
 * fits() judges later events by that record and by the modifiers last applied.
 */
#include "editor_host/toolkit_input.h"

#include <imgui.h>

#include <cfloat>
#include <type_traits>

namespace zelvo::editor_host {

using params::EditorInput;
using params::toolkit_key_slot;
using platform::Key;
using platform::Modifiers;
using platform::WindowEvent;

namespace {

// KeyMap, KeysDown and keys_changed_ share this index; a key looked up by another number would
// read a slot that apply() never fills for it.
constexpr std::size_t slot_of(Key key) { return static_cast<std::size_t>(toolkit_key_slot(key)); }

void set_modifiers(ImGuiIO& io, const Modifiers& held) {
  io.KeyCtrl = held.ctrl;
  io.KeyShift = held.shift;
  io.KeyAlt = held.alt;
  io.KeySuper = held.super;
}

}  // namespace

void ToolkitInput::map_keys(ImGuiIO& io) {
  // apply() indexes KeysDown by slot with no check of its own, so a key list that outgrows the
  // array has to stop the build.
  static_assert(slot_of(Key::Count) <= sizeof(io.KeysDown) / sizeof(io.KeysDown[0]));
  const std::pair<ImGuiKey_, Key> pairs[] = {
      {ImGuiKey_Tab, Key::Tab},
      {ImGuiKey_LeftArrow, Key::Left},
      {ImGuiKey_RightArrow, Key::Right},
      {ImGuiKey_UpArrow, Key::Up},
      {ImGuiKey_DownArrow, Key::Down},
      {ImGuiKey_PageUp, Key::PageUp},
      {ImGuiKey_PageDown, Key::PageDown},
      {ImGuiKey_Home, Key::Home},
      {ImGuiKey_End, Key::End},
      {ImGuiKey_Insert, Key::Insert},
      {ImGuiKey_Delete, Key::Delete},
      {ImGuiKey_Backspace, Key::Backspace},
      {ImGuiKey_Space, Key::Space},
      {ImGuiKey_Enter, Key::Enter},
      {ImGuiKey_Escape, Key::Escape},
      {ImGuiKey_KeyPadEnter, Key::KeypadEnter},
      {ImGuiKey_A, Key::A},
      {ImGuiKey_C, Key::C},
      {ImGuiKey_V, Key::V},
      {ImGuiKey_X, Key::X},
      {ImGuiKey_Y, Key::Y},
      {ImGuiKey_Z, Key::Z},
  };
  for (const auto& [toolkit_key, key] : pairs)
    io.KeyMap[toolkit_key] = static_cast<int>(slot_of(key));
}

// modifiers_ is left alone: it mirrors what the toolkit holds from one frame to the next, not what
// changed in this one.
void ToolkitInput::begin_frame() {
  buttons_changed_ = 0;
  wheel_turned_ = false;
  keys_changed_.reset();
}

bool ToolkitInput::fits(const WindowEvent& event) const {
  using namespace platform::window_event;
  if (const auto* button = std::get_if<ButtonChanged>(&event)) {
    // A press of button 0 sets the bit of value 1, so its release in the same frame waits, while a
    // press of button 1 (value 2) still fits.
    return (buttons_changed_ & (1u << button->button)) == 0;
  }
  if (std::holds_alternative<PointerMoved>(event) || std::holds_alternative<PointerLeft>(event)) {
    // There is one MousePos per frame: a move taken after a click would carry the click to the new
    // place.
    return buttons_changed_ == 0;
  }
  // Other modifiers wait while this frame has a press or a turn of its own.
  if (const auto* changed = std::get_if<ModifiersChanged>(&event)) {
    return changed->modifiers == modifiers_ || !pressed_anything();
  }
  if (const auto* key = std::get_if<KeyChanged>(&event)) {
    // A second change of the same key would overwrite the first before the toolkit saw it.
    // Different keys share a frame as long as their modifiers agree.
    return !keys_changed_[slot_of(key->key)] &&
           (key->modifiers == modifiers_ || !pressed_anything());
  }
  // Wheel turns add up, and characters, pastes and dropped files are appended, so they need no
  // frame of their own.
  return true;
}

bool ToolkitInput::pressed_anything() const {
  return buttons_changed_ != 0 || wheel_turned_ || keys_changed_.any();
}

void ToolkitInput::apply(const WindowEvent& event, float scale, ImGuiIO& io, EditorInput& input) {
  using namespace platform::window_event;
  std::visit(
      [&](const auto& e) {
        using Event = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<Event, PointerMoved>) {
          io.MousePos = ImVec2(e.x / scale, e.y / scale);
        } else if constexpr (std::is_same_v<Event, PointerLeft>) {
          // Dear ImGui's own value for a mouse that is nowhere, which ends any hovering.
          io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        } else if constexpr (std::is_same_v<Event, ButtonChanged>) {
          // Other buttons leave the position and the frame's record untouched.
          if (e.button < 0 || e.button > 2) return;
          io.MousePos = ImVec2(e.x / scale, e.y / scale);
          io.MouseDown[e.button] = e.down;
          buttons_changed_ |= 1u << e.button;
        } else if constexpr (std::is_same_v<Event, WheelTurned>) {
          io.MouseWheel += e.vertical;
          io.MouseWheelH += e.horizontal;
          wheel_turned_ = true;
        } else if constexpr (std::is_same_v<Event, KeyChanged>) {
          io.KeysDown[slot_of(e.key)] = e.down;
          keys_changed_[slot_of(e.key)] = true;
          set_modifiers(io, e.modifiers);
          modifiers_ = e.modifiers;
        } else if constexpr (std::is_same_v<Event, ModifiersChanged>) {
          set_modifiers(io, e.modifiers);
          modifiers_ = e.modifiers;
        } else if constexpr (std::is_same_v<Event, CharacterTyped>) {
          io.AddInputCharacter(static_cast<unsigned int>(e.codepoint));
        } else if constexpr (std::is_same_v<Event, TextPasted>) {
          input.pasted_texts.push_back(e.text);
        } else if constexpr (std::is_same_v<Event, FileDropped>) {
          input.dropped_files.push_back(e.path);
        } else if constexpr (std::is_same_v<Event, FileDragEnded>) {
          input.file_drag_ended = e.dropped;
        } else if constexpr (std::is_same_v<Event, FocusLost>) {
          // Keys released elsewhere would otherwise stay down.
          for (bool& down : io.KeysDown) down = false;
          // modifiers_ is cleared along with the toolkit's copy, so that fits() goes on comparing
          // with what the toolkit really has.
          set_modifiers(io, Modifiers{});
          modifiers_ = {};
        }
        // Resized and Destroyed concern the window, not the toolkit.
      },
      event);
}

}  // namespace zelvo::editor_host
