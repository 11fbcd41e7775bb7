/*
 * Turns the bytes of a Standard MIDI File into a list of events timed in seconds, plus the song's
 * first tempo. The header is checked first, then each track chunk is parsed into two lists shared
 * by all tracks: events and tempo changes, both stamped with absolute ticks. Ticks become seconds
 * only after the last track, because a tempo change in one track also moves the events of the
 * others. Errors travel up as text, and the first one ends the parse with no partial song. The
 * file reader only gathers the bytes, within a size limit, and passes them on.
 */
#include "midi_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "base/errno_text.h"
#include "base/hex.h"
#include "platform/files.h"

namespace zelvo::cli {

using platform::OpenFailure;
using platform::RegularFile;
using platform::open_regular_file;

namespace {

// The tempo in force until a tempo event says otherwise: 60,000,000 / 500,000 = 120 beats per
// minute.
constexpr std::uint32_t kDefaultMicrosPerQuarter = 500000;
// Four bytes of 7 bits give at most 28 bits, 0x0FFFFFFF, so a quantity fits in 32 bits without
// overflow.
constexpr int kMaxQuantityBytes = 4;
// A four-byte type followed by a four-byte length, which does not count these 8 bytes.
constexpr std::size_t kChunkHeaderBytes = 8;
// Three 16-bit words: format, track count and division.
constexpr std::size_t kMinHeaderLength = 6;
constexpr std::size_t kReadBlockBytes = 64 * 1024;

// Gives two digits even for small values: 9 becomes "0x09". chunk_type_text relies on this when it
// drops the first two characters.
std::string hex(std::uint8_t value) {
  using base::kUpperHexDigits;
  return std::string("0x") + kUpperHexDigits[value >> 4] + kUpperHexDigits[value & 0x0F];
}

// Does no bounds check: the caller makes sure that `count` bytes exist at `at`, and `count` may be
// at most 4. The bytes 01 E0 give 0x01E0 = 480.
std::uint32_t read_big_endian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The caller makes sure the tag's length fits at `at`. The cast to unsigned matters where char is
// signed, since a byte of 0x80 or more would otherwise compare as a negative number.
bool has_tag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The chunk's type as text when it is printable, else in hex.
std::string chunk_type_text(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::string text = "'";
  std::string digits = "0x";
  bool printable = true;
  // Builds both forms in one pass and picks at the end. A single unprintable byte turns the whole
  // type to hex: 4D 54 72 00 gives 0x4D547200.
  for (std::size_t i = 0; i < 4; ++i) {
    const std::uint8_t byte = bytes[at + i];
    printable = printable && byte >= 0x20 && byte <= 0x7E;
    text += static_cast<char>(byte);
    digits += hex(byte).substr(2);
  }
  return printable ? text + "'" : digits;
}

// An event at its absolute tick, counted from the start of its track. 64 bits leave room for the
// sum of many 28-bit delta times.
struct TickedEvent {
  std::uint64_t tick = 0;
  params::NoteEvent event;
};

struct TempoChange {
  std::uint64_t tick = 0;
  std::uint32_t micros_per_quarter = kDefaultMicrosPerQuarter;
};

// Tempo changes gathered from every track, as seconds from the first tick.
class TempoMap {
 public:
  // Builds one segment per tempo, each with the second at which it starts, so a lookup needs no
  // walk over the earlier changes. The divisor joins ticks per quarter and microseconds per
  // second, and must not be 0; read_division rejects that value.
  TempoMap(std::vector<TempoChange> changes, std::uint32_t ticks_per_quarter)
      : tick_divisor_(static_cast<double>(ticks_per_quarter) * 1e6) {
    // Equal ticks keep file order, so the change read last is the one in force.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // A segment at tick 0 guarantees that every tick has a segment at or before it. A change at
    // tick 0 replaces its tempo.
    segments_.push_back({0, kDefaultMicrosPerQuarter, 0.0});
    for (const TempoChange& change : changes) {
      Segment& last = segments_.back();
      // Overwriting on an equal tick keeps the segment ticks strictly increasing, which the binary
      // search needs.
      if (change.tick == last.tick) {
        last.micros_per_quarter = change.micros_per_quarter;
      } else {
        // The start is timed with the previous tempo. At 480 ticks per quarter, a change at tick
        // 960 starts at 960 x 500000 / 480e6 = 1.0 second. The new segment is complete before
        // push_back runs, so `last` is not read after the vector may have moved its elements.
        segments_.push_back(
            {change.tick, change.micros_per_quarter, seconds_within(last, change.tick)});
      }
    }
  }

  double seconds_at(std::uint64_t tick) const {
    // Finds the first segment that starts after the tick; the one before it is in force. A tick
    // right on a change belongs to the new segment. Stepping back is valid because the first
    // segment starts at tick 0.
    const auto after = std::upper_bound(
        segments_.begin(), segments_.end(), tick,
        [](std::uint64_t value, const Segment& segment) { return value < segment.tick; });
    return seconds_within(*(after - 1), tick);
  }

 private:
  struct Segment {
    std::uint64_t tick;
    std::uint32_t micros_per_quarter;
    double start_seconds;
  };

  // ticks x tempo stays exact in double for any realistic file; one rounding for
  // the division.
  double seconds_within(const Segment& segment, std::uint64_t tick) const {
    // The ticks are unsigned, so `tick` must not lie before the segment. Sorting in the
    // constructor and the search in seconds_at ensure this.
    const double ticks = static_cast<double>(tick - segment.tick);
    return segment.start_seconds +
           ticks * static_cast<double>(segment.micros_per_quarter) / tick_divisor_;
  }

  double tick_divisor_;
  std::vector<Segment> segments_;
};

// How ticks become seconds: musical (ticks per quarter note, through the tempo
// map) or SMPTE (a fixed number of ticks per second).
struct Division {
  bool smpte = false;
  std::uint32_t ticks_per_quarter = 0;
  // SMPTE: seconds = ticks x smpte_numerator / smpte_denominator.
  double smpte_numerator = 1.0;
  double smpte_denominator = 1.0;
};

// Splits on the top bit of the word: clear means ticks per quarter note, set means SMPTE. A zero
// tick count is refused in both forms, since it would become a divisor of 0.
std::variant<Division, std::string> read_division(std::uint32_t word) {
  Division division;
  if ((word & 0x8000u) == 0) {
    if (word == 0) return std::string("MIDI division of 0 ticks per quarter note");
    division.ticks_per_quarter = word;
    return division;
  }
  // The high byte is a negative frame rate in two's complement. In 0xE728, 0xE7 is -25 and 0x28 is
  // 40 ticks per frame, so the denominator is 25 x 40 = 1000 and one tick lasts a millisecond.
  const auto frames_byte = static_cast<std::int8_t>(static_cast<std::uint8_t>(word >> 8));
  const int frames = -static_cast<int>(frames_byte);
  const std::uint32_t ticks_per_frame = word & 0xFFu;
  if (frames != 24 && frames != 25 && frames != 29 && frames != 30) {
    return "unknown SMPTE frame rate " + std::to_string(-frames) +
           " (expected -24, -25, -29 or -30)";
  }
  if (ticks_per_frame == 0) return std::string("SMPTE division with 0 ticks per frame");
  division.smpte = true;
  // -29 is 30 drop-frame: 29.97 = 30000/1001 frames per second.
  division.smpte_numerator = frames == 29 ? 1001.0 : 1.0;
  division.smpte_denominator =
      (frames == 29 ? 30000.0 : static_cast<double>(frames)) * static_cast<double>(ticks_per_frame);
  return division;
}

// For error texts. The caller passes channel statuses only, 0x80 to 0xEF, so the default case is
// 0xE0.
std::string_view channel_message_name(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0x80:
      return "note-off";
    case 0x90:
      return "note-on";
    case 0xA0:
      return "poly pressure";
    case 0xB0:
      return "control change";
    case 0xC0:
      return "program change";
    case 0xD0:
      return "channel pressure";
    default:
      return "pitch bend";
  }
}

// Reads one MTrk chunk's events, keeping the ones the instrument uses.
class TrackParser {
 public:
  // `begin` and `end` are offsets into the whole file, not into the chunk, so the positions in
  // error texts can be looked up in the file directly. The span does not own the bytes, which must
  // outlive the parser.
  TrackParser(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end,
              std::size_t number)
      : file_(file), pos_(begin), end_(end), number_(number) {}

  // Empty on success, else the error text.
  std::optional<std::string> parse(std::vector<TickedEvent>& events,
                                   std::vector<TempoChange>& tempos) {
    std::uint64_t tick = 0;
    // Zero can stand for "none" because every real status byte has its top bit set.
    std::uint8_t running_status = 0;  // 0: none
    while (pos_ < end_) {
      const std::size_t event_at = pos_;
      std::uint32_t delta = 0;
      if (auto error = read_quantity("delta time", delta)) return error;
      tick += delta;
      // A delta time must be followed by an event, and this check also keeps the read of the
      // status byte inside the track.
      if (pos_ == end_)
        return fail_at(event_at, "the track ends after a delta time, before its event");

      const std::size_t status_at = pos_;
      std::uint8_t status = file_[pos_];
      // A byte with its top bit clear is already the first data byte of a message that reuses the
      // last status. It is left unread here so that read_channel_message picks it up: after 90 3C
      // 64, a delta time and then 40 64 make another note-on.
      if ((status & 0x80) != 0) {
        ++pos_;
      } else if (running_status == 0) {
        return fail_at(status_at, "data byte " + hex(status) +
                                      " where a status byte is needed (no running status)");
      } else {
        status = running_status;
      }

      if (status < 0xF0) {
        running_status = status;
        if (auto error = read_channel_message(status, status_at, tick, events)) return error;
        continue;
      }
      // Meta and sysex events cancel running status.
      running_status = 0;
      if (status == 0xFF) {
        bool end_of_track = false;
        if (auto error = read_meta_event(status_at, tick, tempos, end_of_track)) return error;
        if (end_of_track) return std::nullopt;  // whatever follows in the chunk is ignored
      } else if (status == 0xF0 || status == 0xF7) {
        // Sysex content is not used. Reading its length moves the position past the data, and
        // `data_at` only satisfies the call.
        std::size_t data_at = 0;
        std::uint32_t length = 0;
        if (auto error = read_sized_data(status_at, "sysex event", data_at, length)) return error;
      } else {
        return fail_at(status_at, "status byte " + hex(status) + " is not allowed in a MIDI file");
      }
    }
    // Reached when the chunk is used up without an end-of-track event, which includes a chunk of
    // length 0.
    return "MIDI track " + std::to_string(number_) + " has no end-of-track event";
  }

 private:
  std::string fail_at(std::size_t at, std::string_view what) const {
    return "MIDI track " + std::to_string(number_) + " at byte " + std::to_string(at) + ": " +
           std::string(what);
  }

  // Reads 7 bits per byte, highest first, until a byte with its top bit clear. The bytes 81 48
  // give 1 x 128 + 72 = 200. Errors point at the first byte of the quantity, not at the one where
  // reading stopped.
  std::optional<std::string> read_quantity(std::string_view what, std::uint32_t& value) {
    const std::size_t start = pos_;
    value = 0;
    for (int count = 0; count < kMaxQuantityBytes; ++count) {
      if (pos_ == end_)
        return fail_at(start, std::string(what) + " runs past the end of the track");
      const std::uint8_t byte = file_[pos_++];
      value = (value << 7) | (byte & 0x7Fu);
      if ((byte & 0x80) == 0) return std::nullopt;
    }
    return fail_at(start, std::string(what) + " is a variable-length quantity longer than 4 bytes");
  }

  // A length quantity and that many bytes, which must lie inside the track.
  std::optional<std::string> read_sized_data(std::size_t event_at, std::string_view what,
                                             std::size_t& data_at, std::uint32_t& length) {
    if (auto error = read_quantity(std::string(what) + " length", length)) return error;
    // The length is compared with what is left before the position moves, so `pos_` stays at or
    // below `end_` and this subtraction cannot wrap.
    const std::size_t left = end_ - pos_;
    if (length > left) {
      return fail_at(event_at, std::string(what) + " length " + std::to_string(length) +
                                   " runs past the end of the track (bytes left: " +
                                   std::to_string(left) + ")");
    }
    data_at = pos_;
    pos_ += length;
    return std::nullopt;
  }

  // Handles end of track and tempo. Other types are skipped without an error, as read_sized_data
  // has already moved past their data.
  std::optional<std::string> read_meta_event(std::size_t event_at, std::uint64_t tick,
                                             std::vector<TempoChange>& tempos, bool& end_of_track) {
    if (pos_ == end_) return fail_at(event_at, "meta event runs past the end of the track");
    const std::uint8_t type = file_[pos_++];
    std::size_t data_at = 0;
    std::uint32_t length = 0;
    if (auto error = read_sized_data(event_at, "meta event", data_at, length)) return error;
    if (type == 0x2F) {
      if (length != 0) {
        return fail_at(event_at,
                       "end-of-track event of length " + std::to_string(length) + " (expected 0)");
      }
      end_of_track = true;
    } else if (type == 0x51) {
      if (length != 3) {
        return fail_at(event_at,
                       "tempo event of length " + std::to_string(length) + " (expected 3)");
      }
      // Three bytes, high first: 07 A1 20 is 500,000 microseconds per quarter note. Zero is
      // refused because the song's tempo is found by dividing by this value.
      const std::uint32_t micros = read_big_endian(file_, data_at, 3);
      if (micros == 0) return fail_at(event_at, "tempo of 0 microseconds per quarter note");
      tempos.push_back({tick, micros});
    }
    return std::nullopt;
  }

  std::optional<std::string> read_channel_message(std::uint8_t status, std::size_t event_at,
                                                  std::uint64_t tick,
                                                  std::vector<TickedEvent>& events) {
    // The low four bits hold the channel. They are dropped here, so events from all channels end
    // up in one stream.
    const std::uint8_t kind = status & 0xF0;
    // Program change and channel pressure carry one data byte, the other kinds two. A wrong count
    // would make the next delta time start at the wrong byte.
    const int data_count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    std::uint8_t data[2] = {0, 0};
    for (int i = 0; i < data_count; ++i) {
      if (pos_ == end_) {
        return fail_at(event_at, std::string(channel_message_name(status)) +
                                     " message runs past the end of the track");
      }
      const std::uint8_t byte = file_[pos_];
      // The byte is tested before the position moves, so the error names the offending byte and
      // not the start of the message.
      if ((byte & 0x80) != 0) {
        return fail_at(pos_, "status byte " + hex(byte) + " inside a " +
                                 std::string(channel_message_name(status)) + " message");
      }
      data[i] = byte;
      ++pos_;
    }
    const std::uint8_t note = data[0];
    // A note-on with velocity 0 means note-off in MIDI, so it must be caught before the plain
    // note-on case.
    if (kind == 0x80 || (kind == 0x90 && data[1] == 0)) {
      events.push_back({tick, params::NoteEvent::note_off(0, note)});
    } else if (kind == 0x90) {
      events.push_back(
          {tick, params::NoteEvent::note_on(0, note, static_cast<float>(data[1]) / 127.0f)});
    } else if (kind == 0xB0 && data[0] == 1) {
      // Controller 1, the modulation wheel, is the one controller kept. Other controllers, program
      // changes and pressure messages are read to the end and add no event.
      events.push_back(
          {tick, params::NoteEvent::control_change(0, 1, static_cast<float>(data[1]) / 127.0f)});
    } else if (kind == 0xE0) {
      // Two 7-bit halves, low half first: 00 40 gives 64 x 128 = 8192, the wheel's centre. Divided
      // by the top value 16383, that is just above 0.5.
      const unsigned value = static_cast<unsigned>(data[0]) | (static_cast<unsigned>(data[1]) << 7);
      events.push_back(
          {tick, params::NoteEvent::pitch_bend(0, static_cast<float>(value) / 16383.0f)});
    }
    return std::nullopt;
  }

  std::span<const std::uint8_t> file_;
  // Next byte to read, at most `end_`. Each read checks it against `end_` first.
  std::size_t pos_;
  std::size_t end_;
  std::size_t number_;  // from 1, as users count
};

// The earliest change; of several at its tick the last read, which is in force.
TempoChange first_tempo(const std::vector<TempoChange>& tempos) {
  // Needs a non-empty list. The changes stand in the order read, track after track, so the
  // earliest can be anywhere. With ticks 480, 0 and 0, `<=` picks the third.
  TempoChange first = tempos.front();
  for (const TempoChange& change : tempos) {
    if (change.tick <= first.tick) first = change;
  }
  return first;
}

// Keeps the events in the order they were read, one track after another, so in a file of several
// tracks the times can step back where a new track begins.
std::vector<TimedEvent> timed_events(const std::vector<TickedEvent>& events,
                                     std::vector<TempoChange> tempos, const Division& division) {
  std::vector<TimedEvent> timed;
  timed.reserve(events.size());
  if (division.smpte) {
    // Tempo changes do not move SMPTE time.
    for (const TickedEvent& event : events) {
      const double seconds =
          static_cast<double>(event.tick) * division.smpte_numerator / division.smpte_denominator;
      timed.push_back({seconds, event.event});
    }
    return timed;
  }
  const TempoMap map(std::move(tempos), division.ticks_per_quarter);
  for (const TickedEvent& event : events)
    timed.push_back({map.seconds_at(event.tick), event.event});
  return timed;
}

}  // namespace

// Checks the header field by field, then walks the chunks until the declared number of tracks has
// been read. Each length is checked against the bytes left before it is used, so `pos` does not
// pass `size`.
MidiResult parse_midi(std::span<const std::uint8_t> bytes) {
  const std::size_t size = bytes.size();
  const std::string_view header_tag = "MThd";
  // Compares only as many bytes as exist, so a file cut inside the tag, such as "MT", is reported
  // as truncated and not as another kind of file.
  const std::size_t tag_bytes = std::min(size, header_tag.size());
  if (!has_tag(bytes, 0, header_tag.substr(0, tag_bytes))) {
    return MidiError{"not a Standard MIDI File (no MThd header)"};
  }
  if (size < kChunkHeaderBytes) return MidiError{"truncated MIDI header"};
  const std::uint32_t header_length = read_big_endian(bytes, 4, 4);
  if (header_length < kMinHeaderLength) {
    return MidiError{"MIDI header length " + std::to_string(header_length) +
                     " is shorter than 6 bytes"};
  }
  // The check above makes this subtraction valid. Together with the minimum length it also
  // guarantees 14 bytes, enough for the three words read next.
  if (header_length > size - kChunkHeaderBytes) {
    return MidiError{"truncated MIDI header: length " + std::to_string(header_length) + ", only " +
                     std::to_string(size - kChunkHeaderBytes) + " bytes follow"};
  }
  const std::uint32_t format = read_big_endian(bytes, 8, 2);
  const std::uint32_t track_count = read_big_endian(bytes, 10, 2);
  if (format == 2) {
    return MidiError{
        "MIDI format 2 (independent sequences) is not supported; only formats 0 and 1"};
  }
  if (format > 2) {
    return MidiError{"unknown MIDI format " + std::to_string(format) + " (expected 0 or 1)"};
  }
  // Format 1 may declare any number of tracks. With 0 the loop below does not run and the song has
  // no events.
  if (format == 0 && track_count != 1) {
    return MidiError{"MIDI format 0 needs exactly 1 track, the header declares " +
                     std::to_string(track_count)};
  }
  auto division = read_division(read_big_endian(bytes, 12, 2));
  if (auto* error = std::get_if<std::string>(&division)) return MidiError{std::move(*error)};

  std::vector<TickedEvent> events;
  std::vector<TempoChange> tempos;
  std::size_t pos = kChunkHeaderBytes + header_length;  // extra header bytes are skipped
  std::uint32_t tracks_read = 0;
  // Bytes after the declared tracks are not looked at.
  while (tracks_read < track_count) {
    if (pos == size) {
      return MidiError{"truncated MIDI file: the header declares " + std::to_string(track_count) +
                       " tracks, found " + std::to_string(tracks_read)};
    }
    if (size - pos < kChunkHeaderBytes) {
      return MidiError{"truncated MIDI file: incomplete chunk header at byte " +
                       std::to_string(pos)};
    }
    const std::uint32_t length = read_big_endian(bytes, pos + 4, 4);
    const std::size_t left = size - pos - kChunkHeaderBytes;
    if (length > left) {
      return MidiError{"chunk " + chunk_type_text(bytes, pos) + " at byte " + std::to_string(pos) +
                       ": length " + std::to_string(length) +
                       " runs past the end of the file (bytes left: " + std::to_string(left) + ")"};
    }
    const std::size_t body = pos + kChunkHeaderBytes;
    if (has_tag(bytes, pos, "MTrk")) {
      // Counted before parsing so that error texts number the tracks from 1. Chunks of other types
      // do not add to the count.
      ++tracks_read;
      TrackParser track(bytes, body, body + length, tracks_read);
      if (auto error = track.parse(events, tempos)) return MidiError{std::move(*error)};
    }
    // The next chunk is found from the declared length, not from where the parser stopped, since a
    // track may end before its chunk does.
    pos = body + length;  // unknown chunk types are skipped
  }
  MidiSong song;
  // Has to run before the next line moves `tempos` away. A first tempo of 400,000 microseconds
  // gives 60e6 / 400000 = 150 beats per minute. With no tempo event the song keeps its default.
  if (!tempos.empty()) song.tempo = 60e6 / first_tempo(tempos).micros_per_quarter;
  song.events = timed_events(events, std::move(tempos), std::get<Division>(division));
  return song;
}

// Reads the whole file into memory and parses it. The size is checked twice, at opening and after
// reading, with the same message for both.
MidiResult read_midi_file(const std::filesystem::path& path) {
  const std::string too_large = "MIDI file exceeds 16 MiB limit";
  auto opened = open_regular_file(path, kMaxMidiFileBytes);
  if (auto* failure = std::get_if<OpenFailure>(&opened)) {
    if (failure->step == OpenFailure::Step::TooLarge) return MidiError{too_large};
    return MidiError{"Failed to open MIDI file: " + failure->text};
  }
  const RegularFile& opened_file = std::get<RegularFile>(opened);
  std::FILE* file = opened_file.file.get();

  // Read at most one byte past the limit, whatever the size said: a file may grow
  // while it is read.
  std::vector<std::uint8_t> bytes;
  // The reported size is only a hint for the allocation; the loop reads until the file ends or the
  // limit is passed.
  bytes.reserve(static_cast<std::size_t>(opened_file.size));
  std::vector<std::uint8_t> block(kReadBlockBytes);
  for (;;) {
    // Asks for a full block until the limit comes near, then for what remains up to one byte past
    // it. `bytes` cannot grow beyond that, so the subtraction does not wrap and 0 ends the loop.
    const std::size_t wanted = std::min(block.size(), kMaxMidiFileBytes + 1 - bytes.size());
    if (wanted == 0) break;
    // Cleared so that a value left by an earlier call is not reported as the cause of this read's
    // failure.
    errno = 0;
    const std::size_t got = std::fread(block.data(), 1, wanted, file);
    bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    if (got == wanted) continue;
    // A short read means either the end of the file or an error, and ferror tells them apart. EIO
    // stands in when the failed read left errno at 0.
    if (std::ferror(file)) {
      const int error = errno != 0 ? errno : EIO;
      return MidiError{"Failed to read MIDI file: " + base::errno_text(error)};
    }
    break;
  }
  if (bytes.size() > kMaxMidiFileBytes) return MidiError{too_large};
  return parse_midi(bytes);
}

}  // namespace zelvo::cli
