#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/load_status.h"
#include "platform/text_case.h"

namespace zelvo::editor {

using namespace zelvo::sample;

namespace {

// "·" spelled as its UTF-8 bytes, so that the texts are checked byte for byte.
#define DOT "\xC2\xB7"

TEST(LoadStatus, StartsWithTheIdleText) {
  EXPECT_EQ(LoadStatus().text(), "SAMPLER ENGINE " DOT " DRAG WAV/MP3/OGG OR CLICK LOAD");
}

// Whatever order the loading thread and the requesting thread arrive in, the newest
// request's latest text stays.
TEST(LoadStatus, TheNewestRequestsLatestTextStays) {
  struct Step {
    bool outcome;
    std::uint64_t request;
  };
  const struct {
    std::vector<Step> steps;
    const char* shown;
  } cases[] = {
      {{{false, 1}, {true, 1}}, "outcome 1"},
      {{{true, 1}, {false, 1}}, "outcome 1"},              // the load ended before its Loading text
      {{{false, 1}, {false, 2}, {true, 1}}, "loading 2"},  // a superseded one got through
      {{{false, 2}, {false, 1}, {true, 1}}, "loading 2"},  // two requesters raced
      {{{false, 1}, {true, 1}, {false, 2}, {true, 2}}, "outcome 2"},
  };
  for (const auto& c : cases) {
    LoadStatus status;
    std::string trace;
    for (const Step& step : c.steps) {
      const std::string text =
          (step.outcome ? "outcome " : "loading ") + std::to_string(step.request);
      trace += text + "; ";
      if (step.outcome) {
        status.show_outcome(step.request, text);
      } else {
        status.show_loading(step.request, text);
      }
    }
    EXPECT_EQ(status.text(), c.shown) << trace;
  }
}

// Windows upper-cases through LCMapStringEx, whose mappings are one letter to one
// letter: the letters that grow (ß, ﬁ, ΐ) stay as they are there.
#ifdef _WIN32
#define GROWN_OR_WINDOWS(grown, windows) windows
#else
#define GROWN_OR_WINDOWS(grown, windows) grown
#endif

TEST(LoadStatus, UpperCasingIsFullUnicode) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"kick.wav", "KICK.WAV"},
      {"stra\xC3\x9F"
       "e.wav",
       GROWN_OR_WINDOWS("STRASSE.WAV",
                        "STRA\xC3\x9F"
                        "E.WAV")},  // ß -> SS
      {"\xC3\xA9"
       "clair.flac",
       "\xC3\x89"
       "CLAIR.FLAC"},  // é -> É
      {"\xEF\xAC\x81"
       "le.ogg",
       GROWN_OR_WINDOWS("FILE.OGG",
                        "\xEF\xAC\x81"
                        "LE.OGG")},  // ﬁ -> FI
      {"\xCE\x90",
       GROWN_OR_WINDOWS("\xCE\x99\xCC\x88\xCC\x81", "\xCE\x90")},  // ΐ: three code points
      {"istanbul.mp3", "ISTANBUL.MP3"},                            // no Turkish dotted I
      {"\xFF"
       "bad.wav",
       "\xFF"
       "bad.wav"},  // not UTF-8: left alone
  };
  for (const auto& c : cases) EXPECT_EQ(platform::upper_case(c.in), c.out) << c.in;
}

TEST(LoadStatus, LoadingShowsTheFileNameInUpperCase) {
  const struct {
    std::filesystem::path path;
    const char* text;
  } cases[] = {
      {"/samples/Kick.wav", "LOADING KICK.WAV..."},
      {u8"relative/stra\u00DFe.wav", GROWN_OR_WINDOWS("LOADING STRASSE.WAV...",
                                                      "LOADING STRA\xC3\x9F"
                                                      "E.WAV...")},
      {"/samples/", "LOADING SAMPLE..."},  // no file name
      {"", "LOADING SAMPLE..."},
#ifndef _WIN32
      {"/samples/\xFF\xFE.wav", "LOADING SAMPLE..."},  // not valid Unicode
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(loading_status_text(c.path), c.text) << c.path;
}

SampleData silent(std::size_t frames, float rate, std::size_t slices) {
  SampleData sample("Kick.wav", "/s/Kick.wav", rate, std::vector<float>(frames, 0.0f),
                    std::vector<float>(frames, 0.0f));
  SliceMarkers markers;
  for (std::size_t i = 0; i < slices; ++i) markers.push_back(static_cast<float>(i) / 16.0f);
  return sample.with_slices(markers);
}

TEST(LoadStatus, LoadedShowsSecondsWithTwoDecimalsAndTheSliceCount) {
  const struct {
    std::size_t frames;
    float rate;
    std::size_t slices;
    const char* text;
  } cases[] = {
      {66150, 44100.0f, 8, "LOADED Kick.wav (1.50s " DOT " 8 SLICES)"},
      {2205, 44100.0f, 1, "LOADED Kick.wav (0.05s " DOT " 1 SLICES)"},
      {1000, 8000.0f, 0, "LOADED Kick.wav (0.13s " DOT " 0 SLICES)"},  // 0.125: half away from zero
      {2646000, 44100.0f, 16, "LOADED Kick.wav (60.00s " DOT " 16 SLICES)"},
      {1, 96000.0f, 1, "LOADED Kick.wav (0.00s " DOT " 1 SLICES)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(loaded_status_text(silent(c.frames, c.rate, c.slices)), c.text) << c.frames;
  }
}

TEST(LoadStatus, LoadedNamesTheDecodersWarning) {
  const SampleData cut("Cut.wav", "/s/Cut.wav", 44100.0f, std::vector<float>(14, 0.0f),
                       std::vector<float>(14, 0.0f), "File is cut short: 14 of 44100 frames");
  EXPECT_EQ(loaded_status_text(cut), "LOADED Cut.wav (0.00s " DOT " 1 SLICES) " DOT
                                     " WARNING: File is cut short: 14 of 44100 frames");
}

}  // namespace
}  // namespace zelvo::editor
