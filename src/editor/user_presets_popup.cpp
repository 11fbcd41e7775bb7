#include "editor/user_presets_popup.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/utf.h"
#include "editor/frame_view.h"
#include "editor/painter.h"
#include "editor/palette.h"
#include "editor/toolkit_input.h"
#include "editor/widgets.h"
#include "params/editor.h"
#include "platform/path_text.h"

namespace zelvo::editor {

using instrument::PresetExists;
using instrument::PresetFailure;
using instrument::PresetOutcome;
using instrument::UserPreset;
using instrument::kMaxPresetNameCharacters;
using Mode = PresetPopupState::Mode;

namespace {

constexpr const char* kPopupName = "user_presets";
constexpr float kRounding = 2.0f;
constexpr float kNameColumnWidth = 220.0f;
constexpr float kListHeight = 220.0f;  // at most; longer lists scroll
constexpr std::size_t kShownProblems = 3;

ImVec4 colour_of(Rgba colour) {
  return ImVec4(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
}

bool pressed(platform::Key key) {
  return ImGui::IsKeyPressed(params::toolkit_key_slot(key), false);
}

std::string in_quotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string field_text(const PresetPopupState& popup) { return popup.name.data(); }

void set_field(PresetPopupState& popup, std::string_view text) {
  popup.name.fill('\0');
  std::memcpy(popup.name.data(), text.data(), std::min(text.size(), popup.name.size() - 1));
  popup.focus_field = true;
}

void show(PresetPopupState& popup, std::string message, bool error) {
  popup.message = std::move(message);
  popup.message_is_error = error;
}

// The byte at which the character after the first `characters` starts.
std::size_t byte_after_characters(std::string_view text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!base::is_continuation_byte(text[i]) && count++ == characters) return i;
  }
  return text.size();
}

std::size_t character_count(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char byte) { return !base::is_continuation_byte(byte); }));
}

// Puts a waiting paste in at the cursor and keeps the field within 64 characters.
int edit_name_field(ImGuiInputTextCallbackData* data) {
  auto& popup = *static_cast<PresetPopupState*>(data->UserData);
  std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  bool cut = false;
  if (!popup.paste.empty()) {
    std::string_view paste(popup.paste);
    paste = paste.substr(0, paste.find_first_of("\r\n"));  // one line
    const std::size_t room = kMaxPresetNameCharacters - std::min(character_count(text),
                                                                 kMaxPresetNameCharacters);
    const std::size_t fits = byte_after_characters(paste, room);
    cut = fits < paste.size();
    paste = paste.substr(0, std::min<std::size_t>(fits, static_cast<std::size_t>(
                                                             data->BufSize - 1 - data->BufTextLen)));
    data->InsertChars(data->CursorPos, paste.data(), paste.data() + paste.size());
    popup.paste.clear();
    text = std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  }
  const std::size_t end = byte_after_characters(text, kMaxPresetNameCharacters);
  if (end < text.size()) {
    data->DeleteChars(static_cast<int>(end), static_cast<int>(text.size() - end));
    cut = true;
  }
  if (cut) show(popup, "A preset's name takes at most 64 characters", false);
  return 0;
}

// The name field with its focus; true when Enter was pressed in it.
bool name_field(PresetPopupState& popup) {
  if (popup.focus_field) {
    ImGui::SetKeyboardFocusHere();
    popup.focus_field = false;
  }
  ImGui::SetNextItemWidth(kNameColumnWidth);
  return ImGui::InputText(
      "##name", popup.name.data(), popup.name.size(),
      ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways |
          ImGuiInputTextFlags_CallbackEdit,
      edit_name_field, &popup);
}

void save(const FrameView& view, const std::string& name, bool replace) {
  const instrument::PresetInfo info{name, instrument::iso_time(std::chrono::system_clock::now())};
  view.user_presets.flow.save(name, instrument::preset_file_text(view.params, info), replace);
}

// A loaded preset's values as gestures, in the parameters' order, then the load of
// the sample it names unless that one is shown.
void apply_loaded(const FrameView& view, LoadedPreset& loaded) {
  const auto& all = view.params.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::optional<float> value = loaded.state.value(i);
    if (!value) continue;
    params::Param& param = *all[i];
    set_in_one_gesture(view.gestures, param, param.plain_to_normalized(*value));
  }
  view.user_presets.memory->remember_user(loaded.name, view.params);
  if (loaded.sample_path.empty() || view.sample.path() == loaded.sample_path) return;
  // A sample that cannot be loaded shows the load's own error in the status line.
  if (auto path = platform::path_from_bytes(loaded.sample_path)) view.loading.load(*path);
}

void take_outcome(const FrameView& view, PresetOutcome& outcome, bool was_rename) {
  PresetPopupState& popup = view.user_presets.popup;
  if (auto* saved = std::get_if<UserPreset>(&outcome)) {
    if (was_rename) {
      show(popup, "Renamed to " + in_quotes(saved->name), false);
    } else {
      view.user_presets.memory->remember_user(saved->name, view.params);
      show(popup, "Saved " + in_quotes(saved->name), false);
    }
    popup.mode = Mode::Browse;
    popup.target.reset();
  } else if (auto* exists = std::get_if<PresetExists>(&outcome)) {
    if (was_rename) {
      show(popup, "A preset named " + in_quotes(exists->existing.name) + " exists already", true);
      popup.focus_field = true;
    } else {
      popup.mode = Mode::ConfirmReplace;
      popup.target = exists->existing;
      show(popup, {}, false);
    }
  } else {
    show(popup, std::get<PresetFailure>(outcome).message, true);
    popup.focus_field = popup.typing();
  }
}

void take_reports(const FrameView& view) {
  PresetPopupState& popup = view.user_presets.popup;
  using Job = PresetReport::Job;
  for (PresetReport& report : view.user_presets.flow.take_reports()) {
    if (report.listing) popup.listing = std::move(*report.listing);
    if (report.saved) take_outcome(view, *report.saved, report.job == Job::Rename);
    if (report.failure) {
      show(popup, *report.failure, true);
    } else if (report.job == Job::Delete) {
      popup.mode = Mode::Browse;
      popup.target.reset();
    }
    if (report.loaded) {
      apply_loaded(view, *report.loaded);
      popup.close = true;
    }
  }
}

void draw_control(const FrameView& view, const Rect& rect, const Interaction& facts) {
  fill_rect(rect, facts.hovered ? palette::button_hover : palette::button_fill, kRounding);
  outline_rect(rect, palette::border, kRounding);
  const auto shown = view.user_presets.memory->shown(view.params);
  const float y = rect.centre_y();
  text_left_clipped(shown ? shown->name : "USER", font_size::widget, palette::text_bright,
                    rect.x0 + 8.0f, y, rect.x1 - 26.0f);
  if (shown && shown->changed) {
    text_left("*", font_size::widget, palette::accent, rect.x1 - 24.0f, y);
  }
  down_triangle({rect.x1 - 15.0f, y - 2.5f, rect.x1 - 7.0f, y + 2.5f}, palette::text_dim);
  if (shown && tooltip_due()) {
    ImGui::SetTooltip("%s%s", shown->name.c_str(), shown->changed ? " (changed since)" : "");
  }
}

void draw_save_row(const FrameView& view) {
  PresetPopupState& popup = view.user_presets.popup;
  switch (popup.mode) {
    case Mode::SaveAs: {
      const bool entered = name_field(popup);
      ImGui::SameLine();
      const bool clicked = ImGui::Button("SAVE");
      if (entered || clicked) save(view, field_text(popup), false);
      ImGui::SameLine();
      if (ImGui::Button("CANCEL")) popup.mode = Mode::Browse;
      break;
    }
    case Mode::ConfirmReplace:
      ImGui::TextUnformatted(("Replace " + in_quotes(popup.target->name) + "?").c_str());
      if (ImGui::Button("REPLACE")) save(view, popup.target->name, true);
      ImGui::SameLine();
      if (ImGui::Button("CANCEL")) {
        popup.mode = Mode::SaveAs;
        popup.focus_field = true;
      }
      break;
    default:
      if (ImGui::Button("SAVE AS...")) {
        popup.mode = Mode::SaveAs;
        set_field(popup, view.user_presets.memory->shown(view.params).value_or(
                             instrument::PresetMemory::Shown{}).name);
        show(popup, {}, false);
      }
      break;
  }
}

void draw_preset_rows(const FrameView& view) {
  UserPresets& presets = view.user_presets;
  PresetPopupState& popup = presets.popup;
  const auto& list = popup.listing.presets;
  if (list.empty()) {
    ImGui::TextDisabled(presets.flow.busy() ? "..." : "No presets saved yet");
    return;
  }
  const float row = ImGui::GetFrameHeightWithSpacing();
  ImGui::BeginChild("list", ImVec2(0.0f, std::min(row * static_cast<float>(list.size()),
                                                  kListHeight)));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const UserPreset& preset = list[i];
    ImGui::PushID(static_cast<int>(i));
    const bool targeted = popup.target && popup.target->path == preset.path;
    if (targeted && popup.mode == Mode::Rename) {
      if (name_field(popup)) presets.flow.rename(preset, field_text(popup));
      ImGui::SameLine();
      if (ImGui::SmallButton("CANCEL")) popup.mode = Mode::Browse;
    } else if (targeted && popup.mode == Mode::ConfirmDelete) {
      ImGui::TextUnformatted(("Delete " + in_quotes(preset.name) + "?").c_str());
      ImGui::SameLine();
      if (ImGui::SmallButton("DELETE")) presets.flow.remove(preset);
      ImGui::SameLine();
      if (ImGui::SmallButton("CANCEL")) popup.mode = Mode::Browse;
    } else {
      if (ImGui::Selectable(preset.name.c_str(), false, ImGuiSelectableFlags_DontClosePopups,
                            ImVec2(kNameColumnWidth, 0.0f))) {
        presets.flow.load(preset, presets.params);
      }
      ImGui::SameLine();
      if (ImGui::SmallButton("RENAME")) {
        popup.mode = Mode::Rename;
        popup.target = preset;
        set_field(popup, preset.name);
        show(popup, {}, false);
      }
      ImGui::SameLine();
      if (ImGui::SmallButton("DELETE")) {
        popup.mode = Mode::ConfirmDelete;
        popup.target = preset;
        show(popup, {}, false);
      }
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

void draw_messages(const PresetPopupState& popup) {
  if (!popup.message.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour_of(popup.message_is_error ? palette::alert
                                                                           : palette::text_dim));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kNameColumnWidth + 120.0f);
    ImGui::TextUnformatted(popup.message.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
  }
  const auto& problems = popup.listing.problems;
  ImGui::PushStyleColor(ImGuiCol_Text, colour_of(palette::alert));
  for (std::size_t i = 0; i < std::min(problems.size(), kShownProblems); ++i) {
    ImGui::TextUnformatted(problems[i].c_str());
  }
  if (problems.size() > kShownProblems) {
    const std::string more = "and " + std::to_string(problems.size() - kShownProblems) + " more";
    ImGui::TextUnformatted(more.c_str());
  }
  ImGui::PopStyleColor();
}

void draw_popup(const FrameView& view) {
  PresetPopupState& popup = view.user_presets.popup;
  ImGui::TextDisabled("USER PRESETS");
  draw_preset_rows(view);
  ImGui::Separator();
  draw_save_row(view);
  draw_messages(popup);
  if (pressed(platform::Key::Escape)) {
    if (popup.mode == Mode::Browse) {
      ImGui::CloseCurrentPopup();
    } else {
      popup.mode = popup.mode == Mode::ConfirmReplace ? Mode::SaveAs : Mode::Browse;
      popup.focus_field = popup.typing();
    }
  }
  if (std::exchange(popup.close, false)) ImGui::CloseCurrentPopup();
}

}  // namespace

bool take_paste_for_name_field(UserPresets& presets, const std::string& text) {
  if (!presets.popup.typing()) return false;
  presets.popup.paste += text;
  return true;
}

void draw_user_presets(const FrameView& view, const Rect& control) {
  take_reports(view);
  UserPresets& presets = view.user_presets;
  const Interaction facts = interact("user_presets", control, Sense::Click);
  draw_control(view, control, facts);
  if (facts.clicked) {
    ImGui::OpenPopup(kPopupName);
    presets.popup = PresetPopupState{};
    presets.popup.listing = {};
    presets.flow.refresh();
  }
  // Above the control, ending at its right edge: the row is at the window's bottom.
  ImGui::SetNextWindowPos(ImVec2(control.x1, control.y0 - 2.0f), ImGuiCond_Appearing,
                          ImVec2(1.0f, 1.0f));
  // The editor's window lays out without padding or spacing; a popup needs both.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 6.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 4.0f));
  if (ImGui::BeginPopup(kPopupName)) {
    draw_popup(view);
    ImGui::EndPopup();
  } else {
    presets.popup.close = false;
    presets.popup.mode = Mode::Browse;
  }
  ImGui::PopStyleVar(2);
}

}  // namespace zelvo::editor
