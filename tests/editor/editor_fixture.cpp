/*
 * Sets up an editor for tests, with a generated tone to show, a decoder that opens no file, and a
 * headless window. A test fills `input` and calls frame(), which runs the lambda from body()
 * inside the harness. Tests find controls through `layout`, computed for the same 840 x 518 size.
 */
#include "editor_fixture.h"

#include <cmath>
#include <numbers>

#include "editor/painter.h"

namespace zelvo::test {

using namespace zelvo::editor;
using namespace zelvo::sample;

SharedSample sine_sample(const char* name) {
  std::vector<float> left(44100);
  for (std::size_t i = 0; i < left.size(); ++i) {
    left[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                 static_cast<double>(i) / 44100.0));
  }
  std::vector<float> right = left;
  return std::make_shared<const SampleData>(name, std::nullopt, 44100.0f, std::move(left),
                                            std::move(right));
}

EditorTest::EditorTest() {
  // 441 samples at 44100 Hz last 0.01 s, whatever the file holds.
  loads.set_decoder([](const std::filesystem::path& path, std::stop_token) {
    return std::variant<SampleData, DecodeError>(SampleData(path.filename().string(), path.string(),
                                                            44100.0f, std::vector<float>(441, 0.1f),
                                                            std::vector<float>(441, 0.1f)));
  });
  ui = std::make_unique<ImGuiHarness>(840.0f, 518.0f, 1.0f,
                                      [this](float scale) { editor.setup(scale); });
  // The harness puts back any context that was current before it, and text_width measures with the
  // current one.
  ImGui::SetCurrentContext(ui->context());
  layout = compute_main_layout(840.0f, 518.0f, text_width);
  frame();  // the window exists from the second frame on; only then is anything hovered
}

void EditorTest::frame() { ui->frame(body()); }

std::function<void()> EditorTest::body() {
  return [this] {
    input.zoom = window_zoom;
    editor.frame(input, gestures);
    // Emptied after use, so the idle frames of click() do not repeat a drop or paste.
    input = {};
  };
}

void EditorTest::click(const Rect& rect, int button) {
  ui->click(rect.centre_x(), rect.centre_y(), body(), button);
  // 30 frames of 1/60 s make half a second, past the toolkit's default double-click time of 0.3 s.
  ui->idle(30, body());
}

void EditorTest::publish_slices(SliceMarkers markers) {
  publish(std::make_shared<const SampleData>(slot->display()->with_slices(std::move(markers))));
}

}  // namespace zelvo::test
