#pragma once

#include <cstdint>
#include <optional>

#include "params/editor_size.h"
#include "params/param_gestures.h"

namespace zelvo::test {

// The in-process instances of test_plugins get a window host that needs no
// display: it "opens" in any nonzero parent, draws nothing and never calls the
// editor, and reports here what the formats did with it. Tests set it up and read
// it on the main thread.
struct FakeWindows {
  int opens = 0;
  int closes = 0;                                   // of open windows
  int ticks = 0;                                    // of open windows
  std::uintptr_t parent = 0;                        // of the last open
  float scale = 0.0f;                               // at the last open
  bool visible = false;                             // what the last window was last told
  int fd = -1;                                      // the last open window's connection
  int input_fd = -1;                                // written to, it has input waiting
  const params::ParamGestures* gestures = nullptr;  // what the last tick was given

  bool refuse_opens = false;
  // A parent the host has destroyed: a window in it closes itself at its next tick.
  std::uintptr_t destroyed_parent = 0;
  // A drag of the size grip for the next tick: it asks the host for this size
  // (logical) and records it when granted.
  std::optional<params::EditorSize::Size> grip_drag;
  std::optional<bool> grip_granted;  // what the host answered
};

// Made afresh by each test that uses it.
FakeWindows& fake_windows();
void reset_fake_windows();

}  // namespace zelvo::test
