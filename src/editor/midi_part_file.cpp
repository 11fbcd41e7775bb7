/*
 * Names a part after its sample and writes it into the user's cache folder. Each step of the write
 * returns its error text as soon as it fails, so a path comes back only after the commit has
 * succeeded.
 */
#include "editor/midi_part_file.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "instrument/slice_part.h"
#include "platform/cache_folder.h"
#include "platform/output_file.h"
#include "platform/path_text.h"

namespace zelvo::editor {

using instrument::slice_part;
using instrument::slice_part_midi;
using platform::OutputFile;

std::string midi_part_file_name(const sample::SampleData& sample) {
  std::string stem = sample.name();
  const std::size_t dot = stem.rfind('.');
  // Only the last extension goes: "a.b.wav" becomes "a.b". A name whose only dot comes first, such
  // as ".wav", is kept whole and gives ".wav.mid".
  if (dot != std::string::npos && dot > 0) stem.erase(dot);
  for (char& c : stem) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and each byte
    // of a non-ASCII letter would turn into '_'.
    const bool reserved = static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' ||
                          c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
                          c == '|';
    if (reserved) c = '_';
  }
  if (stem.empty()) stem = "slices";
  return stem + ".mid";
}

std::variant<std::filesystem::path, std::string> write_midi_part(
    const sample::SampleData& sample, const instrument::SamplerParams& params, double tempo) {
  const std::optional<std::filesystem::path> folder = platform::user_cache_folder();
  if (!folder) return std::string("the system names no cache folder for this user");
  std::error_code error;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(*folder, error);
  if (error) return "Failed to create " + folder->string() + ": " + error.message();
  const std::filesystem::path file =
      *folder / platform::path_from_bytes(midi_part_file_name(sample)).value_or("slices.mid");

  auto created = OutputFile::create(file);
  if (auto* message = std::get_if<std::string>(&created)) return *message;
  // `out` refers into `created`, so `created` must stay alive and unchanged until the commit.
  OutputFile& out = std::get<OutputFile>(created);
  const std::vector<std::uint8_t> bytes = slice_part_midi(slice_part(sample, params, tempo), tempo);
  std::FILE* stream = out.stream();
  if (stream == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) {
    return "Failed to write " + file.string();
  }
  // A full count from fwrite may only mean that the stream's buffer took the bytes, so the
  // commit's result is checked too.
  auto committed = out.commit();
  if (auto* message = std::get_if<std::string>(&committed)) return *message;
  return file;
}

}  // namespace zelvo::editor
