// The replay tool's contract: script commands, stop conditions, exit statuses and outputs.
#include <gtest/gtest.h>
#include <png.h>
#if HELIX16_HAVE_GIF
#include <gif_lib.h>
#endif

#include <regex>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "support/cell_reader.h"
#include "support/replay_runner.h"

namespace helix16 {
namespace {

using testing::JsonNumber;
using testing::JsonNumbers;
using testing::JsonValue;
using testing::ReplayRun;

// Runs the replay tool as a process of its own, one short script to a ReplayRun, and judges it by
// its exit status, its standard error and the files the script had it write. State files are read
// as JSON text, pictures are decoded to RGB bytes, and several tests hold one output against
// another, such as the screenshot against the attributes. The scratch folder goes when its
// ReplayRun is destroyed, so files are read while that object lives.
TEST(Replay, ExampleScriptShowsTheFirstTick) {
  ReplayRun run(
      "answer 10\n"
      "frames 5\n"
      "timer\n"
      "frames 1\n"
      "state @/after-first-tick.json\n"
      "text @/after-first-tick.txt\n");
  // Checked before the files are read: an absent file reads as empty text, in which JsonNumber
  // finds 0, just what some checks below expect.
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const std::string state = run.File("after-first-tick.json");
  EXPECT_EQ(JsonNumber(state, "clockStarted"), -1);
  EXPECT_EQ(JsonNumber(state, "elapsedSeconds"), 0);
  EXPECT_EQ(JsonNumber(state, "framesDrawn"), 1);  // zeroed by the tick, then one frame
  // 5 + 1 frames: unlike framesDrawn, this count is not zeroed by the tick.
  EXPECT_EQ(JsonNumber(state, "framesCompleted"), 6);
  EXPECT_EQ(JsonValue(state, "pointsPerColor"), "10");
  // Compared as text, which pins every digit written: this is the single nearest to 3.1415,
  // widened to a double.
  EXPECT_EQ(JsonValue(state, "pi"), "3.1414999961853027");
  EXPECT_EQ(JsonValue(state, "waitingForInput"), "false");
  EXPECT_EQ(JsonValue(state, "ended"), "false");
  EXPECT_EQ(JsonValue(state, "fatal"), "null");
  // Four colours of at most 100 points use entries 1 to 400; entry 0 makes it 401.
  EXPECT_EQ(JsonNumbers(JsonValue(state, "radius")).size(), 401u);
  EXPECT_EQ(JsonNumbers(JsonValue(state, "history")).size(), 3u * 3u * 401u);
  // The first tick prints nothing.
  const std::string text = run.File("after-first-tick.txt");
  // 30 rows of 80 characters, each with its line end.
  ASSERT_EQ(text.size(), 30u * 81u);
  // A cell touched by a circle reads as '?', so blanks and '?' are all that a screen without text
  // can give.
  for (int row = 1; row <= 30; ++row)
    EXPECT_EQ(run.TextRow("after-first-tick.txt", row).find_first_not_of(" ?"), std::string::npos)
        << "row " << row;
}

TEST(Replay, OutputsHaveTheirSizes) {
  ReplayRun run("answer 1\nframes 3\nattrs @/a.raw\nscreenshot @/s.png\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(run.File("a.raw").size(), 640u * 480u);
  const std::string png = run.File("s.png");
  // The height below ends at byte 23, so a shorter file must stop the test here.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Width and height in the header chunk.
  auto be32 = [&png](size_t at) {
    // The casts prevent sign extension. 640 is 00 00 02 80 in bytes, and 0x80 as a negative char
    // would set all the higher bits.
    return (static_cast<unsigned char>(png[at]) << 24) |
           (static_cast<unsigned char>(png[at + 1]) << 16) |
           (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
  };
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 480);
}

TEST(Replay, StepsCountSafePoints) {
  ReplayRun run("steps 3\nstate @/a.json\nsteps 4\nstate @/b.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonNumber(run.File("a.json"), "safePoints"), 3);
  // The count runs on through the script, 3 + 4; writing a state adds nothing to it.
  EXPECT_EQ(JsonNumber(run.File("b.json"), "safePoints"), 7);
}

// `frames` stops where as many `steps` would: at the safe point that begins the next pass, with
// every safe point on the way counted, also when the run was cut up by other stops before.
TEST(Replay, FramesAndStepsStopAtTheSameSafePoint) {
  ReplayRun frames("answer 3\nsteps 40\nframes 1\nsteps 100\nframes 2\nstate @/s.json\n");
  ASSERT_EQ(frames.status(), 0) << frames.stderr_text();
  const std::string state = frames.File("s.json");
  // 1 + 2: neither stretch of steps completes a frame, they only move the point from which
  // `frames` sets out.
  EXPECT_EQ(JsonNumber(state, "framesCompleted"), 3);
  // Made whole because std::to_string of a double would put "." and six decimals into the script.
  const long long safePoints = static_cast<long long>(JsonNumber(state, "safePoints"));
  ReplayRun steps("answer 3\nsteps " + std::to_string(safePoints - 1) +
                  "\nsteps 1\nstate @/s.json\n");
  ASSERT_EQ(steps.status(), 0) << steps.stderr_text();
  // The whole files are compared as text, so one differing digit in any value fails the test.
  EXPECT_EQ(steps.File("s.json"), state);
}

TEST(Replay, WaitInputStopsAtThePrompt) {
  ReplayRun run("wait-input\nstate @/s.json\ntext @/t.txt\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonValue(run.File("s.json"), "waitingForInput"), "true");
  EXPECT_EQ(run.TextRow("t.txt", 1).substr(0, 31), "Points of each color(max 100)? ");
}

struct FailureCase {
  const char* script;
  const char* stderrStart;
};

class ReplayFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReplayFailure, StopsWithStatusTwoAndTheLine) {
  ReplayRun run(GetParam().script);
  // Tells a refusal from a hang, where `timeout` exits with 124, and from a shell ended by a
  // signal, which gives -1.
  EXPECT_EQ(run.status(), 2);
  // rfind from position 0 can match only at the very start, so this is a "starts with" test; the
  // wording after the line number is left open.
  EXPECT_EQ(run.stderr_text().rfind(GetParam().stderrStart, 0), 0u) << run.stderr_text();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ReplayFailure,
    ::testing::Values(FailureCase{"# comment\n\njump 3\n", "line 3: "},
                      FailureCase{"steps -1\n", "line 1: "}, FailureCase{"frames\n", "line 1: "},
                      FailureCase{"key F11\n", "line 1: "}, FailureCase{"state\n", "line 1: "},
                      // Input wanted and no key queued.
                      FailureCase{"frames 1\n", "line 1: "},
                      FailureCase{"answer 5\nwait-input\n", "line 2: "},
                      FailureCase{"state /nonexistent-folder/s.json\n", "line 1: "},
                      FailureCase{"answer 1\ngif @/a.gif\n", "line 2: "},
                      FailureCase{"answer 1\ngif 8\n", "line 2: "},
                      FailureCase{"answer 1\ngif @/a.gif -8\n", "line 2: "}));

TEST(Replay, WhatRanBeforeAFailureStaysDone) {
  ReplayRun run("answer 2\nframes 2\nstate @/s.json\nbogus\n");
  // The bad command is the fourth line; the state written by the third must still be there.
  EXPECT_EQ(run.status(), 2);
  EXPECT_EQ(JsonNumber(run.File("s.json"), "framesCompleted"), 2);
}

TEST(Replay, AfterTheEndRunningCommandsChangeNothing) {
  // The step after F10 gives the program a chance to take the key. The later commands must neither
  // fail nor add to the 2 frames.
  ReplayRun run("answer 3\nframes 2\nkey F10\nsteps 1\nframes 100\nsteps 5\nstate @/s.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const std::string state = run.File("s.json");
  EXPECT_EQ(JsonValue(state, "ended"), "true");
  EXPECT_EQ(JsonNumber(state, "framesCompleted"), 2);
}

TEST(Replay, TypedEscapes) {
  // "12\b" leaves "1"; "\\" types a backslash, which is refused.
  ReplayRun run("type 12\\b\\n\nframes 1\nstate @/s.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonValue(run.File("s.json"), "pointsPerColor"), "1");
  // The tool sees two escapes here, a doubled backslash and then \n for Enter; the last newline of
  // the literal ends the script line.
  ReplayRun backslash("type \\\\\\n\nwait-input\ntext @/t.txt\n");
  ASSERT_EQ(backslash.status(), 0) << backslash.stderr_text();
  EXPECT_EQ(backslash.TextRow("t.txt", 1).substr(0, 32), "Points of each color(max 100)? \\");
  EXPECT_EQ(backslash.TextRow("t.txt", 3).substr(0, 15), "Redo from start");
}

// A PNG written by the tool as 640 x 480 RGB bytes; empty when it cannot be read.
std::vector<uint8_t> ReadRgb(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return {};
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which depends on it: 640 * 480 * 3 bytes for RGB.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (image.width != 640 || image.height != 480 ||
      png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0)
    return {};
  return rgb;
}

// The overlay after its third tick, with the circles of 40 points a colour passing over it.
TEST(Replay, ViewShowsTheStatisticsRowsWholeAndTheScreenshotStaysTheSurface) {
  // The first timer zeroes the 120 frames, the second brings second 1 and the third second 2. Row
  // 29 therefore shows 3 * 200 = 600 frames, without the one drawn after it.
  ReplayRun run(
      "answer 40\nframes 120\ntimer\nframes 200\nkey F9\nframes 200\ntimer\nframes 200\n"
      "timer\nframes 1\nview @/view.png\nscreenshot @/shot.png\nattrs @/attrs.raw\n"
      "state @/state.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  const std::vector<double> palette = JsonNumbers(JsonValue(run.File("state.json"), "palette"));
  ASSERT_EQ(palette.size(), 16u);
  const auto colour = [&palette](int a) {
    return platform::ChannelsOf(static_cast<uint32_t>(palette[a]));
  };

  const std::vector<uint8_t> view = ReadRgb(run.File("view.png"));
  ASSERT_FALSE(view.empty());
  // Each row whole, blanks included; the unprinted rest of a row is the picture.
  const struct {
    int row;
    const char* pattern;
  } rows[] = {
      {1, "FPS: *[0-9]+\\.[0-9][0-9].*"},
      {2, "PPS:%?[0-9]+\\.[0-9][0-9].*"},
      {3, "Press <F9> to hide statistics\\..*"},
      {29, "Total frames drawn: 600  Total circles drawn: [0-9]+  Time: 2 seconds\\..*"},
  };
  for (const auto& r : rows) {
    // One stray pixel turns a cell into '?', which the fixed part of a pattern does not match, so
    // a circle showing over the text fails the row.
    const std::string text = testing::ReadCellRow(view.data(), colour(15), colour(0), r.row);
    EXPECT_TRUE(std::regex_match(text, std::regex(r.pattern))) << "row " << r.row << ": " << text;
  }

  // The screenshot is the surface itself: every pixel its attribute's colour, text eaten or not.
  const std::vector<uint8_t> shot = ReadRgb(run.File("shot.png"));
  const std::string attrs = run.File("attrs.raw");
  // Three bytes a pixel against one attribute; this also keeps the loop inside `shot`, which is
  // empty if decoding failed.
  ASSERT_EQ(shot.size(), 3u * attrs.size());
  for (size_t i = 0; i < attrs.size(); ++i) {
    const platform::Rgb8 c = colour(attrs[i]);
    ASSERT_TRUE(shot[3 * i] == c.red && shot[3 * i + 1] == c.green && shot[3 * i + 2] == c.blue)
        << "pixel " << i;
  }
  EXPECT_NE(shot, view);  // the circles have crossed the text since it was printed
}

#if HELIX16_HAVE_GIF
// Six frames make three pictures, one every second frame, 3, 3 and 4 hundredths each (60
// frames a second), looping; laid over each other they give the view after the sixth frame.
TEST(Replay, GifRecordsEverySecondFrameAsTheViewAt60FramesASecond) {
  ReplayRun run(
      "answer 10\nframes 3\ntimer\nframes 1\ntimer\ngif @/a.gif 6\nview @/view.png\n"
      "state @/state.json\n");
  ASSERT_EQ(run.status(), 0) << run.stderr_text();
  EXPECT_EQ(JsonNumber(run.File("state.json"), "framesCompleted"), 10);

  int error = 0;
  const std::string path = run.Path("a.gif");
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  // An ASSERT, because the code below indexes the first picture and three delays.
  ASSERT_EQ(gif->ImageCount, 3);
  EXPECT_EQ(gif->SWidth, 640);
  EXPECT_EQ(gif->SHeight, 480);
  bool loops = false;
  for (int e = 0; e < gif->SavedImages[0].ExtensionBlockCount; ++e) {
    const ExtensionBlock& block = gif->SavedImages[0].ExtensionBlocks[e];
    loops = loops || (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                      std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0");
  }
  EXPECT_TRUE(loops);

  std::vector<uint8_t> canvas(640 * 480 * 3, 0);
  // Two frames last 3 1/3 hundredths. The pictures end at 3.33, 6.67 and 10, cut to 3, 6 and 10,
  // so the waits are 3, 3 and 4 and add up to the full tenth of a second.
  const int delays[] = {3, 3, 4};
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, delays[i]) << "picture " << i;
    const SavedImage& image = gif->SavedImages[i];
    // A picture's own colour map goes before the file's common one.
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    for (int y = 0; y < image.ImageDesc.Height; ++y) {
      for (int x = 0; x < image.ImageDesc.Width; ++x) {
        const int index = image.RasterBits[y * image.ImageDesc.Width + x];
        // A transparent pixel keeps what earlier pictures left on the canvas. Without transparency
        // the index is -1, which no pixel has.
        if (index == control.TransparentColor) continue;
        // A picture may cover only part of the screen: its rows are Width long, those of the
        // canvas 640.
        const size_t at =
            3 * static_cast<size_t>((image.ImageDesc.Top + y) * 640 + image.ImageDesc.Left + x);
        canvas[at] = map->Colors[index].Red;
        canvas[at + 1] = map->Colors[index].Green;
        canvas[at + 2] = map->Colors[index].Blue;
      }
    }
  }
  DGifCloseFile(gif, &error);
  // No frame runs between `gif` and `view`, so both end on the same picture. An unreadable PNG
  // gives an empty vector and fails here too.
  EXPECT_EQ(canvas, ReadRgb(run.File("view.png")));
}
#endif

}  // namespace
}  // namespace helix16
