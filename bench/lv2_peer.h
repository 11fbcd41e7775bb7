#pragma once

// Another sampler, an LV2 plug-in hosted through lilv, driven as a DAW would for
// the peers benchmark: control ports by symbol, notes and patch:Set messages on
// its atom input, the worker run at once on the thread that schedules it (the
// benchmark has no audio thread of its own to keep free).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zelvo::bench {

class Lv2Peer {
 public:
  // Loads the plug-in `uri` for `rate` and blocks of at most `block` frames; check
  // error() before using it.
  Lv2Peer(const std::string& uri, double rate, std::uint32_t block);
  ~Lv2Peer();
  Lv2Peer(const Lv2Peer&) = delete;
  Lv2Peer& operator=(const Lv2Peer&) = delete;

  const std::string& error() const { return error_; }

  // Sets the control input with this symbol; false if there is none.
  bool set_control(const std::string& symbol, float value);
  // Sends patch:Set of `property` to a path in the next block.
  void set_path(const std::string& property, const std::string& path);
  // Sends patch:Set of `property` to a float in the next block.
  void set_float(const std::string& property, float value);
  // A note on at the start of the next block.
  void note_on(std::uint8_t key, std::uint8_t velocity);

  // Renders `frames` (at most the block) into left and right.
  void run(float* left, float* right, std::uint32_t frames);

 private:
  struct Host;
  std::unique_ptr<Host> host_;
  std::string error_;
};

}  // namespace zelvo::bench
