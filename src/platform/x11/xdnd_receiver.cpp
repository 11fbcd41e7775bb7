/*
 * Runs a drag over the window as a small conversation: entering records the source window and
 * whether it offers a uri-list, positions are answered from that record, and a drop starts a
 * selection transfer. The transfer spans several calls of handle, which feeds it later events
 * until it fails or yields the list. Then finish reports the outcome to the source and clears the
 * record. A source of None means no drag is being followed.
 */
#include "platform/x11/xdnd_receiver.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <array>

#include "platform/uri_list.h"
#include "platform/x11/xdnd_message.h"

namespace zelvo::platform {
namespace {

// A uri-list of one dropped file is short; this bounds a drop of thousands.
constexpr std::size_t kMaxUriListBytes = std::size_t{4} << 20;

std::string local_host_name() {
  std::array<char, 256> name{};
  // The last byte stays out of reach and zero, so a name cut short still ends properly.
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return name.data();
}

}  // namespace

XdndReceiver::XdndReceiver(Display* display, Window window, const X11Atoms& atoms)
    : display_(display),
      window_(window),
      atoms_(atoms),
      host_name_(local_host_name()),
      transfer_(display, window, atoms.drop_property, atoms.incr, kMaxUriListBytes) {}

void XdndReceiver::announce() {
  // Xlib reads format 32 property data as longs, so the variable must be a long even where that is
  // 64 bits wide.
  const long version = kVersion;
  XChangeProperty(display_, window_, atoms_.xdnd_aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

void XdndReceiver::send(Atom type, long flags, long third, long fourth, long action) {
  send_xdnd_message(display_, window_, source_, type, flags, third, fourth, action);
}

void XdndReceiver::finish(bool accepted) {
  const long action = accepted ? static_cast<long>(atoms_.xdnd_action_copy) : None;
  // Must go out before the reset, since send addresses the window in source_.
  send(atoms_.xdnd_finished, accepted ? 1 : 0, action, 0, 0);
  reset();
}

void XdndReceiver::reset() {
  source_ = None;
  offers_uri_list_ = false;
}

void XdndReceiver::on_enter(const XClientMessageEvent& message) {
  reset();
  // The version sits in the top byte and bit 0 marks a longer type list: 0x05000001 is version 5
  // with more than three types.
  const long version = (message.data.l[1] >> 24) & 0xff;
  if (version < 3) return;  // too old to talk to
  source_ = static_cast<Window>(message.data.l[0]);
  const auto offers = [&](Atom type) { return type == atoms_.uri_list; };
  if ((message.data.l[1] & 1) == 0) {
    for (int i = 2; i < 5; ++i) offers_uri_list_ |= offers(static_cast<Atom>(message.data.l[i]));
    return;
  }
  // More than three types: the full list is a property on the source window.
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most the first 1024 types are looked at.
  const int status = XGetWindowProperty(display_, source_, atoms_.xdnd_type_list, 0, 1024, False,
                                        XA_ATOM, &type, &format, &count, &bytes_after, &data);
  if (status == Success && type == XA_ATOM && format == 32 && data != nullptr) {
    const auto* types = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) offers_uri_list_ |= offers(types[i]);
  }
  if (data != nullptr) XFree(data);
}

void XdndReceiver::on_position(const XClientMessageEvent& message) {
  if (static_cast<Window>(message.data.l[0]) != source_ || source_ == None) return;
  // Flag 2: keep sending positions (no quiet rectangle).
  const long flags = (offers_uri_list_ ? 1 : 0) | 2;
  // With a uri-list the answer is flags 3 and the copy action; without one, flags 2 and None.
  const long action = offers_uri_list_ ? static_cast<long>(atoms_.xdnd_action_copy) : None;
  send(atoms_.xdnd_status, flags, 0, 0, action);
}

void XdndReceiver::on_drop(const XClientMessageEvent& message) {
  const auto source = static_cast<Window>(message.data.l[0]);
  if (source != source_ || source_ == None) {
    // A drop we never saw enter: still tell its source we are done.
    source_ = source;
    finish(false);
    return;
  }
  if (!offers_uri_list_) {
    finish(false);
    return;
  }
  // No finish yet: the source must keep the data available until the transfer ends, which handle
  // sees.
  transfer_.start(atoms_.xdnd_selection, atoms_.uri_list, static_cast<Time>(message.data.l[2]));
}

bool XdndReceiver::handle(const XEvent& event,
                          std::optional<std::optional<std::filesystem::path>>& dropped) {
  if (event.type == ClientMessage && event.xclient.format == 32) {
    const XClientMessageEvent& message = event.xclient;
    const Atom type = message.message_type;
    if (type == atoms_.xdnd_enter) {
      on_enter(message);
    } else if (type == atoms_.xdnd_position) {
      on_position(message);
    } else if (type == atoms_.xdnd_leave) {
      // A late leave from an earlier source must not end the present drag.
      if (static_cast<Window>(message.data.l[0]) == source_) reset();
    } else if (type == atoms_.xdnd_drop) {
      on_drop(message);
    } else {
      return false;
    }
    return true;
  }
  switch (transfer_.handle(event)) {
    case SelectionTransfer::Step::NotMine:
      return false;
    case SelectionTransfer::Step::Pending:
      return true;
    case SelectionTransfer::Step::Failed:
      finish(false);
      return true;
    case SelectionTransfer::Step::Done:
      break;
  }
  std::optional<std::filesystem::path> file = first_local_file(transfer_.data(), host_name_);
  finish(file.has_value());
  // This sets the outer optional even when no local file was found, so the caller still learns
  // that a drop was read; a failed transfer leaves it untouched.
  dropped = std::move(file);
  return true;
}

}  // namespace zelvo::platform
