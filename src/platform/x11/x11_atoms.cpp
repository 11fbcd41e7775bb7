/*
 * Interns the atoms with a single request batch and spreads the results over the struct's fields
 * through a table of names and member pointers.
 */
#include "platform/x11/x11_atoms.h"

#include <array>
#include <utility>

namespace zelvo::platform {

X11Atoms X11Atoms::intern(Display* display) {
  using Field = Atom X11Atoms::*;
  // A new atom needs a field, a row here and a higher count. A count above the number of rows
  // would leave null names and null member pointers at the end.
  static constexpr std::array<std::pair<const char*, Field>, 19> kNames = {{
      {"CLIPBOARD", &X11Atoms::clipboard},
      {"UTF8_STRING", &X11Atoms::utf8_string},
      {"INCR", &X11Atoms::incr},
      {"ZELVO_PASTE", &X11Atoms::paste_property},
      {"ZELVO_DROP", &X11Atoms::drop_property},
      {"XdndAware", &X11Atoms::xdnd_aware},
      {"XdndEnter", &X11Atoms::xdnd_enter},
      {"XdndPosition", &X11Atoms::xdnd_position},
      {"XdndStatus", &X11Atoms::xdnd_status},
      {"XdndLeave", &X11Atoms::xdnd_leave},
      {"XdndDrop", &X11Atoms::xdnd_drop},
      {"XdndFinished", &X11Atoms::xdnd_finished},
      {"XdndSelection", &X11Atoms::xdnd_selection},
      {"XdndTypeList", &X11Atoms::xdnd_type_list},
      {"XdndActionCopy", &X11Atoms::xdnd_action_copy},
      {"text/uri-list", &X11Atoms::uri_list},
      {"TARGETS", &X11Atoms::targets},
      {"x-special/gnome-copied-files", &X11Atoms::gnome_copied_files},
      {"text/plain;charset=utf-8", &X11Atoms::text_plain_utf8},
  }};
  std::array<char*, kNames.size()> names{};
  for (std::size_t i = 0; i < kNames.size(); ++i) names[i] = const_cast<char*>(kNames[i].first);
  std::array<Atom, kNames.size()> atoms{};
  // False creates the atoms the server does not know yet, instead of giving None for them.
  XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, atoms.data());
  X11Atoms interned{};
  // Names and atoms share their index, so row i fills the field that row i names.
  for (std::size_t i = 0; i < kNames.size(); ++i) interned.*(kNames[i].second) = atoms[i];
  return interned;
}

}  // namespace zelvo::platform
