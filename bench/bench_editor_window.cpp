// The editor window's whole frame (events, toolkit frame, GL draw with Mesa's
// llvmpipe, swap), a tick that finds nothing new to present, and its open and
// close. Needs an X server:
//   tests/window/run_in_xvfb.sh build/bench/bench_editor_window

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editor_host/editor_host.h"
#include "params/param_gestures.h"
#include "window/test_editor.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

// The host's side: a parent window on a connection of its own.
class Parent {
 public:
  Parent() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1900, 1060, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~Parent() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Parent(const Parent&) = delete;
  Parent& operator=(const Parent&) = delete;
  bool ok() const { return display_ != nullptr; }
  std::uintptr_t id() const { return window_; }

 private:
  Display* display_;
  Window window_ = 0;
};

void BM_EditorFrame(benchmark::State& state) {
  Parent parent;
  if (!parent.ok()) {
    state.SkipWithError("no X display");
    return;
  }
  zelvo::test::TestEditor editor(state.range(1) != 0);
  zelvo::params::DirectGestures gestures;
  zelvo::editor_host::EditorHost window(editor, gestures, nullptr);
  const float scale = static_cast<float>(state.range(0)) / 100.0f;
  if (!window.open(parent.id(), scale)) {
    state.SkipWithError("no window (no 3.3 core context?)");
    return;
  }
  for (int i = 0; i < 5; ++i) window.tick();
  // A value that changes on every frame, as a meter's does: each one is presented.
  const bool changing = state.range(2) != 0;
  for (auto _ : state) {
    if (changing) editor.level = editor.level >= 400.0f ? 1.0f : editor.level + 1.0f;
    window.tick();
  }
  state.counters["frames"] = static_cast<double>(editor.frames.size());
}
// Scale in percent, whether the editor draws as much as the instrument's does, and
// whether every frame draws something new (else none is presented).
BENCHMARK(BM_EditorFrame)
    ->ArgsProduct({{100, 200}, {0, 1}, {1, 0}})
    ->ArgNames({"scale%", "busy", "changing"})
    ->Unit(benchmark::kMillisecond);

void BM_EditorOpenAndClose(benchmark::State& state) {
  Parent parent;
  if (!parent.ok()) {
    state.SkipWithError("no X display");
    return;
  }
  zelvo::test::TestEditor editor;
  zelvo::params::DirectGestures gestures;
  zelvo::editor_host::EditorHost window(editor, gestures, nullptr);
  for (auto _ : state) {
    if (!window.open(parent.id(), 1.0f)) {
      state.SkipWithError("no window");
      return;
    }
    window.tick();
    window.close();
  }
}
BENCHMARK(BM_EditorOpenAndClose)->Unit(benchmark::kMillisecond);

// The process's resident memory in KiB.
double resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6));
  }
  return 0.0;
}

// What the heap has handed out (small blocks and mapped ones) in KiB.
double heap_kib() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / 1024.0;
}

int thread_count() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(tasks);
  }
  return count;
}

// Memory kept per open and close: what grows between cycle 100 and cycle 1500
// (the first cycles fill caches that stay). Target: under 1 MiB. With another
// editor open all the while the display connection and its GL set-up stay; without,
// they are made again for every open (the GL driver keeps a little of each).
constexpr int kSettledCycle = 100;
constexpr int kMemoryCycles = 1500;

void BM_EditorMemoryOverCycles(benchmark::State& state) {
  Parent parent;
  if (!parent.ok()) {
    state.SkipWithError("no X display");
    return;
  }
  zelvo::params::DirectGestures gestures;
  zelvo::test::TestEditor other_editor;
  zelvo::editor_host::EditorHost other(other_editor, gestures, nullptr);
  if (state.range(0) != 0 && !other.open(parent.id(), 1.0f)) {
    state.SkipWithError("no window");
    return;
  }
  zelvo::test::TestEditor editor;
  zelvo::editor_host::EditorHost window(editor, gestures, nullptr);
  double resident_settled = 0.0;
  double heap_settled = 0.0;
  for (auto _ : state) {
    for (int cycle = 0; cycle < kMemoryCycles; ++cycle) {
      if (cycle == kSettledCycle) {
        resident_settled = resident_kib();
        heap_settled = heap_kib();
      }
      if (!window.open(parent.id(), 1.0f)) {
        state.SkipWithError("no window");
        return;
      }
      window.tick();
      window.close();
      // What the test editor records of its frames is its own, not the window's.
      editor.frames.clear();
    }
  }
  state.counters["rss_growth_kib"] = resident_kib() - resident_settled;
  state.counters["heap_growth_kib"] = heap_kib() - heap_settled;
}
BENCHMARK(BM_EditorMemoryOverCycles)
    ->ArgName("another_open")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Threads that open editors add (llvmpipe's rasterizer threads among them).
void BM_ThreadsPerOpenEditor(benchmark::State& state) {
  Parent parent;
  if (!parent.ok()) {
    state.SkipWithError("no X display");
    return;
  }
  const int before = thread_count();
  std::vector<std::unique_ptr<zelvo::test::TestEditor>> editors;
  std::vector<std::unique_ptr<zelvo::editor_host::EditorHost>> windows;
  zelvo::params::DirectGestures gestures;
  for (auto _ : state) {
    for (const int wanted : {1, 2, 4}) {
      while (static_cast<int>(windows.size()) < wanted) {
        editors.push_back(std::make_unique<zelvo::test::TestEditor>());
        windows.push_back(
            std::make_unique<zelvo::editor_host::EditorHost>(*editors.back(), gestures, nullptr));
        if (!windows.back()->open(parent.id(), 1.0f)) {
          state.SkipWithError("no window");
          return;
        }
        windows.back()->tick();
      }
      state.counters["threads_with_" + std::to_string(wanted)] = thread_count() - before;
    }
  }
  windows.clear();
  state.counters["threads_after_closing"] = thread_count() - before;
}
BENCHMARK(BM_ThreadsPerOpenEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
