#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/geometry.h"
#include "editor/user_preset_flow.h"
#include "instrument/preset_file.h"
#include "instrument/preset_memory.h"
#include "instrument/sampler_params.h"

namespace zelvo::editor {

struct FrameView;

// What the USER popup is doing, kept from frame to frame.
struct PresetPopupState {
  enum class Mode { Browse, SaveAs, ConfirmReplace, Rename, ConfirmDelete };
  Mode mode = Mode::Browse;
  // The name field's text: 64 characters of up to four bytes.
  std::array<char, 4 * instrument::kMaxPresetNameCharacters + 1> name{};
  bool focus_field = false;                      // the field takes the keys on its next frame
  std::optional<instrument::UserPreset> target;  // being renamed, deleted or replaced
  std::string paste;                             // pasted text for the field, put in at its cursor
  std::string message;
  bool message_is_error = false;
  bool close = false;         // a load has landed: the popup goes
  std::size_t first_row = 0;  // of a list longer than the popup shows
  instrument::PresetListing listing;

  bool typing() const { return mode == Mode::SaveAs || mode == Mode::Rename; }
};

// The user's presets as the editor keeps them for the instance's whole life.
struct UserPresets {
  UserPresets(std::shared_ptr<const instrument::SamplerParams> instance_params,
              std::shared_ptr<instrument::PresetMemory> preset_memory,
              std::optional<std::filesystem::path> folder)
      : params(std::move(instance_params)),
        memory(std::move(preset_memory)),
        flow(std::move(folder)) {}

  std::shared_ptr<const instrument::SamplerParams> params;
  std::shared_ptr<instrument::PresetMemory> memory;  // also the host's loads'
  PresetPopupState popup;
  UserPresetFlow flow;  // last: its thread goes first
};

// Where the popup's parts lie: above the USER control, ending at its right edge.
// Every row has a wide left part (a preset's name, the name field, a question)
// and two buttons; the save row is the same, below the list; then the lines of
// messages.
inline constexpr std::size_t kPopupRowsShown = 8;  // a longer list scrolls
inline constexpr std::size_t kPopupMessageLines = 4;
struct PresetPopupLayout {
  Rect frame;
  Rect title;
  struct Row {
    Rect name, first, second;  // RENAME and DELETE, or a question's two answers
  };
  std::vector<Row> rows;  // as many as are shown
  Row save;               // "SAVE AS..." spans the whole row
  std::array<Rect, kPopupMessageLines> messages;
};
PresetPopupLayout preset_popup_layout(const Rect& control, std::size_t rows_shown);

// The USER control at the end of the preset row: the name of the preset loaded
// last (with "*" once a parameter has changed since), and on a click the popup
// of the user's presets, sorted by name: a click loads one, as gestures, and
// loads the sample it names when another is shown; "SAVE AS..." takes a name
// (Enter saves, Esc cancels, a name taken asks to replace); each has RENAME and
// DELETE (with a confirmation). Also takes the flow's reports, popup or not.
void draw_user_presets(const FrameView& view, const Rect& control);

// A text pasted while the name field is open goes into it, not to the loader.
bool take_paste_for_name_field(UserPresets& presets, const std::string& text);

}  // namespace zelvo::editor
