#pragma once

#include <X11/Xlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/x11/selection_transfer.h"
#include "platform/x11/x11_atoms.h"

namespace zelvo::platform {

// The drop target side of XDND (version 5) on one window: takes text/uri-list
// drops and gives the first local file; politely refuses every other type.
class XdndReceiver {
 public:
  static constexpr long kVersion = 5;

  XdndReceiver(Display* display, Window window, const X11Atoms& atoms);

  // Marks the window as a drop target.
  void announce();

  // Takes the protocol's client messages and the transfer's events; true when
  // `event` was one of them. When a drop has been read, `dropped` holds its
  // first local file, or an empty path when it named none.
  bool handle(const XEvent& event, std::optional<std::optional<std::filesystem::path>>& dropped);

 private:
  void on_enter(const XClientMessageEvent& message);
  void on_position(const XClientMessageEvent& message);
  void on_drop(const XClientMessageEvent& message);
  void send(Atom type, long flags, long third, long fourth, long action);
  void finish(bool accepted);
  void reset();

  Display* display_;
  Window window_;
  const X11Atoms& atoms_;
  std::string host_name_;
  SelectionTransfer transfer_;
  Window source_ = None;
  bool offers_uri_list_ = false;
};

}  // namespace zelvo::platform
