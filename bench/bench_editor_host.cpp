// The instrument's editor as a DAW hosts it: the built CLAP plug-in in a host-made
// X11 window, its frames driven by the host's 16 ms timer, in the states a user
// leaves it in. Each run measures for a few seconds how many frames go on the
// screen (counted by their swaps) and how much of a core the whole process takes
// (every thread: the host's loop, the editor, the audio thread, Mesa's llvmpipe),
// and the X server's share where it can be read. Needs an X server:
//   tests/window/run_in_xvfb.sh build/bench/bench_editor_host
// Targets at 840 x 518: idle at most 1 frame a second and 2 % of a core, a held
// note at least 25 frames a second, a host's change on the screen at the next tick.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "hosts/expected_params.h"
#include "hosts/hosted_editor.h"
#include "window/swap_counter.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using zelvo::test::HostedEditor;
using Clock = std::chrono::steady_clock;

constexpr auto kTick = 16ms;
constexpr auto kSettle = 1500ms;
constexpr auto kMeasure = 5s;

double cpu_seconds_of_this_process() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The X server's CPU time so far, from its process (found as the peer of a local
// connection); none where it cannot be read.
std::optional<double> cpu_seconds_of_the_server() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool found =
      getsockopt(ConnectionNumber(display), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  XCloseDisplay(display);
  if (!found || peer.pid <= 0) return std::nullopt;
  std::ifstream stat("/proc/" + std::to_string(peer.pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos) return std::nullopt;
  // From the state (field 3) on: utime and stime are fields 14 and 15.
  std::istringstream fields(text.substr(after_name + 2));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  double user = 0.0, system = 0.0;
  if (!(fields >> user >> system)) return std::nullopt;
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::uintptr_t editor_window_of(const HostedEditor& editor) {
  const std::vector<std::uintptr_t> children = editor.parent()->children();
  return children.size() == 1 ? children.front() : 0;
}

// The host's loop: a timer every 16 ms (not 16 ms after the last turn's work).
void run_ticks(HostedEditor& editor, std::chrono::milliseconds time,
               const std::function<void(int)>& each_tick = {}) {
  const auto start = Clock::now();
  for (int tick = 0; Clock::now() - start < time; ++tick) {
    editor.frame();
    if (each_tick) each_tick(tick);
    std::this_thread::sleep_until(start + (tick + 1) * kTick);
  }
}

// Frames a second and CPU while the loop turns, reported as counters.
void measure(benchmark::State& state, HostedEditor& editor,
             const std::function<void(int)>& each_tick = {}) {
  const std::uintptr_t window = editor_window_of(editor);
  const int swaps = zelvo::test::swaps_of(window);
  const double cpu = cpu_seconds_of_this_process();
  const std::optional<double> server = cpu_seconds_of_the_server();
  const auto start = Clock::now();
  run_ticks(editor, std::chrono::duration_cast<std::chrono::milliseconds>(kMeasure), each_tick);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["frames/s"] = (zelvo::test::swaps_of(window) - swaps) / seconds;
  state.counters["cpu%"] = 100.0 * (cpu_seconds_of_this_process() - cpu) / seconds;
  if (const std::optional<double> now = cpu_seconds_of_the_server(); now && server) {
    state.counters["server cpu%"] = 100.0 * (*now - *server) / seconds;
  }
}

// An editor open at (width, height) with the built-in sample, settled.
std::unique_ptr<HostedEditor> open_editor(benchmark::State& state) {
  auto editor = HostedEditor::make(zelvo::test::Format::Clap);
  if (!editor->created() || !editor->activate() || !editor->open()) {
    state.SkipWithError("the editor did not open (no X display?)");
    return nullptr;
  }
  editor->host_resize(static_cast<std::uint32_t>(state.range(0)),
                      static_cast<std::uint32_t>(state.range(1)));
  run_ticks(*editor, std::chrono::duration_cast<std::chrono::milliseconds>(kSettle));
  return editor;
}

void BM_Idle(benchmark::State& state) {
  for (auto _ : state) {
    auto editor = open_editor(state);
    if (!editor) return;
    measure(state, *editor);
  }
}

// A note held on the looped sample, from an audio thread at real-time pace: the
// playhead and the meters move all along.
void BM_NoteHeld(benchmark::State& state) {
  for (auto _ : state) {
    auto editor = open_editor(state);
    if (!editor) return;
    editor->set_from_host(zelvo::test::expected_numeric_id("loop"), 1.0);
    std::atomic<bool> playing{true};
    std::jthread audio([&] {
      const auto start = Clock::now();
      editor->play(60);
      // 512 frames at 48 kHz.
      for (int block = 1; playing.load(); ++block) {
        editor->play();
        std::this_thread::sleep_until(start + block * std::chrono::microseconds(10667));
      }
    });
    run_ticks(*editor, 500ms);
    measure(state, *editor);
    playing = false;
  }
}

// The host hides the editor (CLAP hide) and keeps it.
void BM_Hidden(benchmark::State& state) {
  for (auto _ : state) {
    auto editor = open_editor(state);
    if (!editor) return;
    editor->show(false);
    measure(state, *editor);
  }
}

// The host hides its window by unmapping it and keeps the editor, as Ardour does.
void BM_HostWindowUnmapped(benchmark::State& state) {
  for (auto _ : state) {
    auto editor = open_editor(state);
    if (!editor) return;
    editor->parent()->set_mapped(false);
    measure(state, *editor);
  }
}

// The pointer moves over the editor all along, one motion a tick, in circles over
// the upper panels, the waveform and the buttons.
void BM_PointerMoving(benchmark::State& state) {
  for (auto _ : state) {
    auto editor = open_editor(state);
    if (!editor) return;
    Display* display = XOpenDisplay(nullptr);
    const auto width = static_cast<double>(state.range(0));
    const auto height = static_cast<double>(state.range(1));
    measure(state, *editor, [&](int tick) {
      const double angle = 0.05 * tick;
      const int x = static_cast<int>(width * (0.5 + 0.4 * std::cos(angle)));
      const int y = static_cast<int>(height * (0.5 + 0.4 * std::sin(angle)));
      XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, editor->parent()->x() + x,
                   editor->parent()->y() + y);
      XFlush(display);
    });
    XCloseDisplay(display);
  }
}

// The host moves a parameter between ticks, twice a second: how many of these
// changes were on the screen at the very next tick.
void BM_HostChange(benchmark::State& state) {
  for (auto _ : state) {
    auto editor = open_editor(state);
    if (!editor) return;
    const std::uintptr_t window = editor_window_of(*editor);
    const std::uint32_t tune = zelvo::test::expected_numeric_id("tune");
    int changes = 0, shown_at_once = 0;
    measure(state, *editor, [&](int tick) {
      if (tick % 30 != 0) return;
      const int before = zelvo::test::swaps_of(window);
      editor->set_from_host(tune, 0.25 + 0.5 * (changes % 2));
      editor->frame();
      ++changes;
      if (zelvo::test::swaps_of(window) > before) ++shown_at_once;
    });
    state.counters["shown at the next tick"] =
        changes > 0 ? static_cast<double>(shown_at_once) / changes : 0.0;
  }
}

void sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({840, 518})->Args({1400, 858})->ArgNames({"w", "h"});
  benchmark->Iterations(1)->Unit(benchmark::kSecond);
}
BENCHMARK(BM_Idle)->Apply(sizes);
BENCHMARK(BM_NoteHeld)->Apply(sizes);
BENCHMARK(BM_Hidden)->Apply(sizes);
BENCHMARK(BM_HostWindowUnmapped)->Apply(sizes);
BENCHMARK(BM_PointerMoving)->Apply(sizes);
BENCHMARK(BM_HostChange)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
