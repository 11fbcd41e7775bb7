// A small XDND target of the tests' own, a program apart as a DAW would be: a
// window that takes files dropped on it as text/uri-list (or, told to, refuses
// them), and prints what happens on its standard output, a line each:
//   window ID          mapped and ready
//   entered / left     a drag came over it / went away without dropping
//   dropped URI-LIST   what the drop's source handed over (line ends as \n)
// It exits after a drop, or after 30 seconds.
//   xdnd_target X Y WIDTH HEIGHT [--refuse]
// With `clipboard` instead, it prints the CLIPBOARD's text once ("clipboard TEXT",
// or "clipboard" alone when there is none) and exits.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Atoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, copy, uri_list, clipboard,
      utf8, property;
};

Atoms intern(Display* display) {
  const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
  return {atom("XdndAware"),       atom("XdndEnter"),     atom("XdndPosition"),
          atom("XdndStatus"),      atom("XdndLeave"),     atom("XdndDrop"),
          atom("XdndFinished"),    atom("XdndSelection"), atom("XdndActionCopy"),
          atom("text/uri-list"),   atom("CLIPBOARD"),     atom("UTF8_STRING"),
          atom("XDND_TARGET_DATA")};
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void reply(Display* display, Window self, Window source, Atom type, long l1, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = source;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(self);
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, source, False, NoEventMask, &event);
  XFlush(display);
}

std::string property_text(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 8) {
    text.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data != nullptr) XFree(data);
  return text;
}

// Waits (polling, for at most `seconds`) for the next event.
bool next_event(Display* display, XEvent& event, double seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (XPending(display) == 0) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XNextEvent(display, &event);
  return true;
}

int print_clipboard(Display* display, const Atoms& atoms) {
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(display, atoms.clipboard, atoms.utf8, atoms.property, window, CurrentTime);
  XEvent event{};
  while (next_event(display, event, 5.0)) {
    if (event.type != SelectionNotify) continue;
    const std::string text = event.xselection.property == None
                                 ? std::string()
                                 : property_text(display, window, atoms.property);
    say(text.empty() ? "clipboard" : "clipboard " + text);
    return 0;
  }
  say("clipboard");
  return 0;
}

std::string one_line(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') continue;
    out += c == '\n' ? '|' : c;
  }
  return out;
}

int take_drops(Display* display, const Atoms& atoms, int x, int y, int width, int height,
               bool refuse) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // placed where asked, with or without a manager
  attributes.background_pixel = 0x406080;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  const long version = 5;
  XChangeProperty(display, window, atoms.aware, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
  XSelectInput(display, window, StructureNotifyMask);
  XMapRaised(display, window);
  XEvent event{};
  while (next_event(display, event, 5.0) && event.type != MapNotify) {
  }
  say("window " + std::to_string(window));

  Window source = None;
  while (next_event(display, event, 30.0)) {
    if (event.type == SelectionNotify) {
      const std::string data = event.xselection.property == None
                                   ? std::string()
                                   : property_text(display, window, atoms.property);
      say("dropped " + one_line(data));
      reply(display, window, source, atoms.finished, data.empty() ? 0 : 1,
            data.empty() ? None : static_cast<long>(atoms.copy));
      return 0;
    }
    if (event.type != ClientMessage) continue;
    const XClientMessageEvent& message = event.xclient;
    const Atom type = message.message_type;
    if (type == atoms.enter) {
      source = static_cast<Window>(message.data.l[0]);
      say("entered");
    } else if (type == atoms.position) {
      reply(display, window, source, atoms.status, refuse ? 0 : 1,
            refuse ? None : static_cast<long>(atoms.copy));
    } else if (type == atoms.leave) {
      say("left");
    } else if (type == atoms.drop) {
      if (refuse) {
        reply(display, window, source, atoms.finished, 0, None);
        say("refused");
        continue;
      }
      XConvertSelection(display, atoms.selection, atoms.uri_list, atoms.property, window,
                        static_cast<Time>(message.data.l[2]));
      XFlush(display);
    }
  }
  say("timeout");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xdnd_target: no display\n");
    return 2;
  }
  const Atoms atoms = intern(display);
  if (argc == 2 && std::strcmp(argv[1], "clipboard") == 0) return print_clipboard(display, atoms);
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: xdnd_target X Y WIDTH HEIGHT [--refuse] | xdnd_target clipboard\n");
    return 2;
  }
  const bool refuse = argc > 5 && std::strcmp(argv[5], "--refuse") == 0;
  return take_drops(display, atoms, std::atoi(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]),
                    std::atoi(argv[4]), refuse);
}
