/*
 * Gives window tests what they need from X: a server of their own, a connection with parent
 * windows, pixel captures, and loops that keep an editor host ticking. The server comes first,
 * because starting it sets DISPLAY and the connection then opens whatever DISPLAY names at that
 * moment. From there a test makes a parent window, lets the host open an editor in it, and pumps
 * until a condition holds before it looks at child windows, sizes or pixels.
 */
#include "window/x_host.h"

#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/child_process.h"

extern char** environ;

namespace zelvo::test {
namespace {

// Mesa loads its GL driver for each display connection that uses GLX and unloads
// it when the connection closes; each load allocates a little that the unload
// leaves behind (128 bytes with Mesa 22.3's software driver). Keeping the driver
// loaded for the whole run lets the leak checker judge what is ours alone.
[[maybe_unused]] const bool driver_kept_loaded = [] {
  // The handle is dropped on purpose: RTLD_NODELETE keeps the library mapped however often it is
  // closed later. A failed load only makes the flag false.
  return dlopen(ZELVO_MESA_DRI_DIR "/swrast_dri.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) !=
         nullptr;
}();

}  // namespace
// If the attributes or the image can't be had, the size stays 0 x 0 and the pixel buffer empty.
Screenshot::Screenshot(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return;
  width_ = static_cast<unsigned>(attributes.width);
  height_ = static_cast<unsigned>(attributes.height);
  rgb_.resize(std::size_t{width_} * height_ * 3);
  for (unsigned y = 0; y < height_; ++y) {
    for (unsigned x = 0; x < width_; ++x) {
      const unsigned long pixel = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      // Rows are packed without padding, three bytes a pixel: in a window 100 wide, pixel (5, 2)
      // starts at (2 * 100 + 5) * 3 = 615.
      std::uint8_t* out = &rgb_[(std::size_t{y} * width_ + x) * 3];
      // The shifts fit a visual with 8 bits a channel and red on top: 0x406080 becomes 0x40, 0x60,
      // 0x80.
      out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> 16);
      out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> 8);
      out[2] = static_cast<std::uint8_t>(pixel & image->blue_mask);
    }
  }
  XDestroyImage(image);
}

Rgb Screenshot::at(unsigned x, unsigned y) const {
  // Outside the image the answer is black, so a failed capture reads as black everywhere.
  if (x >= width_ || y >= height_) return {0, 0, 0};
  const std::uint8_t* p = &rgb_[(std::size_t{y} * width_ + x) * 3];
  return {p[0], p[1], p[2]};
}

bool Screenshot::save_png(const std::filesystem::path& file) const {
  return stbi_write_png(file.c_str(), static_cast<int>(width_), static_cast<int>(height_), 3,
                        rgb_.data(), static_cast<int>(width_ * 3)) != 0;
}

XHost::XHost() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X display (DISPLAY unset?)");
}

XHost::~XHost() { XCloseDisplay(display_); }

Window XHost::make_parent(int x, int y, unsigned width, unsigned height) {
  const int screen = DefaultScreen(display_);
  const Window parent =
      XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, width, height, 0,
                          BlackPixel(display_, screen), BlackPixel(display_, screen));
  XMapWindow(display_, parent);
  // Waits until the server has handled the requests, so that another connection can use the
  // window's id at once.
  XSync(display_, False);
  return parent;
}

void XHost::destroy(Window window) {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

std::vector<Window> XHost::children(Window parent) const {
  Window root = None;
  Window up = None;
  Window* list = nullptr;
  unsigned count = 0;
  std::vector<Window> found;
  // A window without children gives a null list, and so an empty result.
  if (XQueryTree(display_, parent, &root, &up, &list, &count) != 0 && list != nullptr) {
    found.assign(list, list + count);
  }
  if (list != nullptr) XFree(list);
  return found;
}

params::EditorSize::Size XHost::size_of(Window window) const {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return {0, 0};
  return {static_cast<std::uint32_t>(attributes.width),
          static_cast<std::uint32_t>(attributes.height)};
}

OwnXServer::OwnXServer(const std::vector<std::string>& options) {
  const char* before = std::getenv("DISPLAY");
  saved_display_ = before != nullptr ? before : "";
  // A server that another one (not picking its number the same way) pushes off
  // its display number right after it started is started again.
  for (int attempt = 0; attempt < 5 && !running_; ++attempt) running_ = start(options);
}

OwnXServer::~OwnXServer() {
  stop();
  setenv("DISPLAY", saved_display_.c_str(), 1);
}

void OwnXServer::stop() {
  // Makes a second call harmless, and keeps -1 away from kill(), where it would mean every process
  // we may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Leaves pid_ set and DISPLAY changed only on success.
bool OwnXServer::start(const std::vector<std::string>& options) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  // The server picks a free display number itself and writes it to the pipe.
  std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(fds[1]),
                                   "-nolisten", "tcp",        "-noreset"};
  argv.insert(argv.end(), options.begin(), options.end());
  std::vector<char*> args;
  // These pointers reach into argv's strings, so argv must not change from here until the spawn.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // With pid -1 the read loop below is skipped and stop() has nothing to do.
  if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Our copy of the write end must go, or read() would never see the end of the pipe if the server
  // exits without writing a number.
  close(fds[1]);
  pid_ = pid;
  // The number may come in pieces; it ends with a newline.
  std::string number;
  char piece[16];
  ssize_t got = 0;
  while (pid_ > 0 && number.find('\n') == std::string::npos &&
         (got = read(fds[0], piece, sizeof piece)) > 0) {
    number.append(piece, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    stop();
    return false;
  }
  // Pieces "9" and "9\n" make ":99".
  const std::string display = ":" + number.substr(0, number.find('\n'));
  // Up to 40 tries, 25 ms apart: about a second for the server to accept connections.
  for (int wait = 0; wait < 40; ++wait) {
    if (Display* probe = XOpenDisplay(display.c_str())) {
      XCloseDisplay(probe);
      // Still ours: a server that lost the number would have ended by now.
      if (waitpid(pid_, nullptr, WNOHANG) != 0) break;
      setenv("DISPLAY", display.c_str(), 1);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  stop();
  return false;
}

bool pump_until(editor_host::EditorHost& host, const std::function<bool()>& done,
                std::chrono::milliseconds timeout, const std::function<void()>& serve) {
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  while (true) {
    host.tick();
    if (serve) serve();
    // Checked before the clock, so `done` is asked at least once, even with a timeout of zero.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
}

void pump_for(editor_host::EditorHost& host, std::chrono::milliseconds time,
              const std::function<void()>& serve) {
  // The condition never holds, so the loop runs its full time.
  pump_until(
      host, [] { return false; }, time, serve);
}

bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const platform::ProgramRun run = platform::run_program(argv);
  return run.started && run.exit_status == 0;
}

Window editor_window(const XHost& host, Window parent) {
  const std::vector<Window> found = host.children(parent);
  // None for no child and for several alike, so a caller can poll this until the editor's window
  // appears.
  return found.size() == 1 ? found.front() : None;
}

}  // namespace zelvo::test
