// The header's ready-made stdio callbacks would be unused statics here.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "sample/stream_decoders.h"

namespace zelvo::sample {

using platform::seek_file;

namespace {

// Most frames taken from the decoder per read; a Vorbis packet yields at most 4096.
constexpr int kFramesPerRead = 4096;

constexpr std::size_t kPageHeaderBytes = 27;  // before the segment table
constexpr std::uintmax_t kTailScanBytes = 64 * 1024;

// The texts users saw for these failures when libsndfile read Ogg as well.
constexpr std::string_view kMalformedText = "Supported file format but file is malformed.";
constexpr std::string_view kUnknownCodecText = "File contains data in an unimplemented format.";

constexpr std::string_view kReadErrorText = "Failed to read the file.";

// Codecs other than Vorbis that an Ogg stream may carry, by the first bytes of their
// first header packet.
struct OtherCodec {
  std::string_view magic;
  const char* name;
};
constexpr std::array<OtherCodec, 4> kOtherCodecs = {{
    {"OpusHead", "Opus"},
    {"\x7f"
     "FLAC",
     "FLAC"},
    {"fLaC", "FLAC"},
    {"Speex   ", "Speex"},
}};
constexpr std::string_view kVorbisIdMagic = "\x01vorbis";

class VorbisFile {
 public:
  VorbisFile() = default;
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;
  // Also right after a failed open: the library has cleared the struct then, and
  // clearing a cleared one does nothing.
  ~VorbisFile() { ov_clear(&file_); }

  OggVorbis_File* get() { return &file_; }

 private:
  OggVorbis_File file_{};
};

std::size_t read_callback(void* buffer, std::size_t size, std::size_t count, void* user) {
  auto* file = static_cast<std::FILE*>(user);
  errno = 0;
  const std::size_t got = std::fread(buffer, size, count, file);
  // libvorbisfile tells a read error from the end of the file by errno alone.
  if (got == 0 && std::ferror(file) && errno == 0) errno = EIO;
  return got;
}

std::uint64_t little_endian(const unsigned char* bytes, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// What the page at the start of the file says, unverified: it only serves a
// reservation hint and the codec's name in an error.
struct FirstPage {
  std::uint32_t serial = 0;
  std::string packet_prefix;  // the first bytes (at most 8) of its first packet
};

std::optional<FirstPage> read_first_page(std::FILE* file) {
  std::array<unsigned char, kPageHeaderBytes + 255> header{};
  if (!seek_file(file, 0, SEEK_SET) ||
      std::fread(header.data(), 1, kPageHeaderBytes, file) != kPageHeaderBytes) {
    return std::nullopt;
  }
  const std::size_t segments = header[26];
  if (std::fread(header.data() + kPageHeaderBytes, 1, segments, file) != segments) {
    return std::nullopt;
  }
  std::size_t packet_bytes = 0;
  for (std::size_t i = 0; i < segments; ++i) {
    packet_bytes += header[kPageHeaderBytes + i];
    if (header[kPageHeaderBytes + i] < 255) break;
  }
  FirstPage page;
  page.serial = static_cast<std::uint32_t>(little_endian(header.data() + 14, 4));
  page.packet_prefix.resize(std::min<std::size_t>(packet_bytes, 8));
  page.packet_prefix.resize(
      std::fread(page.packet_prefix.data(), 1, page.packet_prefix.size(), file));
  return page;
}

// The end position, in frames, that the last page of stream `serial` within the
// file's last 64 KiB declares; -1 when none does. The stream is read without
// seeking, so this is the only length known up front (a reservation hint).
std::int64_t declared_end(std::FILE* file, std::uintmax_t file_size, std::uint32_t serial) {
  const std::uintmax_t start = file_size > kTailScanBytes ? file_size - kTailScanBytes : 0;
  if (!seek_file(file, static_cast<std::int64_t>(start), SEEK_SET)) return -1;
  std::vector<unsigned char> tail(static_cast<std::size_t>(file_size - start));
  tail.resize(std::fread(tail.data(), 1, tail.size(), file));
  for (std::size_t end = tail.size(); end >= kPageHeaderBytes; --end) {
    const unsigned char* page = tail.data() + (end - kPageHeaderBytes);
    if (std::memcmp(page, "OggS", 4) != 0 || little_endian(page + 14, 4) != serial) continue;
    // -1 on a page where no packet ends.
    const auto granule = static_cast<std::int64_t>(little_endian(page + 6, 8));
    if (granule >= 0) return granule;
  }
  return -1;
}

// libvorbisfile found no Vorbis stream: name the codec when it is a known one.
DecodeError not_vorbis_error(const std::optional<FirstPage>& first_page) {
  const std::string_view packet =
      first_page ? std::string_view(first_page->packet_prefix) : std::string_view();
  for (const OtherCodec& codec : kOtherCodecs) {
    if (packet.starts_with(codec.magic)) {
      return DecodeError{std::string("Failed to create decoder: ") + codec.name +
                         " in Ogg is not supported"};
    }
  }
  // A Vorbis header that the library did not take (a first page not marked as a
  // stream's beginning, say) is a broken header.
  const std::string_view text =
      packet.starts_with(kVorbisIdMagic) ? kMalformedText : kUnknownCodecText;
  return DecodeError{"Unsupported audio format: " + std::string(text)};
}

DecodeError open_error(int code, const std::optional<FirstPage>& first_page) {
  switch (code) {
    case OV_ENOTVORBIS:
      return not_vorbis_error(first_page);
    case OV_EREAD:
      return DecodeError{"Unsupported audio format: " + std::string(kReadErrorText)};
    default:  // OV_EBADHEADER, OV_EVERSION, OV_EFAULT
      return DecodeError{"Unsupported audio format: " + std::string(kMalformedText)};
  }
}

}  // namespace

bool starts_with_ogg_page(std::FILE* file) {
  std::array<char, 4> capture{};
  const bool ogg = std::fread(capture.data(), 1, capture.size(), file) == capture.size() &&
                   std::memcmp(capture.data(), "OggS", capture.size()) == 0;
  // Also clears the end-of-file mark of a file shorter than the pattern.
  seek_file(file, 0, SEEK_SET);
  return ogg;
}

StreamResult decode_vorbis_stream(std::FILE* file, std::uintmax_t file_size, std::stop_token stop) {
  const std::optional<FirstPage> first_page = read_first_page(file);
  const std::int64_t end_hint = first_page ? declared_end(file, file_size, first_page->serial) : -1;
  if (!seek_file(file, 0, SEEK_SET)) {
    return DecodeError{"Unsupported audio format: " + std::string(kReadErrorText)};
  }
  // No seek callbacks: the library reads front to back. The first logical stream is
  // the track; a seekable open would parse every chained stream first and fail the
  // whole file for a broken one that is never played (and libvorbisfile 1.3.7 then
  // loses a first stream whose audio fits in one page).
  const ov_callbacks callbacks{read_callback, nullptr, nullptr, nullptr};
  VorbisFile vorbis;
  OggVorbis_File* vf = vorbis.get();
  if (const int code = ov_test_callbacks(file, vf, nullptr, 0, callbacks); code != 0) {
    return open_error(code, first_page);
  }
  if (const int code = ov_test_open(vf); code != 0) return open_error(code, first_page);
  const vorbis_info* info = ov_info(vf, -1);
  if (info == nullptr || info->channels < 1) return DecodeError{"No audio track found"};

  DecodedStream stream;
  // The library refuses a rate below 1, so the fallback is for completeness.
  stream.sample_rate = info->rate > 0 ? static_cast<float>(info->rate) : kUndeclaredSampleRate;
  const std::uint64_t cap = frame_cap_for(stream.sample_rate);
  StereoFrameSink sink(cap);
  sink.reserve(frames_to_reserve(end_hint, cap, file_size * kReserveFramesPerCompressedByte));

  // The decoder hands out one array per channel; the first two are interleaved here.
  std::vector<float> stereo(2 * static_cast<std::size_t>(kFramesPerRead));
  for (;;) {
    if (stop.stop_requested()) return cancelled_decode();
    float** channels = nullptr;
    int link = 0;
    const long frames = ov_read_float(vf, &channels, kFramesPerRead, &link);
    // A hole (lost or broken pages) is skipped like a packet that fails to decode.
    if (frames == OV_HOLE) continue;
    // End of stream, a read error and a broken stream all end decoding, and so does
    // the next chained stream (another track); what was read stays.
    if (frames <= 0 || link != 0 || channels == nullptr) break;
    const auto count = static_cast<std::size_t>(frames);
    bool more = false;
    if (info->channels == 1) {
      more = sink.append(channels[0], count, 1);
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        stereo[2 * i] = channels[0][i];
        stereo[2 * i + 1] = channels[1][i];
      }
      more = sink.append(stereo.data(), count, 2);
    }
    if (!more) break;
  }
  sink.take(stream.left, stream.right);
  return stream;
}

}  // namespace zelvo::sample
