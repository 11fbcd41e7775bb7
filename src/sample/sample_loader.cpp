#include "sample/sample_loader.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>

namespace zelvo {
namespace {

// Starts `job` on a detached thread. A thread the system refuses (or the memory
// for it) skips the job.
template <typename Job>
bool start_detached(Job&& job) {
  try {
    std::thread(std::forward<Job>(job)).detach();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::variant<SampleData, DecodeError> decode_with(const SampleDecoder& decode,
                                                  const std::filesystem::path& path) {
  return decode ? decode(path) : decode_sample_file(path);
}

// Worker threads end here: nothing they throw may reach the thread's edge.
void call_quietly(const std::function<void()>& hook) {
  if (!hook) return;
  try {
    hook();
  } catch (...) {
  }
}

// One lock at a time, in the order "sample-path", status, display, pending, and none
// while decoding.
void run_load_task(const std::filesystem::path& path, const LoadTargets& targets,
                   const SampleDecoder& decode) {
  auto result = decode_with(decode, path);
  if (const auto* error = std::get_if<DecodeError>(&result)) {
    if (targets.status) targets.status->set(error_status_text(error->message));
    return;
  }
  auto sample = std::make_shared<const SampleData>(std::move(std::get<SampleData>(result)));
  if (sample->path() && targets.sample_path) targets.sample_path->set(*sample->path());
  if (targets.status) targets.status->set(loaded_status_text(*sample));
  if (targets.slot) targets.slot->publish(std::move(sample));
}

RestoreOutcome run_restore_task(const std::filesystem::path& path, SampleSlot& slot,
                                const SampleDecoder& decode) {
  auto result = decode_with(decode, path);
  if (std::holds_alternative<DecodeError>(result)) return RestoreOutcome::Failed;
  slot.publish(std::make_shared<const SampleData>(std::move(std::get<SampleData>(result))));
  return RestoreOutcome::Published;
}

}  // namespace

const fw::FileFilter& audio_file_filter() {
  static const fw::FileFilter filter{"Audio", {"wav", "flac", "mp3", "ogg"}};
  return filter;
}

bool start_sample_load(const std::filesystem::path& path, const LoadTargets& targets,
                       LoadHooks hooks) {
  if (targets.status) targets.status->set(loading_status_text(path));
  // A copy of its own (not a const one), so that the task can let it go before it ends.
  return start_detached([path, targets = LoadTargets(targets), hooks = std::move(hooks)]() mutable {
    {
      // The handles go before `load_finished` runs, so that whoever waits for it
      // finds the task's references released.
      const LoadTargets held = std::move(targets);
      try {
        run_load_task(path, held, hooks.decode);
      } catch (...) {
      }
    }
    call_quietly(hooks.load_finished);
  });
}

bool start_sample_restore(const std::filesystem::path& path, std::shared_ptr<SampleSlot> slot,
                          RestoreListener finished, SampleDecoder decode) {
  if (!slot) return false;
  return start_detached([path, slot = std::move(slot), finished = std::move(finished),
                         decode = std::move(decode)]() mutable {
    RestoreOutcome outcome = RestoreOutcome::Failed;
    {
      const std::shared_ptr<SampleSlot> held = std::move(slot);
      try {
        outcome = run_restore_task(path, *held, decode);
      } catch (...) {
      }
    }
    if (finished) call_quietly([&] { finished(outcome); });
  });
}

void open_load_dialog(const std::shared_ptr<std::atomic<bool>>& dialog_open,
                      std::shared_ptr<fw::FileDialog> dialog, const LoadTargets& targets,
                      LoadHooks hooks) {
  if (!dialog_open || !dialog) return;
  if (dialog_open->exchange(true)) return;  // a dialog is on screen already
  const bool started = start_detached([dialog_open, dialog = std::move(dialog), targets,
                                       hooks = std::move(hooks)]() mutable {
    std::optional<std::filesystem::path> chosen;
    try {
      chosen = dialog->pick_file({audio_file_filter()});
    } catch (...) {
    }
    dialog_open->store(false);
    if (chosen) {
      try {
        start_sample_load(*chosen, targets, {hooks.decode, hooks.load_finished, {}});
      } catch (...) {
      }
    }
    call_quietly(hooks.dialog_finished);
  });
  // Without its thread the dialog never closes: LOAD must stay usable.
  if (!started) dialog_open->store(false);
}

std::optional<std::filesystem::path> path_from_utf8(std::string_view text) {
  try {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zelvo
