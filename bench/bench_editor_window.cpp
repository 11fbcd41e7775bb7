// The editor window's whole frame (events, toolkit frame, GL draw with Mesa's
// llvmpipe, swap), a tick that finds nothing new to present, and its open and
// close. Needs an X server:
//   tests/window/run_in_xvfb.sh build/bench/bench_editor_window

#include <benchmark/benchmark.h>

#include <memory>

#include "framework/editor_host.h"
#include "framework/param_gestures.h"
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
  fw::DirectGestures gestures;
  fw::EditorHost window(editor, gestures, nullptr);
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
  fw::DirectGestures gestures;
  fw::EditorHost window(editor, gestures, nullptr);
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

}  // namespace

BENCHMARK_MAIN();
