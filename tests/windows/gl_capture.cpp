/*
 * Gets a picture of an OpenGL window by handing the job to a Unix script and reading back what it
 * leaves on disk. The two sides share only files named after one base path: the script is started
 * with the size and that base, a ".done" file signals the end, and the ".ppm" is then parsed into
 * the RGB bytes that pixel lookups and colour counts use. A failed start, a timeout or an
 * unreadable picture all give an empty result.
 */
#include "windows/gl_capture.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zelvo::test {
namespace {

// Wine shows the Unix file system as drive Z:.
std::filesystem::path seen_from_wine(const std::string& unix_path) {
  // "/tmp/a.ppm" becomes "Z:\tmp\a.ppm".
  return std::filesystem::path("Z:" + unix_path).make_preferred();
}

// A binary PPM (P6) with 8-bit channels, as ImageMagick writes it.
bool read_ppm(const std::filesystem::path& file, unsigned& width, unsigned& height,
              std::vector<std::uint8_t>& rgb) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  unsigned max = 0;
  if (!(in >> magic >> width >> height >> max) || magic != "P6" || max != 255) return false;
  in.get();  // the one whitespace after the header
  // Widened before multiplying, so the product is not cut to 32 bits; 400 by 300 needs 360000
  // bytes, and a shorter file fails the read.
  rgb.resize(std::size_t{width} * height * 3);
  return static_cast<bool>(
      in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size())));
}

}  // namespace

Rgb GlCapture::at(unsigned x, unsigned y) const {
  // Rows lie top to bottom without padding: at width 400, pixel (2, 1) starts at byte 1206.
  // Nothing checks the range, so callers must stay inside the picture.
  const std::size_t i = (std::size_t{y} * width_ + x) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

std::optional<GlCapture> GlCapture::take(unsigned width, unsigned height,
                                         const std::string& unix_base,
                                         const std::function<void()>& wait) {
  const std::filesystem::path done = seen_from_wine(unix_base + ".done");
  std::error_code ignored;
  // A marker left by an earlier run would end the wait below at once.
  std::filesystem::remove(done, ignored);
  std::filesystem::remove(seen_from_wine(unix_base + ".ppm"), ignored);

  // Wine starts Unix programs for CreateProcess, but gives no handle to wait on.
  std::wstring command = L"\"" + seen_from_wine(ZELVO_CAPTURE_SCRIPT).wstring() + L"\" " +
                         std::to_wstring(width) + L" " + std::to_wstring(height) + L" \"" +
                         std::filesystem::path(unix_base).wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return std::nullopt;
  }
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(done, ignored)) {
    // Checked only between calls of `wait`, so each call has to return soon.
    if (std::chrono::steady_clock::now() > limit) return std::nullopt;
    wait();
  }
  GlCapture shot;
  if (!read_ppm(seen_from_wine(unix_base + ".ppm"), shot.width_, shot.height_, shot.rgb_)) {
    return std::nullopt;
  }
  return shot;
}

int count(const GlCapture& shot, Rgb colour, int left, int top, int right, int bottom) {
  int n = 0;
  // Clipped to the picture, which keeps at() in range: a left of -5 starts at 0, and an empty
  // rectangle counts 0.
  for (int y = std::max(top, 0); y < std::min(bottom, static_cast<int>(shot.height())); ++y) {
    for (int x = std::max(left, 0); x < std::min(right, static_cast<int>(shot.width())); ++x) {
      n += shot.at(static_cast<unsigned>(x), static_cast<unsigned>(y)) == colour;
    }
  }
  return n;
}

}  // namespace zelvo::test
