// The USER control and its popup, driven as a person would: clicks, typing, Enter
// and Esc, with the presets in a folder of the test's own.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/user_presets_popup.h"
#include "editor_fixture.h"
#include "instrument/preset_file.h"
#include "instrument/user_presets.h"
#include "sample/decode.h"

namespace zelvo::test {

using namespace zelvo::editor;
using namespace zelvo::instrument;
using platform::Key;
using Mode = PresetPopupState::Mode;

namespace {

// Drives the popup against a real folder. Saving, listing and loading happen on the flow's own
// thread and reach the popup in a later frame, so a step that touches files is followed by
// settle() before its result is checked.
class EditorUserPresets : public EditorTest {
 protected:
  PresetPopupState& popup() { return editor.user_presets().popup; }
  // Lets the presets' thread finish and the frames take its reports.
  void settle() {
    // The wait comes before the frames: a frame run earlier could find no report to take yet.
    editor.user_presets().flow.wait_until_idle();
    frame();
    frame();
  }
  // Row positions depend on how many presets are listed, up to kPopupRowsShown. The layout is
  // worked out anew for each click, because one kept from before a save or delete could point at
  // the wrong place.
  PresetPopupLayout popup_layout() {
    return preset_popup_layout(layout.lower.user_presets,
                               std::min(popup().listing.presets.size(), kPopupRowsShown));
  }
  void open_popup() {
    click(layout.lower.user_presets);
    settle();
  }
  // Ctrl+A and typing: the field's text replaced, as a person replaces it.
  void retype(const std::string& text) {
    ui->set_ctrl(true);
    ui->tap(Key::A, body());
    // Ctrl is released before typing, so the letters arrive as text and not as shortcuts.
    ui->set_ctrl(false);
    ui->type(text);
    frame();
  }
  // SAVE AS..., the name typed over what the field offers, Enter.
  void save_as(const std::string& name) {
    click(popup_layout().save.name);
    // A failed ASSERT leaves only this helper, not the calling test, which would carry on with its
    // next line.
    ASSERT_EQ(popup().mode, Mode::SaveAs);
    retype(name);
    ui->tap(Key::Enter, body());
    settle();
  }
  // Reads the folder itself and not the popup's listing, so it shows what is really on disk.
  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    for (const UserPreset& preset : list_user_presets(preset_folder).presets) {
      names.push_back(preset.name);
    }
    return names;
  }
  std::optional<PresetMemory::Shown> shown() {
    // Compares with the parameters as they are at the call, so its changed flag needs no frame to
    // be up to date.
    return editor.user_presets().memory->shown(*params);
  }
  // A preset file written as another instance would: these values, this sample.
  void write_preset(const std::string& name, float tune, const std::string& sample_path = {}) {
    // A separate set of parameters, so writing the file leaves those of the editor under test
    // alone.
    SamplerParams values;
    values.tune.set_plain(tune);
    values.sample_path->set(sample_path);
    const auto saved = save_user_preset(
        preset_folder, name, preset_file_text(values, {name, "2024-05-01T12:00:00Z"}), false);
    ASSERT_TRUE(std::holds_alternative<UserPreset>(saved));
  }
};

TEST_F(EditorUserPresets, SaveAsWritesTheTypedNameAndTheRowShowsIt) {
  params->tune.set_plain(5.0f);
  open_popup();
  save_as("Bass/Lead");
  EXPECT_EQ(popup().mode, Mode::Browse);
  // The slash survives in the preset's name while the file is called Bass_Lead. The listed name
  // therefore comes from inside the file and not from its file name.
  EXPECT_EQ(listed(), std::vector<std::string>{"Bass/Lead"});
  EXPECT_TRUE(std::filesystem::exists(preset_folder / "Bass_Lead.zelvopreset"));
  ASSERT_EQ(popup().listing.presets.size(), 1u) << "the popup lists it at once";

  // The row names the preset saved, and marks it once a parameter moves.
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->name, "Bass/Lead");
  EXPECT_FALSE(shown()->changed);
  // No frame runs between this change and the check: shown() finds the difference by itself.
  params->tune.set_plain(4.0f);
  EXPECT_TRUE(shown()->changed);
}

TEST_F(EditorUserPresets, ATakenNameAsksToReplaceAndEscKeepsTheFile) {
  params->tune.set_plain(1.0f);
  open_popup();
  save_as("Pad");
  const auto file = preset_folder / "Pad.zelvopreset";
  // The full text of the first save, against which the later checks tell whether the file was
  // written again.
  const std::string first = std::get<std::string>(read_user_preset(file));

  params->tune.set_plain(2.0f);
  save_as("Pad");
  ASSERT_EQ(popup().mode, Mode::ConfirmReplace);
  ui->tap(Key::Escape, body());
  EXPECT_EQ(popup().mode, Mode::SaveAs) << "Esc goes back to the name";
  // Asking alone must not touch the file; it is written only after REPLACE.
  EXPECT_EQ(std::get<std::string>(read_user_preset(file)), first);

  frame();
  // Enter without retyping: the field still holds Pad after Esc, so the same question comes up
  // again.
  ui->tap(Key::Enter, body());
  settle();
  ASSERT_EQ(popup().mode, Mode::ConfirmReplace);
  click(popup_layout().save.first);  // REPLACE
  settle();
  EXPECT_EQ(popup().mode, Mode::Browse);
  EXPECT_EQ(listed(), std::vector<std::string>{"Pad"});
  EXPECT_NE(std::get<std::string>(read_user_preset(file)), first);
  // The second save carried tune 2, and the number is stored under its type, f32, without a
  // decimal point.
  EXPECT_NE(std::get<std::string>(read_user_preset(file)).find("\"tune\":{\"f32\":2}"),
            std::string::npos);
}

TEST_F(EditorUserPresets, ALoadSetsEveryParameterAsAGestureAndLoadsItsSample) {
  const std::string sample = (preset_home / "kick.wav").string();
  write_preset("Kick", 7.0f, sample);
  open_popup();
  // Cleared after the popup is open, so the record holds only the calls made by the load.
  gestures.clear();
  click(popup_layout().rows[0].name);
  settle();
  ASSERT_EQ(gestures.calls.size(), 3 * params->all().size());
  // Each parameter takes three entries in the order of params->all(), whether or not its value
  // changes. The parameter at index 2, for instance, owns entries 6, 7 and 8.
  for (std::size_t i = 0; i < params->all().size(); ++i) {
    const std::string& id = params->all()[i]->id();
    EXPECT_EQ(gestures.calls[3 * i], "begin " + id);
    EXPECT_EQ(gestures.calls[3 * i + 1], "set " + id);
    EXPECT_EQ(gestures.calls[3 * i + 2], "end " + id);
  }
  EXPECT_EQ(params->tune.value(), 7.0f);
  // With AnyPopupId ImGui ignores the empty name and reports whether any popup is open at this
  // level.
  EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) << "a load closes the popup";
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->name, "Kick");

  // The sample is decoded by the load queue, apart from the presets' thread, so settle() does not
  // cover it.
  loads.wait_until_idle();
  EXPECT_EQ(slot->display()->path(), sample);
  EXPECT_EQ(params->sample_path->get(), sample);

  // Loaded again with its sample shown: the values, but no new load.
  const std::string status = editor.loading().status()->text();
  open_popup();
  click(popup_layout().rows[0].name);
  settle();
  EXPECT_EQ(editor.loading().status()->text(), status);
}

TEST_F(EditorUserPresets, APresetWhoseSampleIsGoneLoadsItsValuesAndShowsTheLoadsError) {
  // The error has to come from really trying to open a file that does not exist.
  loads.set_decoder({});  // the real decoder
  const std::string gone = (preset_home / "gone.wav").string();
  write_preset("Gone", -3.0f, gone);
  open_popup();
  click(popup_layout().rows[0].name);
  settle();
  loads.wait_until_idle();
  frame();
  EXPECT_EQ(params->tune.value(), -3.0f);
  // Decoding the same path directly gives the expected message, so the test does not depend on the
  // system's wording.
  const auto decoded = sample::decode_sample_file(gone);
  ASSERT_TRUE(std::holds_alternative<sample::DecodeError>(decoded));
  EXPECT_EQ(editor.loading().status()->text(),
            "ERROR: " + std::get<sample::DecodeError>(decoded).message);
  EXPECT_NE(params->sample_path->get(), gone) << "no sample, so the path stays what it was";
}

TEST_F(EditorUserPresets, RenameAndDeleteAskFirst) {
  write_preset("Alpha", 1.0f);
  write_preset("Beta", 2.0f);
  // Makes Alpha the preset shown in the row, so that there is a name for the rename to carry
  // along.
  editor.user_presets().memory->remember_user("Alpha", *params);  // as if loaded
  open_popup();

  // RENAME: the field holds the name; Backspace and typing change it; Enter renames.
  click(popup_layout().rows[0].first);
  ASSERT_EQ(popup().mode, Mode::Rename);
  EXPECT_STREQ(popup().name.data(), "Alpha");
  frame();
  // One Backspace for each of the five letters of Alpha.
  for (int i = 0; i < 5; ++i) ui->tap(Key::Backspace, body());
  ui->type("Zeta");
  frame();
  ui->tap(Key::Enter, body());
  settle();
  EXPECT_EQ(listed(), (std::vector<std::string>{"Beta", "Zeta"}));
  EXPECT_FALSE(std::filesystem::exists(preset_folder / "Alpha.zelvopreset"));
  EXPECT_EQ(shown()->name, "Zeta") << "the row follows the rename";

  // A rename onto a taken name changes nothing.
  click(popup_layout().rows[0].first);
  // The list is sorted by name, so after the rename the first row is Beta, and this tries to give
  // it the name of the second.
  retype("Zeta");
  ui->tap(Key::Enter, body());
  settle();
  EXPECT_TRUE(popup().message_is_error);
  EXPECT_NE(popup().message.find("exists already"), std::string::npos) << popup().message;
  EXPECT_EQ(listed(), (std::vector<std::string>{"Beta", "Zeta"}));
  // The refused rename leaves the field open. Esc closes it, so that the row's buttons are back
  // for the next click.
  ui->tap(Key::Escape, body());

  // DELETE asks; CANCEL keeps it, DELETE again deletes.
  click(popup_layout().rows[0].second);
  // While a row asks, its buttons change meaning: the first becomes DELETE and the second, which
  // was DELETE, becomes CANCEL. A second click on the same spot therefore cancels.
  ASSERT_EQ(popup().mode, Mode::ConfirmDelete);
  click(popup_layout().rows[0].second);  // CANCEL
  EXPECT_EQ(listed(), (std::vector<std::string>{"Beta", "Zeta"}));
  click(popup_layout().rows[0].second);
  click(popup_layout().rows[0].first);  // DELETE
  settle();
  EXPECT_EQ(listed(), std::vector<std::string>{"Zeta"});
  EXPECT_EQ(popup().listing.presets.size(), 1u);
}

TEST_F(EditorUserPresets, FilesThatAreNoPresetsShowALineAndTheRestStillList) {
  write_preset("Good", 1.0f);
  std::filesystem::create_directories(preset_folder);
  std::ofstream(preset_folder / "noise.zelvopreset") << "not json";
  // A hundred open brackets reach the nesting limit, which is reported differently from text that
  // is no JSON object.
  std::ofstream(preset_folder / "deep.zelvopreset") << std::string(100, '[');
  std::ofstream(preset_folder / "readme.txt") << "not a preset file at all";
  open_popup();
  ASSERT_EQ(popup().listing.presets.size(), 1u);
  EXPECT_EQ(popup().listing.presets[0].name, "Good");
  const auto& problems = popup().listing.problems;
  // Two and not three: readme.txt lacks the preset extension and is passed over without a line.
  ASSERT_EQ(problems.size(), 2u);
  // Joined into one text, so the checks do not depend on the order of the two lines.
  const std::string both = problems[0] + "\n" + problems[1];
  EXPECT_NE(both.find("deep.zelvopreset: not a preset (nested too deeply)"), std::string::npos);
  EXPECT_NE(both.find("noise.zelvopreset: not a preset (not a JSON object)"), std::string::npos);
}

TEST_F(EditorUserPresets, APasteGoesIntoTheNameFieldCutToSixtyFourCharacters) {
  open_popup();
  click(popup_layout().save.name);
  ASSERT_EQ(popup().mode, Mode::SaveAs);
  frame();
  input.pasted_texts = {std::string(10000, 'x') + "\nsecond line"};
  frame();
  frame();
  // Both the surplus characters and the second line are gone; the field holds exactly the
  // permitted number.
  EXPECT_EQ(std::string(popup().name.data()), std::string(kMaxPresetNameCharacters, 'x'));
  EXPECT_NE(popup().message.find("at most 64 characters"), std::string::npos);
  // Gives a load wrongly started by the paste time to finish and show itself in the slot.
  loads.wait_until_idle();
  EXPECT_EQ(slot->display()->name(), "sine.wav") << "the paste loaded nothing";
}

// Builds the editor by hand, passing std::nullopt where a preset folder would go, and uses the
// flow directly without drawing a frame.
TEST(EditorUserPresetsWithoutFolder, SavingSaysThereIsNoFolder) {
  auto params = std::make_shared<SamplerParams>();
  auto slot = std::make_shared<sample::SampleSlot>(sine_sample());
  SampleLoadQueue loads(slot, params->sample_path);
  SamplerEditor editor(params, slot, std::make_shared<FeedbackCells>(), loads,
                       std::make_shared<CountingDialog>(), nullptr, std::nullopt);
  UserPresetFlow& flow = editor.user_presets().flow;
  flow.save("Name", "{}", false);
  flow.wait_until_idle();
  const auto reports = flow.take_reports();
  ASSERT_EQ(reports.size(), 1u);
  // A report's saved part is optional and is filled when the report answers a save. Inside it is
  // either the preset or the failure, which the next step tells apart.
  ASSERT_TRUE(reports[0].saved);
  const auto* failure = std::get_if<PresetFailure>(&*reports[0].saved);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->message.find("no folder for presets"), std::string::npos);
}

}  // namespace
}  // namespace zelvo::test
