// The user's presets in the editor of the built plug-ins in Xvfb, as a person uses
// them: the USER control's popup, SAVE AS... with a name typed through xdotool and
// Enter, and a click that loads the preset again, in this instance and in another;
// RENAME by typing, DELETE and its question.

#include <filesystem>
#include <string>

#include "editor/main_layout.h"
#include "editor/user_presets_popup.h"
#include "hosts/editor_gui_fixture.h"
#include "instrument/preset_file.h"
#include "instrument/user_presets.h"
#include "support/user_data_home.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using editor::Rect;

class EditorGuiPresets : public EditorGui {
 protected:
  std::filesystem::path preset_file(const std::string& stem) const {
    return data_home_.presets() / (stem + ".zelvopreset");
  }
  static Rect user_control() {
    const auto monospace = [](std::string_view text, float size) {
      return 0.6f * size * static_cast<float>(text.size());
    };
    return editor::compute_main_layout(kDefaultWidth, kDefaultHeight, monospace).lower.user_presets;
  }
  static editor::PresetPopupLayout popup(std::size_t presets) {
    return editor::preset_popup_layout(user_control(), presets);
  }
  static void click_at(HostedEditor& editor, const Rect& rect) {
    click(editor, static_cast<int>(rect.centre_x()), static_cast<int>(rect.centre_y()));
  }
  void keep_screenshot(HostedEditor& editor, const std::string& name) {
    const auto shot = editor.parent()->screenshot();
    ASSERT_TRUE(shot);
    const std::filesystem::path png =
        std::filesystem::path(::testing::TempDir()) /
        ("presets_" + name + "_" + (GetParam() == Format::Clap ? "clap" : "vst3") + ".png");
    shot->save_png(png);
    std::printf("screenshot: %s\n", png.c_str());
  }

  UserDataHome data_home_;  // made before the fixture's instance, which reads it
};

TEST_P(EditorGuiPresets, SavedByTypingAndLoadedByAClickHereAndInAnotherInstance) {
  const std::uint32_t tune = id_of("tune");
  editor_->set_from_host(tune, 0.75);
  open_and_settle(*editor_);

  // USER, SAVE AS..., the name typed, Enter: the file is there.
  click_at(*editor_, user_control());
  editor_->pump(100ms);
  click_at(*editor_, popup(0).save.name);
  editor_->pump(100ms);
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Night Bass"}));
  editor_->pump(100ms);
  keep_screenshot(*editor_, "typing");
  ASSERT_TRUE(xdotool({"key", "Return"}));
  EXPECT_TRUE(
      editor_->pump_until([&] { return std::filesystem::exists(preset_file("Night Bass")); }));
  editor_->pump(200ms);
  keep_screenshot(*editor_, "saved");
  ASSERT_TRUE(xdotool({"key", "Escape"}));  // the popup goes
  editor_->pump(100ms);

  // Another value, then the preset again from the popup's list: the host hears
  // the gestures and the value comes back.
  editor_->set_from_host(tune, 0.25);
  editor_->gestures();
  click_at(*editor_, user_control());
  editor_->pump(200ms);
  keep_screenshot(*editor_, "listed");
  click_at(*editor_, popup(1).rows[0].name);
  EXPECT_TRUE(editor_->pump_until([&] { return editor_->normalized_value(tune) == 0.75; }));
  const std::vector<HostGesture> heard = editor_->gestures();
  EXPECT_NE(std::find(heard.begin(), heard.end(), HostGesture{HostGesture::Kind::Value, tune}),
            heard.end());

  // Another instance lists it too, and loads it.
  std::unique_ptr<HostedEditor> other = HostedEditor::make(GetParam());
  ASSERT_TRUE(other->created());
  open_and_settle(*other, 900, 0);
  click_at(*other, user_control());
  other->pump(200ms);
  click_at(*other, popup(1).rows[0].name);
  EXPECT_TRUE(other->pump_until([&] { return other->normalized_value(tune) == 0.75; }));
  keep_screenshot(*other, "other_instance");
}

TEST_P(EditorGuiPresets, RenamedByTypingAndDeletedOnceAsked) {
  instrument::SamplerParams values;
  const auto saved = instrument::save_user_preset(
      data_home_.presets(), "Night Bass",
      instrument::preset_file_text(values, {"Night Bass", "2024-05-01T12:00:00Z"}), false);
  ASSERT_TRUE(std::holds_alternative<instrument::UserPreset>(saved));
  open_and_settle(*editor_);

  // USER, RENAME, the name typed over the one the field holds, Enter.
  click_at(*editor_, user_control());
  editor_->pump(200ms);
  click_at(*editor_, popup(1).rows[0].first);
  editor_->pump(100ms);
  ASSERT_TRUE(xdotool({"key", "ctrl+a"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Deep Bass"}));
  editor_->pump(100ms);
  keep_screenshot(*editor_, "renaming");
  ASSERT_TRUE(xdotool({"key", "Return"}));
  EXPECT_TRUE(editor_->pump_until([&] {
    return std::filesystem::exists(preset_file("Deep Bass")) &&
           !std::filesystem::exists(preset_file("Night Bass"));
  }));
  editor_->pump(200ms);

  // DELETE asks first; its DELETE deletes.
  click_at(*editor_, popup(1).rows[0].second);
  editor_->pump(100ms);
  keep_screenshot(*editor_, "asking");
  ASSERT_TRUE(std::filesystem::exists(preset_file("Deep Bass")));
  click_at(*editor_, popup(1).rows[0].first);
  EXPECT_TRUE(
      editor_->pump_until([&] { return !std::filesystem::exists(preset_file("Deep Bass")); }));
  editor_->pump(200ms);
  keep_screenshot(*editor_, "deleted");
}

INSTANTIATE_TEST_SUITE_P(BothFormats, EditorGuiPresets,
                         ::testing::Values(Format::Clap, Format::Vst3), [](const auto& format) {
                           return std::string(format.param == Format::Clap ? "Clap" : "Vst3");
                         });

}  // namespace
}  // namespace zelvo::test
