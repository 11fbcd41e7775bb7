/*
 * Draws the user preset control and its popup anew on every frame and turns clicks and keys into
 * preset jobs. What must last from one frame to the next is kept in the popup state: the mode, the
 * target preset, the name field's text, the message and the listing. A button changes the mode or
 * hands a job to the flow, whose answer comes back as a report on some later frame. Reports are
 * taken first in a frame, so that the layout and the rows drawn after them work from the same
 * listing.
 */
#include "editor/user_presets_popup.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
constexpr float kPopupWidth = 380.0f;
constexpr float kPadding = 8.0f;
constexpr float kTitleHeight = 12.0f;
constexpr float kRowHeight = 20.0f;
constexpr float kGap = 4.0f;
constexpr float kButtonWidth = 64.0f;
// The pitch of the message lines, gap included: each line's rectangle is 13 - 4 = 9 high.
constexpr float kLineHeight = 13.0f;

ImVec4 colour_of(Rgba colour) {
  return ImVec4(colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, colour.a / 255.0f);
}

// Key repeat is off, so that holding Escape goes back one step and not through every mode until
// the popup closes.
bool pressed(platform::Key key) {
  return ImGui::IsKeyPressed(params::toolkit_key_slot(key), false);
}

std::string in_quotes(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Reads up to the first null byte, which set_field and the input field both keep inside the array.
std::string field_text(const PresetPopupState& popup) { return popup.name.data(); }

// Clears the array and copies at most its size less one, so the last byte stays null however long
// the text is. It also asks for the focus, as the field is opened with this text.
void set_field(PresetPopupState& popup, std::string_view text) {
  popup.name.fill('\0');
  std::memcpy(popup.name.data(), text.data(), std::min(text.size(), popup.name.size() - 1));
  popup.focus_field = true;
}

// An empty message takes the line away, since draw_messages skips it.
void show(PresetPopupState& popup, std::string message, bool error) {
  popup.message = std::move(message);
  popup.message_is_error = error;
}

// Puts a waiting paste in at the cursor and keeps the field within 64 characters.
int edit_name_field(ImGuiInputTextCallbackData* data) {
  // Runs on each frame in which the field is active, not just after a key, because name_field asks
  // for CallbackAlways. That is how a paste waiting in the popup state gets in without any typing.
  auto& popup = *static_cast<PresetPopupState*>(data->UserData);
  std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  bool cut = false;
  if (!popup.paste.empty()) {
    std::string_view paste(popup.paste);
    paste = paste.substr(0, paste.find_first_of("\r\n"));  // one line
    // The characters still free. The inner minimum keeps the unsigned subtraction from wrapping
    // when the text is already at or over the limit. With 60 characters in the field and 10 in the
    // paste, room is 4, so four are put in and cut becomes true.
    const std::size_t room =
        kMaxPresetNameCharacters - std::min(base::utf8_length(text), kMaxPresetNameCharacters);
    const std::size_t fits = base::utf8_prefix_bytes(paste, room);
    cut = fits < paste.size();
    // A second limit, in bytes: InsertChars puts in nothing at all when the text does not fit the
    // fixed buffer, so the paste is shortened to the space left before the terminator.
    paste =
        paste.substr(0, std::min<std::size_t>(
                            fits, static_cast<std::size_t>(data->BufSize - 1 - data->BufTextLen)));
    data->InsertChars(data->CursorPos, paste.data(), paste.data() + paste.size());
    popup.paste.clear();
    // The insertion changed the buffer and its length, so the view must be taken again before the
    // check below.
    text = std::string_view(data->Buf, static_cast<std::size_t>(data->BufTextLen));
  }
  // Catches typed text as well as pasted text. The surplus is taken from the end, even when the
  // new characters went in at the middle.
  const std::size_t end = base::utf8_prefix_bytes(text, kMaxPresetNameCharacters);
  if (end < text.size()) {
    data->DeleteChars(static_cast<int>(end), static_cast<int>(text.size() - end));
    cut = true;
  }
  if (cut) show(popup, "A preset's name takes at most 64 characters", false);
  return 0;
}

// The name field in `rect`, with its focus; true when Enter was pressed in it.
bool name_field(PresetPopupState& popup, const Rect& rect) {
  // The focus call applies to the next widget, so it has to come before InputText. The flag is
  // cleared at once; left set, it would claim the focus again on every frame.
  if (popup.focus_field) {
    ImGui::SetKeyboardFocusHere();
    popup.focus_field = false;
  }
  ImGui::SetCursorScreenPos(ImVec2(rect.x0, rect.y0));
  ImGui::SetNextItemWidth(rect.width());
  // Half of the height the text leaves free goes above it and half below, which makes the field as
  // high as the rectangle.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(6.0f, (rect.height() - font_size::widget) * 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, kRounding);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, colour_of(palette::bar_fill));
  ImGui::PushStyleColor(ImGuiCol_Text, colour_of(palette::text_bright));
  // With EnterReturnsTrue the result is true only on Enter and not on each edit, so callers can
  // treat it like a click on the confirming button.
  const bool entered =
      ImGui::InputText("##name", popup.name.data(), popup.name.size(),
                       ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways |
                           ImGuiInputTextFlags_CallbackEdit,
                       edit_name_field, &popup);
  // The counts must match the two colours and two style variables pushed above.
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
  outline_rect(rect, palette::active_edge, kRounding);
  return entered;
}

// A row's wide part as a button: the text left-aligned and cut at its edge.
bool list_button(const char* id, std::string_view text, const Rect& rect) {
  const Interaction facts = interact(id, rect, Sense::Click);
  fill_rect(rect, facts.hovered ? palette::button_hover : palette::button_fill, kRounding);
  outline_rect(rect, palette::border, kRounding);
  text_left_clipped(text, font_size::widget, palette::text_bright, rect.x0 + 6.0f, rect.centre_y(),
                    rect.x1 - 4.0f);
  return facts.clicked;
}

void question(std::string_view text, const Rect& rect) {
  text_left_clipped(text, font_size::widget, palette::accent, rect.x0 + 2.0f, rect.centre_y(),
                    rect.x1);
}

void save(const FrameView& view, const std::string& name, bool replace) {
  // The parameters are written out as text here, before the job is handed over, so changes made
  // while it runs do not reach the file. With `replace` false a name in use comes back as
  // PresetExists, which take_outcome turns into the question.
  const instrument::PresetInfo info{name, instrument::iso_time(std::chrono::system_clock::now())};
  view.user_presets.flow.save(name, instrument::preset_file_text(view.params, info), replace);
}

// A loaded preset's values as gestures, in the parameters' order, then the load of
// the sample it names unless that one is shown.
void apply_loaded(const FrameView& view, LoadedPreset& loaded) {
  const auto& all = view.params.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Values are matched to parameters by their index in all(). A parameter the preset has no
    // value for keeps its present one.
    const std::optional<float> value = loaded.state.value(i);
    if (!value) continue;
    params::Param& param = *all[i];
    set_in_one_gesture(view.gestures, param, param.plain_to_normalized(*value));
  }
  // Comes after the loop, so that the memory is handed the parameters once the preset's values
  // have been set, not before.
  view.user_presets.memory->remember_user(loaded.name, view.params);
  if (loaded.sample_path.empty() || view.sample.path() == loaded.sample_path) return;
  // A sample that cannot be loaded shows the load's own error in the status line.
  if (auto path = platform::path_from_bytes(loaded.sample_path)) view.loading.load(*path);
}

// Handles the answer to a save or a rename. Success returns to Browse; a name in use or a failure
// keeps the user where the name or the answer can be given again.
void take_outcome(const FrameView& view, PresetOutcome& outcome, bool was_rename) {
  PresetPopupState& popup = view.user_presets.popup;
  if (auto* saved = std::get_if<UserPreset>(&outcome)) {
    if (was_rename) {
      // The target still holds the old name here, so this must come before the reset below.
      if (popup.target) view.user_presets.memory->rename_user(popup.target->name, saved->name);
      show(popup, "Renamed to " + in_quotes(saved->name), false);
    } else {
      view.user_presets.memory->remember_user(saved->name, view.params);
      show(popup, "Saved " + in_quotes(saved->name), false);
    }
    popup.mode = Mode::Browse;
    popup.target.reset();
  } else if (auto* exists = std::get_if<PresetExists>(&outcome)) {
    if (was_rename) {
      // A rename never offers to replace the other preset: the mode stays Rename and the field
      // gets the focus back for another name.
      show(popup, "A preset named " + in_quotes(exists->existing.name) + " exists already", true);
      popup.focus_field = true;
    } else {
      // The mode and the target are set together, because draw_save_row reads the target without a
      // check in this mode.
      popup.mode = Mode::ConfirmReplace;
      popup.target = exists->existing;
      show(popup, {}, false);
    }
  } else {
    show(popup, std::get<PresetFailure>(outcome).message, true);
    // Only the modes with a name field want the focus; after a failed replacement the question
    // simply stays.
    popup.focus_field = popup.typing();
  }
}

void take_reports(const FrameView& view) {
  PresetPopupState& popup = view.user_presets.popup;
  using Job = PresetReport::Job;
  // One report can carry several parts, so each is looked at in turn. The new listing goes in
  // first, and a deletion counts as done when its report has no failure.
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
      // Only a flag, as this runs outside the popup's Begin and End, where CloseCurrentPopup would
      // not apply to it. draw_popup does the closing.
      popup.close = true;
    }
  }
}

void draw_control(const FrameView& view, const Rect& rect, const Interaction& facts) {
  fill_rect(rect, facts.hovered ? palette::button_hover : palette::button_fill, kRounding);
  outline_rect(rect, palette::border, kRounding);
  const auto shown = view.user_presets.memory->shown(view.params);
  const float y = rect.centre_y();
  // The text ends 26 before the right edge, which leaves room for the star at 24 and the triangle
  // from 15 to 7.
  text_left_clipped(shown ? shown->name : "USER", font_size::widget, palette::text_bright,
                    rect.x0 + 8.0f, y, rect.x1 - 26.0f);
  if (shown && shown->changed) {
    text_left("*", font_size::widget, palette::accent, rect.x1 - 24.0f, y);
  }
  down_triangle({rect.x1 - 15.0f, y - 2.5f, rect.x1 - 7.0f, y + 2.5f}, palette::text_dim);
  if (shown && tooltip_due()) {
    // The name goes in as an argument and not as the format, so a percent sign in it is shown as
    // it is.
    ImGui::SetTooltip("%s%s", shown->name.c_str(), shown->changed ? " (changed since)" : "");
  }
}

void draw_save_row(const FrameView& view, const PresetPopupLayout::Row& row) {
  PresetPopupState& popup = view.user_presets.popup;
  switch (popup.mode) {
    case Mode::SaveAs: {
      const bool entered = name_field(popup, row.name);
      const bool clicked = flat_button("SAVE", row.first, false, true, "save").clicked;
      // The mode stays SaveAs until the report arrives, so the typed name is still there if the
      // save fails.
      if (entered || clicked) save(view, field_text(popup), false);
      if (flat_button("CANCEL", row.second, false, false, "cancel_save").clicked) {
        popup.mode = Mode::Browse;
      }
      break;
    }
    case Mode::ConfirmReplace:
      question("Replace " + in_quotes(popup.target->name) + "?", row.name);
      if (flat_button("REPLACE", row.first, false, true, "replace").clicked) {
        // Saves under the existing preset's own name, not the field's text.
        save(view, popup.target->name, true);
      }
      if (flat_button("CANCEL", row.second, false, false, "cancel_replace").clicked) {
        // The field's array was not touched by the question, so the typed name appears again for a
        // change.
        popup.mode = Mode::SaveAs;
        popup.focus_field = true;
      }
      break;
    // Also reached in Rename and ConfirmDelete, where a click on the button gives up that action
    // for a new save.
    default:
      if (flat_button("SAVE AS...", Rect{row.name.x0, row.name.y0, row.second.x1, row.name.y1},
                      false, false, "save_as")
              .clicked) {
        popup.mode = Mode::SaveAs;
        const auto shown = view.user_presets.memory->shown(view.params);
        // Starts from the shown preset's name, so saving a changed preset again takes just Enter
        // and the answer to the replace question.
        set_field(popup, shown ? shown->name : std::string());
        show(popup, {}, false);
      }
      break;
  }
}

void draw_preset_row(const FrameView& view, const UserPreset& preset,
                     const PresetPopupLayout::Row& row) {
  UserPresets& presets = view.user_presets;
  PresetPopupState& popup = presets.popup;
  // Compared by path. Cancelling resets the mode but leaves the target set, so a match alone means
  // nothing and the mode is checked with it below.
  const bool targeted = popup.target && popup.target->path == preset.path;
  if (targeted && popup.mode == Mode::Rename) {
    const bool entered = name_field(popup, row.name);
    const bool clicked = flat_button("OK", row.first, false, true, "rename_ok").clicked;
    if (entered || clicked) presets.flow.rename(preset, field_text(popup));
    if (flat_button("CANCEL", row.second, false, false, "rename_cancel").clicked) {
      popup.mode = Mode::Browse;
    }
  } else if (targeted && popup.mode == Mode::ConfirmDelete) {
    question("Delete " + in_quotes(preset.name) + "?", row.name);
    if (flat_button("DELETE", row.first, false, true, "delete_ok").clicked) {
      // The row keeps its question until the report of the deletion returns the popup to Browse.
      presets.flow.remove(preset);
    }
    if (flat_button("CANCEL", row.second, false, false, "delete_cancel").clicked) {
      popup.mode = Mode::Browse;
    }
  } else {
    if (list_button("load", preset.name, row.name)) presets.flow.load(preset, presets.params);
    if (flat_button("RENAME", row.first, false, false, "rename").clicked) {
      popup.mode = Mode::Rename;
      popup.target = preset;
      set_field(popup, preset.name);
      show(popup, {}, false);
    }
    if (flat_button("DELETE", row.second, false, false, "delete").clicked) {
      popup.mode = Mode::ConfirmDelete;
      popup.target = preset;
      show(popup, {}, false);
    }
  }
}

void draw_rows(const FrameView& view, const PresetPopupLayout& layout) {
  PresetPopupState& popup = view.user_presets.popup;
  const auto& list = popup.listing.presets;
  // Right after opening, the listing is empty because it is still being read, so a busy flow shows
  // dots instead of claiming there are no presets. The first row is there to draw on, as the
  // layout has at least one.
  if (list.empty()) {
    const char* text = view.user_presets.flow.busy() ? "..." : "No presets saved yet";
    text_left(text, font_size::widget, palette::text_dim, layout.rows[0].name.x0 + 2.0f,
              layout.rows[0].name.centre_y());
    return;
  }
  // A longer list scrolls under the wheel, a row a notch.
  const std::size_t last_first = list.size() - layout.rows.size();
  const Rect area{layout.rows.front().name.x0, layout.rows.front().name.y0,
                  layout.rows.back().second.x1, layout.rows.back().name.y1};
  const std::optional<Point> pointer = pointer_position();
  // Rounded to whole notches, so less than half a notch within a frame moves nothing.
  const auto notches = static_cast<long>(std::lround(wheel_points() / kPointsPerWheelNotch));
  if (pointer && area.contains(pointer->x, pointer->y)) {
    // Signed, so that scrolling past the top can go below zero before it is limited: row 1 and
    // three notches up give -2, then 0.
    const long first = static_cast<long>(popup.first_row) - notches;  // up: towards the first
    popup.first_row = static_cast<std::size_t>(std::max(first, 0L));
  }
  // Applied even when the pointer is elsewhere, because the list may have become shorter since the
  // last frame.
  popup.first_row = std::min(popup.first_row, last_first);
  for (std::size_t i = 0; i < layout.rows.size(); ++i) {
    // The rows use the same button ids, so each needs its own scope. The index in the list, not
    // the place on screen, names it, and so the id follows the preset when the list scrolls.
    const IdScope row(std::to_string(popup.first_row + i).c_str());
    draw_preset_row(view, list[popup.first_row + i], layout.rows[i]);
  }
}

void draw_messages(const PresetPopupState& popup, const PresetPopupLayout& layout) {
  std::vector<std::pair<std::string, Rgba>> lines;
  if (!popup.message.empty()) {
    lines.emplace_back(popup.message, popup.message_is_error ? palette::alert : palette::text_dim);
  }
  const auto& problems = popup.listing.problems;
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (lines.size() + 1 == layout.messages.size() && problems.size() - i > 1) {
      lines.emplace_back("and " + std::to_string(problems.size() - i) + " more", palette::alert);
      break;
    }
    lines.emplace_back(problems[i], palette::alert);
  }
  for (std::size_t i = 0; i < std::min(lines.size(), layout.messages.size()); ++i) {
    const Rect& rect = layout.messages[i];
    text_left_clipped(lines[i].first, font_size::status, lines[i].second, rect.x0, rect.centre_y(),
                      rect.x1);
  }
}

void draw_popup(const FrameView& view, const PresetPopupLayout& layout) {
  PresetPopupState& popup = view.user_presets.popup;
  fill_rect(layout.frame, palette::panel_fill);
  outline_rect(layout.frame, palette::border);
  text_left("USER PRESETS", font_size::widget, palette::text_dim, layout.title.x0,
            layout.title.centre_y());
  if (view.user_presets.flow.busy()) {
    text_left("...", font_size::widget, palette::text_dim, layout.title.x1 - 20.0f,
              layout.title.centre_y());
  }
  draw_rows(view, layout);
  draw_save_row(view, layout.save);
  draw_messages(popup, layout);
  // Escape goes back one step: from the replace question to the name field, from the other modes
  // to Browse, and from Browse out of the popup.
  if (pressed(platform::Key::Escape)) {
    if (popup.mode == Mode::Browse) {
      ImGui::CloseCurrentPopup();
    } else {
      popup.mode = popup.mode == Mode::ConfirmReplace ? Mode::SaveAs : Mode::Browse;
      popup.focus_field = popup.typing();
    }
  }
  // Has to run between BeginPopup and EndPopup. The exchange clears the flag so that one load
  // closes the popup once.
  if (std::exchange(popup.close, false)) ImGui::CloseCurrentPopup();
}

}  // namespace

bool take_paste_for_name_field(UserPresets& presets, const std::string& text) {
  if (!presets.popup.typing()) return false;
  // The text only waits here until edit_name_field takes it; pastes that arrive before then are
  // joined in order.
  presets.popup.paste += text;
  return true;
}

PresetPopupLayout preset_popup_layout(const Rect& control, std::size_t rows_shown) {
  const std::size_t rows = std::clamp<std::size_t>(rows_shown, 1, kPopupRowsShown);
  // Must add up to what the column below hands out, or the last lines leave the frame. Three rows
  // give 16 + 12 + 4 + 4 * 24 + 4 + 52 = 184, the save row being the fourth.
  const float height = 2.0f * kPadding + kTitleHeight + kGap +
                       static_cast<float>(rows + 1) * (kRowHeight + kGap) + kGap +
                       static_cast<float>(kPopupMessageLines) * kLineHeight;
  PresetPopupLayout layout;
  // Near the window's left edge the popup gets narrower, as its right edge stays at the control's.
  // Near the top it keeps its height and moves down instead.
  const float x0 = std::max(control.x1 - kPopupWidth, 0.0f);
  const float y0 = std::max(control.y0 - 4.0f - height, 0.0f);
  layout.frame = Rect{x0, y0, control.x1, y0 + height};
  const float left = x0 + kPadding;
  const float right = control.x1 - kPadding;
  ColumnFlow column(left, y0 + kPadding, kGap);
  layout.title = Rect::sized(left, column.next(kTitleHeight), right - left, kTitleHeight);
  const auto row_at = [&](float top) {
    RowFlow flow(left, top, right, kRowHeight, kGap);
    PresetPopupLayout::Row row;
    // The name takes what the two buttons and their gaps leave: at full width 364 - 2 * 68 = 228.
    row.name = flow.next(right - left - 2.0f * (kButtonWidth + kGap), kRowHeight);
    row.first = flow.next(kButtonWidth, kRowHeight);
    row.second = flow.next(kButtonWidth, kRowHeight);
    return row;
  };
  for (std::size_t i = 0; i < rows; ++i) layout.rows.push_back(row_at(column.next(kRowHeight)));
  column.skip(kGap);
  layout.save = row_at(column.next(kRowHeight));
  for (Rect& line : layout.messages) {
    line = Rect::sized(left, column.next(kLineHeight - kGap), right - left, kLineHeight - kGap);
  }
  return layout;
}

void draw_user_presets(const FrameView& view, const Rect& control) {
  // Done whether or not the popup is open, so a load that finishes after closing still reaches the
  // parameters.
  take_reports(view);
  UserPresets& presets = view.user_presets;
  const Interaction facts = interact("user_presets", control, Sense::Click);
  draw_control(view, control, facts);
  if (facts.clicked) {
    ImGui::OpenPopup(kPopupName);
    // Each opening starts from a fresh state, without the old message, target or listing. The
    // refresh then brings the listing in a later report, and the popup grows with it.
    presets.popup = PresetPopupState{};
    presets.flow.refresh();
  }
  const PresetPopupLayout layout =
      preset_popup_layout(control, std::min(presets.popup.listing.presets.size(), kPopupRowsShown));
  ImGui::SetNextWindowPos(ImVec2(layout.frame.x0, layout.frame.y0));
  ImGui::SetNextWindowSize(ImVec2(layout.frame.width(), layout.frame.height()));
  // Laid out by the editor's own rectangles, as the main window is.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  // The window must not scroll by itself, because draw_rows uses the wheel to move through the
  // list.
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoScrollWithMouse;
  if (ImGui::BeginPopup(kPopupName, flags)) {
    draw_popup(view, layout);
    ImGui::EndPopup();
  } else {
    // Reached on every frame without the popup, also after a click outside it. Returning to Browse
    // makes typing() false, so later pastes are no longer held for a field that is gone.
    presets.popup.close = false;
    presets.popup.mode = Mode::Browse;
  }
  // Outside the condition, since the four variables were pushed whether or not the popup opened.
  ImGui::PopStyleVar(4);
}

}  // namespace zelvo::editor
