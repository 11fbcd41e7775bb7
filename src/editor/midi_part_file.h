#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "instrument/sampler_params.h"
#include "sample/sample_data.h"

namespace zelvo::editor {

// "Amen Break.mid" for "Amen Break.wav": the part's file name after the sample's,
// with what no file name may hold replaced.
std::string midi_part_file_name(const sample::SampleData& sample);

// Writes the sample's slices as a MIDI part (instrument/slice_part.h) at `tempo`
// into the user's cache folder, made when missing, replacing a part of the same
// name whole; the file, or the system's text for why it could not be written.
std::variant<std::filesystem::path, std::string> write_midi_part(
    const sample::SampleData& sample, const instrument::SamplerParams& params, double tempo);

}  // namespace zelvo::editor
