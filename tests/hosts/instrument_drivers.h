#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/instance_core.h"

namespace zelvo::test {

// What a host sends in one block, independent of the format: notes, pitch bend,
// modulation wheel, parameter changes and modulation. Values are 0..1: velocity,
// bend (0.5 = centre), wheel, a parameter's normalized value; a modulation amount
// is a normalized offset. Only CLAP carries modulation; the other ways drop it.
struct HostEvent {
  enum class Kind { NoteOn, NoteOff, Bend, Wheel, Param, Mod };
  Kind kind;
  std::uint32_t offset;
  int note = 0;
  float value = 0.0f;
  std::uint32_t param_id = 0;
};

struct HostBlock {
  std::uint32_t frames;
  std::vector<HostEvent> events;
  // The host's tempo for the block (CLAP's transport, VST3's process context).
  std::optional<double> tempo = std::nullopt;
};

// The instrument through one way in: the CLAP plug-in (notes as CLAP or MIDI
// events), the VST3 plug-in, or the headless engine itself.
class InstrumentDriver {
 public:
  virtual ~InstrumentDriver() = default;
  virtual bool created() const { return true; }
  virtual bool activate(double sample_rate, std::uint32_t max_block) = 0;
  virtual void deactivate() {}
  virtual void reset() = 0;

  // A block in two steps: the host's side, which fills the format's lists (and may
  // allocate), then the plug-in's, which plays them. `left` or `right` may be null,
  // as an inactive bus hands them. False when the plug-in reports an error.
  virtual void prepare(const HostBlock& block) = 0;
  virtual bool play(std::uint32_t frames, float* left, float* right) = 0;
  bool render(const HostBlock& block, float* left, float* right) {
    prepare(block);
    return play(block.frames, left, right);
  }
  // Parameter events with no audio: CLAP's flush, VST3's process without buffers.
  virtual void flush(const std::vector<HostEvent>& events) = 0;

  // A parameter's value as hosts see it, normalized.
  virtual double normalized_value(std::uint32_t param_id) = 0;
  virtual std::optional<std::string> save_state() = 0;
  virtual bool load_state(std::string_view bytes) = 0;

  // The plug-in's own core, for instances made in-process; null otherwise.
  virtual formats::InstanceCore* core() { return nullptr; }
};

enum class Way { ClapNotes, ClapMidi, Vst3, Engine };
const char* way_name(Way way);
inline void PrintTo(Way way, std::ostream* out) { *out << way_name(way); }

// Where a plug-in instance comes from: the built library loaded with dlopen, or
// the format code linked into the test (the engine is always in-process).
enum class Source { Library, InProcess };
// The host's buffers: 32-bit floats, or doubles (CLAP's data64, VST3's kSample64),
// which the driver hands back as the floats they hold.
enum class Precision { Single, Double };
std::unique_ptr<InstrumentDriver> make_driver(Way way, Source source = Source::Library,
                                              Precision precision = Precision::Single);

// Renders every block and returns left and right, one after the other, per block.
std::vector<float> render_all(InstrumentDriver& driver, const std::vector<HostBlock>& blocks);

}  // namespace zelvo::test
