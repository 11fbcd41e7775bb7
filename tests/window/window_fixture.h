#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editor_host/editor_host.h"
#include "params/param_gestures.h"
#include "window/size_checks.h"
#include "window/test_editor.h"
#include "window/x_host.h"

namespace zelvo::test {

// An editor window in a host-made parent at the screen's top-left corner, with a
// host that grants every resize the grip asks for (unless told otherwise).
class WindowTest : public ::testing::Test {
 protected:
  WindowTest()
      : parent(host.make_parent(0, 0, 1900, 1060)),
        window(editor, gestures, [this](params::EditorSize::Size size) {
          requests.push_back(size);
          return grant;
        }) {}

  bool open(float scale = 1.0f) { return window.open(static_cast<std::uintptr_t>(parent), scale); }
  // Until the editor has drawn `count` more frames.
  bool draw_frames(std::size_t count = 3) {
    const std::size_t target = editor.frames.size() + count;
    return pump_until(window, [&] { return editor.frames.size() >= target; });
  }
  Window child() const { return editor_window(host, parent); }

  XHost host;
  Window parent;
  TestEditor editor;
  params::DirectGestures gestures;
  std::vector<params::EditorSize::Size> requests;
  bool grant = true;
  editor_host::EditorHost window;
};

inline bool near(const Rgb& seen, const unsigned (&expected)[3], unsigned tolerance = 3) {
  const auto close = [&](unsigned a, unsigned b) { return (a > b ? a - b : b - a) <= tolerance; };
  return close(seen.r, expected[0]) && close(seen.g, expected[1]) && close(seen.b, expected[2]);
}

}  // namespace zelvo::test
