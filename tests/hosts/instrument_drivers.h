#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::test {

// What a host sends in one block, independent of the format: notes, pitch bend,
// modulation wheel and parameter changes. Values are 0..1: velocity, bend (0.5 =
// centre), wheel, and a parameter's normalized value.
struct HostEvent {
  enum class Kind { NoteOn, NoteOff, Bend, Wheel, Param };
  Kind kind;
  std::uint32_t offset;
  int note = 0;
  float value = 0.0f;
  std::uint32_t param_id = 0;
};

struct HostBlock {
  std::uint32_t frames;
  std::vector<HostEvent> events;
};

// The instrument through one way in: the CLAP plug-in (notes as CLAP or MIDI
// events), the VST3 plug-in, or the headless engine itself.
class InstrumentDriver {
 public:
  virtual ~InstrumentDriver() = default;
  virtual bool activate(double sample_rate, std::uint32_t max_block) = 0;
  // Renders one block into `left` and `right`, `block.frames` samples each.
  virtual void render(const HostBlock& block, float* left, float* right) = 0;
  virtual std::optional<std::string> save_state() = 0;
  virtual bool load_state(std::string_view bytes) = 0;
};

enum class Way { ClapNotes, ClapMidi, Vst3, Engine };
const char* way_name(Way way);
inline void PrintTo(Way way, std::ostream* out) { *out << way_name(way); }
std::unique_ptr<InstrumentDriver> make_driver(Way way);

// Renders every block and returns left and right, one after the other, per block.
std::vector<float> render_all(InstrumentDriver& driver, const std::vector<HostBlock>& blocks);

}  // namespace zelvo::test
