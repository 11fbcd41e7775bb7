/*
 * Checks the MIDI file reader against files assembled byte by byte in memory. Small builders nest
 * from the inside out: event bytes go into a track chunk, which is joined to a header chunk, and
 * the result goes to parse_midi. That returns either a song, with its timed events and first
 * tempo, or an error with a message, and two helpers unwrap the one a test expects. Times are
 * worked out by hand from ticks, division and tempo and mostly compared exactly. The last tests go
 * through read_midi_file and real files, for the size limit and for open errors.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "zelvo/midi_file.h"

namespace zelvo::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = params::NoteEvent::Kind;

// A tiny Standard MIDI File writer: the tests spell out the track bytes.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Writes the low count bytes of value, most significant first, as MIDI files store numbers:
// be(480, 2) gives 0x01 0xE0. Higher bytes are dropped without notice, so value has to fit in
// count bytes.
Bytes be(std::uint32_t value, int count) {
  Bytes out;
  for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return out;
}

// The length field is taken from the body and so is right by construction. Tests that need a wrong
// length spell out the chunk's bytes themselves.
Bytes chunk(const std::string& type, const Bytes& body) {
  return cat(
      {Bytes(type.begin(), type.end()), be(static_cast<std::uint32_t>(body.size()), 4), body});
}

// The track count is only what the header declares; nothing ties it to the chunks that follow,
// which lets a test declare 2 tracks and supply 1. The chunk is 14 bytes long: 4 of type, 4 of
// length and 6 of body.
Bytes header(std::uint32_t format, std::uint32_t tracks, std::uint32_t division) {
  return chunk("MThd", cat({be(format, 2), be(tracks, 2), be(division, 2)}));
}

Bytes track(const Bytes& events) { return chunk("MTrk", events); }

// The first byte is the event's delta time of 0, so this can directly follow a complete event.
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Unlike kEndOfTrack this has no delta time, so callers must put one in front, such as {0x00}. The
// three value bytes hold microseconds per quarter note; 60000000 divided by that value gives beats
// per minute.
Bytes tempo(std::uint32_t micros_per_quarter) {
  return cat({{0xFF, 0x51, 0x03}, be(micros_per_quarter, 3)});
}

// Adds the end-of-track event itself, so events must not bring their own. Tests of a track that
// breaks off use track() directly, because the four added bytes would be read as the rest of the
// unfinished event.
Bytes format0(const Bytes& events, std::uint32_t division = 480) {
  return cat({header(0, 1, division), track(cat({events, kEndOfTrack}))});
}

// An error is recorded as a failure but does not stop the test, since ADD_FAILURE is not fatal.
// The caller then gets an empty list, so it must check the size before it indexes.
std::vector<TimedEvent> parse_ok(const Bytes& bytes) {
  auto result = parse_midi(bytes);
  if (auto* error = std::get_if<MidiError>(&result)) {
    ADD_FAILURE() << "unexpected error: " << error->message;
    return {};
  }
  return std::get<MidiSong>(std::move(result)).events;
}

// Returns an empty string when the file parses, so a test that expects some text also fails if a
// bad file is accepted.
std::string parse_error(const Bytes& bytes) {
  const auto result = parse_midi(bytes);
  const auto* error = std::get_if<MidiError>(&result);
  return error != nullptr ? error->message : "";
}

std::vector<double> times_of(const std::vector<TimedEvent>& events) {
  std::vector<double> times;
  for (const TimedEvent& event : events) times.push_back(event.seconds);
  return times;
}

// Delta times are variable-length: seven bits per byte, with the high bit set on each byte but the
// last. 0x83 0x60 is therefore 3 * 128 + 96 = 480 ticks. An event that starts with a byte below
// 0x80 reuses the status byte before it.
TEST(MidiFile, ReadsNotesBendAndModWheelWithRunningStatus) {
  // 480 ticks per quarter at the default 120 bpm: 480 ticks = 0.5 s.
  const auto events = parse_ok(format0({
      0x00, 0x91, 60,  100,  // note-on, channel 2
      0x83, 0x60, 64,  127,  // running status: note-on 64 at tick 480
      0x00, 60,   0,         // running status: velocity 0 is a note-off
      0x00, 0x80, 64,  90,   // note-off with a release velocity
      0x00, 0xE0, 0,   64,   // pitch bend 8192: centre
      0x00, 127,  127,       // running status: bend 16383
      0x00, 0,    0,         // bend 0
      0x60, 0xB5, 1,   64,   // CC1 at tick 576
  }));
  // Has to be fatal: the loop below indexes kinds by event number, and the later checks index
  // events up to 7.
  ASSERT_EQ(events.size(), 8u);
  const Kind kinds[] = {Kind::NoteOn,    Kind::NoteOn,    Kind::NoteOff,   Kind::NoteOff,
                        Kind::PitchBend, Kind::PitchBend, Kind::PitchBend, Kind::ControlChange};
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].event.kind, kinds[i]) << i;
  EXPECT_EQ(events[0].event.note, 60);
  EXPECT_EQ(events[0].event.value, 100.0f / 127.0f);
  EXPECT_EQ(events[1].event.note, 64);
  EXPECT_EQ(events[1].event.value, 1.0f);
  EXPECT_EQ(events[2].event.note, 60);
  EXPECT_EQ(events[3].event.note, 64);
  // The 14-bit bend is divided by its maximum, 16383, so that both ends land exactly on 0 and 1.
  // The centre is then slightly above one half, about 0.50003, hence the tolerance in the next
  // check.
  EXPECT_EQ(events[4].event.value, 8192.0f / 16383.0f);
  EXPECT_NEAR(events[4].event.value, 0.5f, 1e-4f);
  EXPECT_EQ(events[5].event.value, 1.0f);
  EXPECT_EQ(events[6].event.value, 0.0f);
  EXPECT_EQ(events[7].event.controller, 1);
  EXPECT_EQ(events[7].event.value, 64.0f / 127.0f);
  // The last event is 0x60 = 96 ticks after tick 480, and 576 / 480 * 0.5 s = 0.6 s.
  EXPECT_EQ(times_of(events), (std::vector<double>{0.0, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.6}));
}

// Dropped messages must still be consumed at their right length, or the bytes after them would be
// misread. Program change and channel pressure have one data byte, the other channel messages here
// two. The volume message also has to set the running status although it is dropped, because the
// sustain pedal event relies on it.
TEST(MidiFile, DropsOtherEventsAndSkipsSysexAndMeta) {
  const auto events = parse_ok(format0({
      0x00, 0xFF, 0x03, 0x04, 'L',  'e',  'a', 'd',  // track name
      0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7,            // sysex
      0x00, 0xF7, 0x02, 0x01, 0x02,                  // escaped sysex
      0x00, 0xB0, 7,    100,                         // volume
      0x00, 64,   127,                               // running status: sustain pedal
      0x00, 0xC0, 5,                                 // program change
      0x00, 0xD0, 40,                                // channel pressure
      0x00, 0xA0, 60,   30,                          // poly pressure
      0x00, 0xFF, 0x58, 0x04, 4,    2,    24,  8,    // time signature
      0x78, 0x90, 72,   64,                          // the one kept event, tick 120
  }));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event.kind, Kind::NoteOn);
  EXPECT_EQ(events[0].event.note, 72);
  // Everything before the note has a delta time of 0, so 0x78 = 120 ticks alone count: 120 / 480 *
  // 0.5 s.
  EXPECT_EQ(events[0].seconds, 0.125);
}

TEST(MidiFile, TempoChangeMidTrackMovesLaterEventsOnly) {
  const auto events = parse_ok(format0({
      0x00, 0x90, 60,   100,                     // 0 s
      0x83, 0x60, 0x80, 60,   0,                 // tick 480: 0.5 s at 120 bpm
      0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // tempo 1000000 us at tick 480
      0x83, 0x60, 0x90, 62,   100,               // tick 960: 0.5 + 1.0 s
      0x81, 0x70, 0x80, 62,   0,                 // tick 1200: 1.5 + 0.5 s
  }));
  // The event at tick 480 keeps its 0.5 s because the tempo change at that tick only affects the
  // ticks after it. From there a quarter lasts 1 s: 480 ticks add 1.0 s, and the final 0x81 0x70 =
  // 240 ticks add 0.5 s.
  EXPECT_EQ(times_of(events), (std::vector<double>{0.0, 0.5, 1.5, 2.0}));
}

TEST(MidiFile, Format1TempoMapFromAnyTrackAppliesToAllInFileOrder) {
  // Tempo track: 250000 us per quarter, then 1000000 from tick 960. A tempo change
  // in the last track (back to 500000 at tick 1920) still moves track 2's late note.
  const Bytes tempo_track = cat({{0x00}, tempo(250000), {0x87, 0x40}, tempo(1000000), kEndOfTrack});
  // Deltas add up within a track: 480, then 960, then 0x8F 0x00 = 1920 more, which makes 2880. The
  // last stretch crosses the tempo change at tick 1920, so it splits into 960 ticks at 1 s per
  // quarter and 960 at 0.5 s.
  const Bytes notes = cat({{0x83, 0x60, 0x90, 60, 100,   // tick 480: 0.25 s
                            0x83, 0x60, 0x80, 60, 0,     // tick 960: 0.5 s
                            0x8F, 0x00, 0x90, 67, 100},  // tick 2880: 0.5 + 2.0 + 1.0 s
                           kEndOfTrack});
  const Bytes late_tempo = cat({{0x8F, 0x00}, tempo(500000), {0x00, 0x90, 48, 1}, kEndOfTrack});
  const auto events =
      parse_ok(cat({header(1, 3, 480), track(tempo_track), track(notes), track(late_tempo)}));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].event.note, 60);
  EXPECT_EQ(events[2].event.note, 67);
  EXPECT_EQ(events[3].event.note, 48);  // last in file order, though earlier in time
  // The list is not sorted by time: 2.5 follows 3.5 because events stay grouped by track. Code
  // that plays these events cannot assume rising times across tracks.
  EXPECT_EQ(times_of(events), (std::vector<double>{0.25, 0.5, 3.5, 2.5}));
}

// The tempo a render plays sync at: the earliest of the file, whatever track it
// is in; of two at one tick, the one in force.
TEST(MidiFile, TheFirstTempoIsTheSongsTempo) {
  // Has no end-of-track event, as format0 adds one.
  const Bytes note = {0x00, 0x90, 60, 100};
  const Bytes later_track = cat({{0x00}, tempo(600000), kEndOfTrack});  // 100 bpm at tick 0
  // Without a tempo event bpm is empty rather than the default 120, so a caller can tell the two
  // apart. In the last case the first track's tempo sits at tick 480 and the second track's at
  // tick 0, so the second wins with 60000000 / 600000 = 100.
  const struct {
    const char* name;
    Bytes file;
    std::optional<double> bpm;
  } cases[] = {
      {"none", format0(note), std::nullopt},
      {"at the start", format0(cat({{0x00}, tempo(428571), note})), 60e6 / 428571},
      {"after a note", format0(cat({note, {0x83, 0x60}, tempo(1000000)})), 60.0},
      {"two at one tick", format0(cat({{0x00}, tempo(1000000), {0x00}, tempo(400000)})), 150.0},
      {"earlier in a later track",
       cat({header(1, 2, 480), track(cat({{0x83, 0x60}, tempo(250000), kEndOfTrack})),
            track(later_track)}),
       100.0},
  };
  for (const auto& c : cases) {
    const auto result = parse_midi(c.file);
    ASSERT_TRUE(std::holds_alternative<MidiSong>(result)) << c.name;
    EXPECT_EQ(std::get<MidiSong>(result).tempo, c.bpm) << c.name;
  }
}

TEST(MidiFile, SkipsUnknownChunksExtraHeaderBytesAndDataAfterTheTracks) {
  // The body is 8 bytes instead of 6: format 0, 1 track, 0x01E0 = 480 ticks per quarter, then two
  // extra bytes. The reader has to use the declared length to find the next chunk.
  const Bytes long_header = chunk("MThd", {0x00, 0x00, 0x00, 0x01, 0x01, 0xE0, 0xAA, 0xBB});
  // The unknown chunk does not count as the one declared track. The note-on cut short after the
  // end-of-track event would be an error if it were read, and so would the three trailing bytes,
  // which are too few for a chunk header.
  const Bytes bytes = cat({long_header,
                           chunk("XFIH", {1, 2, 3}),
                           track(cat({{0x00, 0x90, 60, 100}, kEndOfTrack, {0x00, 0x90}})),
                           {0x00, 0x00, 0x00}});
  const auto events = parse_ok(bytes);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event.note, 60);
}

TEST(MidiFile, SmpteDivisionIgnoresTempo) {
  struct Case {
    // Held as a negative number in two's complement: 0xE8 is 232 - 256 = -24. The value -29 stands
    // for 30000 / 1001 frames per second, which is where the factor 1001 below comes from.
    std::uint8_t frames_byte;  // minus the frame rate
    std::uint8_t ticks_per_frame;
    double expected;  // seconds at tick 1000
  };
  const Case cases[] = {
      {0xE8, 40, 1000.0 / 960.0},                // 24 fps
      {0xE7, 40, 1.0},                           // 25 fps
      {0xE3, 100, 1000.0 * 1001.0 / 3000000.0},  // 29.97 fps
      {0xE2, 80, 1000.0 / 2400.0},               // 30 fps
  };
  for (const Case& c : cases) {
    const std::uint32_t division = (std::uint32_t{c.frames_byte} << 8) | c.ticks_per_frame;
    // 0x87 0x68 is 7 * 128 + 104 = 1000 ticks. The tempo event is there to be ignored: an SMPTE
    // division fixes the length of a tick by itself, for example 25 * 40 = 1000 ticks per second.
    const auto events =
        parse_ok(format0(cat({{0x00}, tempo(100000), {0x87, 0x68, 0x90, 60, 100}}), division));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_DOUBLE_EQ(events[0].seconds, c.expected) << int{c.frames_byte};
  }
}

TEST(MidiFile, RejectsMalformedFilesWithOneLineErrors) {
  const Bytes note = {0x00, 0x90, 60, 100};
  struct Case {
    const char* name;
    Bytes bytes;
    std::string expected;  // part of the message
  };
  // Cases whose track must end inside an event are built with track(), the others mostly with
  // format0. Some numbers in the messages come from the bytes: 0x83 0x00 is a length of 384, 0xE9
  // is -23, and the JUNK chunk starts at byte 14, right after the header. Meta and sysex events
  // clear the running status, so the note data after them has no status to reuse.
  const Case cases[] = {
      {"empty", {}, "truncated MIDI header"},
      {"short header", {'M', 'T', 'h', 'd', 0, 0}, "truncated MIDI header"},
      {"wrong magic", cat({chunk("RIFF", {0, 0, 0, 1, 0, 96})}), "not a Standard MIDI File"},
      {"header length 4", chunk("MThd", {0, 0, 0, 1}), "header length 4"},
      {"header past end", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1},
       "truncated MIDI header"},
      {"format 2", cat({header(2, 1, 96), track(kEndOfTrack)}), "format 2"},
      {"format 3", cat({header(3, 1, 96), track(kEndOfTrack)}), "unknown MIDI format 3"},
      {"format 0 with 2 tracks", cat({header(0, 2, 96), track(kEndOfTrack), track(kEndOfTrack)}),
       "exactly 1 track"},
      {"0 ticks per quarter", format0(note, 0), "0 ticks per quarter"},
      {"SMPTE -23 fps", format0(note, 0xE928), "SMPTE frame rate -23"},
      {"SMPTE 0 ticks per frame", format0(note, 0xE700), "0 ticks per frame"},
      {"missing track", cat({header(1, 2, 96), track(kEndOfTrack)}), "declares 2 tracks, found 1"},
      {"partial chunk header", cat({header(1, 2, 96), track(kEndOfTrack), {'M', 'T'}}),
       "incomplete chunk header"},
      {"track length past end",
       cat({header(0, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 9}, kEndOfTrack}),
       "length 9 runs past the end of the file"},
      {"unknown chunk past end", cat({header(0, 1, 96), {'J', 'U', 'N', 'K', 0, 1, 0, 0, 7}}),
       "'JUNK' at byte 14"},
      {"delta time of 5 bytes", format0({0x81, 0x81, 0x81, 0x81, 0x00, 0x90, 60, 1}),
       "longer than 4 bytes"},
      {"delta time cut by the track end", cat({header(0, 1, 96), track({0x00, 0x90, 60, 1, 0x81})}),
       "delta time runs past the end of the track"},
      {"no previous status", format0({0x00, 60, 100}), "no running status"},
      {"running status after meta", format0(cat({note, {0x00}, tempo(400000), {0x00, 62, 100}})),
       "no running status"},
      {"running status after sysex", format0(cat({note, {0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 100}})),
       "no running status"},
      {"note-on cut by the track end", cat({header(0, 1, 96), track({0x00, 0x90, 60})}),
       "note-on message runs past the end of the track"},
      {"event missing after delta", cat({header(0, 1, 96), track({0x00, 0x90, 60, 1, 0x00})}),
       "before its event"},
      {"status byte inside a message", format0({0x00, 0xE0, 0x10, 0x90, 60, 1}),
       "status byte 0x90 inside a pitch bend message"},
      {"meta length past track end", cat({header(0, 1, 96), track({0x00, 0xFF, 0x01, 0x05, 'a'})}),
       "meta event length 5 runs past the end of the track (bytes left: 1)"},
      {"sysex length past track end", cat({header(0, 1, 96), track({0x00, 0xF0, 0x83, 0x00, 1})}),
       "sysex event length 384 runs past the end of the track"},
      {"meta length of 5 bytes", format0({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       "meta event length is a variable-length quantity longer than 4 bytes"},
      {"missing end of track", cat({header(0, 1, 96), track(note)}), "has no end-of-track event"},
      {"empty track", cat({header(0, 1, 96), track({})}), "has no end-of-track event"},
      {"end of track in second track", cat({header(1, 2, 96), track(kEndOfTrack), track(note)}),
       "MIDI track 2 has no end-of-track event"},
      {"tempo of 2 bytes", format0({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1}),
       "tempo event of length 2"},
      {"tempo of 0", format0(cat({{0x00}, tempo(0)})), "tempo of 0"},
      {"end of track with data", cat({header(0, 1, 96), track({0x00, 0xFF, 0x2F, 0x01, 0x00})}),
       "end-of-track event of length 1"},
      {"system common byte", format0({0x00, 0xF2, 0x00, 0x00}), "status byte 0xF2 is not allowed"},
      {"realtime byte", format0({0x00, 0xF8}), "status byte 0xF8 is not allowed"},
  };
  for (const Case& c : cases) {
    const std::string message = parse_error(c.bytes);
    // No expected text is empty, so the empty message of a file that parsed cannot match and the
    // case fails.
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": got '" << message << "'";
    EXPECT_EQ(message.find('\n'), std::string::npos) << c.name;
  }
}

TEST(MidiFile, ErrorsNameTheTrackAndByte) {
  // Header 14 bytes, track header 8: the data byte sits at byte 22 + 1.
  EXPECT_EQ(parse_error(format0({0x00, 60, 100})),
            "MIDI track 1 at byte 23: data byte 0x3C where a status byte is needed "
            "(no running status)");
}

// Each test gets a fresh fixture object, and with it its own directory.
class MidiFileOnDisk : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    auto path = dir_ / name;
    // Binary mode keeps a 0x0A byte from being written as two bytes on Windows. The stream closes
    // when write returns, so the bytes are in the file before a test resizes or reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  test::TempDir dir_;
};

TEST_F(MidiFileOnDisk, ReadsUpTo16MiBAndRefusesLarger) {
  const auto path = write("song.mid", format0({0x00, 0x90, 60, 100}));
  // Padding after the declared track is not looked at.
  std::filesystem::resize_file(path, kMaxMidiFileBytes);
  auto result = read_midi_file(path);
  // The streamed message is evaluated only if the assertion fails; on success std::get<MidiError>
  // would throw, as the variant then holds a song.
  ASSERT_TRUE(std::holds_alternative<MidiSong>(result)) << std::get<MidiError>(result).message;
  EXPECT_EQ(std::get<MidiSong>(result).events.size(), 1u);

  std::filesystem::resize_file(path, kMaxMidiFileBytes + 1);
  result = read_midi_file(path);
  ASSERT_TRUE(std::holds_alternative<MidiError>(result));
  EXPECT_EQ(std::get<MidiError>(result).message, "MIDI file exceeds 16 MiB limit");
}

TEST_F(MidiFileOnDisk, ReportsOpenAndParseErrors) {
  const auto missing = read_midi_file(dir_ / "missing.mid");
  ASSERT_TRUE(std::holds_alternative<MidiError>(missing));
  // Only the start is compared, leaving the rest of the message open.
  EXPECT_EQ(std::get<MidiError>(missing).message.rfind("Failed to open MIDI file: ", 0), 0u);

  const auto text = read_midi_file(write("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'}));
  ASSERT_TRUE(std::holds_alternative<MidiError>(text));
  // Five bytes are too few for a header, yet the error is about the wrong magic and not about
  // truncation. A short file that does begin with MThd is reported as truncated instead.
  EXPECT_EQ(std::get<MidiError>(text).message, "not a Standard MIDI File (no MThd header)");
}

}  // namespace
}  // namespace zelvo::cli
