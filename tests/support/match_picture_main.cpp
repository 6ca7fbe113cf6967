// helix16-match-picture: finds the program's picture in a capture of a terminal's window, for
// the tests of the real graphics terminals.
//   locate VIEW.ppm CAPTURE.ppm exact|snap
//     VIEW is the replay tool's view of the prompt screen (640 x 480), CAPTURE the window; the
//     prompt's text (the topmost white pixels of both) gives the picture's scale and place.
//     Prints "X Y SCALE" and exits 0 when the capture shows the view pixel for pixel at that
//     scale (snap: each captured colour first taken to the nearest colour of the default
//     palette, for terminals whose colour registers are coarser than 8 bits), else 1 with the
//     first pixel that differs.
//   extract X Y SCALE default|startup < CAPTURE.ppm > PICTURE.ppm
//     The picture at that place brought back to 640 x 480 (one pixel of each block), every
//     colour snapped to that palette, for helix16-read-cells.
// Pictures are binary PPM (P6, 8 bits). Exit status 2 on bad input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "animation/startup.h"
#include "platform/surface.h"
#include "support/ppm.h"

namespace {

using namespace helix16::platform;

using Picture = helix16::testing::PpmPicture;

bool Read(FILE* file, Picture* picture) {
  return helix16::testing::ReadPpm(file, picture);
}

int Distance(Rgb8 a, Rgb8 b) {
  const int r = a.red - b.red, g = a.green - b.green, l = a.blue - b.blue;
  return r * r + g * g + l * l;
}

Rgb8 Snap(Rgb8 colour, const Rgb8 palette[kAttributes]) {
  int best = 0;
  for (int a = 1; a < kAttributes; ++a)
    if (Distance(colour, palette[a]) < Distance(colour, palette[best])) best = a;
  return palette[best];
}

void DefaultPalette(Rgb8 palette[kAttributes]) {
  for (int a = 0; a < kAttributes; ++a) palette[a] = ChannelsOf(kDefaultPalette[a]);
}

void StartupPalette(Rgb8 palette[kAttributes]) {
  for (int a = 0; a < kAttributes; ++a) {
    const int* c = helix16::kStartupPalette[a];
    palette[a] = ChannelsOf(Colour(c[0], c[1], c[2]));
  }
}

// The box of the white pixels in the text row of the topmost one, `rowHeight` pixels tall.
struct Box {
  int left = -1, top = -1, right = -1;
};
Box PromptBox(const Picture& picture, int rowHeight, bool snap) {
  Rgb8 palette[kAttributes];
  DefaultPalette(palette);
  const Rgb8 white{255, 255, 255};
  auto isWhite = [&](int x, int y) {
    const Rgb8 c = picture.At(x, y);
    return snap ? Snap(c, palette) == white : c == white;
  };
  Box box;
  for (int y = 0; y < picture.height && box.top < 0; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (isWhite(x, y)) {
        box.top = y;
        break;
      }
  if (box.top < 0) return box;
  for (int y = box.top; y < std::min(picture.height, box.top + rowHeight); ++y)
    for (int x = 0; x < picture.width; ++x)
      if (isWhite(x, y)) {
        if (box.left < 0 || x < box.left) box.left = x;
        if (x > box.right) box.right = x;
      }
  return box;
}

int Locate(const char* viewPath, const char* capturePath, bool snap) {
  Picture view, capture;
  FILE* viewFile = std::fopen(viewPath, "rb");
  FILE* captureFile = std::fopen(capturePath, "rb");
  const bool read = Read(viewFile, &view) && Read(captureFile, &capture);
  if (viewFile != nullptr) std::fclose(viewFile);
  if (captureFile != nullptr) std::fclose(captureFile);
  if (!read || view.width != kWidth || view.height != kHeight) {
    std::fprintf(stderr, "helix16-match-picture: expected a 640 x 480 view and a capture\n");
    return 2;
  }
  const Box inView = PromptBox(view, kCellHeight, false);
  if (inView.top < 0) {
    std::fprintf(stderr, "helix16-match-picture: the view shows no white text\n");
    return 2;
  }
  // The capture's prompt row is at most a few times taller; its width gives the scale.
  const Box inCapture = PromptBox(capture, kCellHeight * 8, snap);
  const int viewWidth = inView.right - inView.left + 1;
  const int captureWidth = inCapture.right - inCapture.left + 1;
  if (inCapture.top < 0 || captureWidth % viewWidth != 0) {
    std::printf("no picture of a whole-number scale found (text %d pixels wide, %d in the view)\n",
                captureWidth, viewWidth);
    return 1;
  }
  const int scale = captureWidth / viewWidth;
  const int x0 = inCapture.left - inView.left * scale;
  const int y0 = inCapture.top - inView.top * scale;
  std::printf("%d %d %d\n", x0, y0, scale);
  if (x0 < 0 || y0 < 0 || x0 + kWidth * scale > capture.width ||
      y0 + kHeight * scale > capture.height) {
    std::printf("the picture at %d, %d, scale %d, does not lie within the capture\n", x0, y0,
                scale);
    return 1;
  }
  Rgb8 palette[kAttributes];
  DefaultPalette(palette);
  for (int y = 0; y < kHeight * scale; ++y) {
    for (int x = 0; x < kWidth * scale; ++x) {
      const Rgb8 want = view.At(x / scale, y / scale);
      Rgb8 got = capture.At(x0 + x, y0 + y);
      if (snap) got = Snap(got, palette);
      if (!(got == want)) {
        std::printf(
            "differs at picture pixel %d, %d (view %d, %d): %02X%02X%02X, expected "
            "%02X%02X%02X\n",
            x, y, x / scale, y / scale, got.red, got.green, got.blue, want.red, want.green,
            want.blue);
        return 1;
      }
    }
  }
  return 0;
}

int Extract(int x0, int y0, int scale, const char* paletteName) {
  Rgb8 palette[kAttributes];
  if (std::strcmp(paletteName, "startup") == 0)
    StartupPalette(palette);
  else
    DefaultPalette(palette);
  Picture capture;
  if (!Read(stdin, &capture) || scale < 1 || x0 < 0 || y0 < 0 ||
      x0 + kWidth * scale > capture.width || y0 + kHeight * scale > capture.height) {
    std::fprintf(stderr, "helix16-match-picture: the capture does not hold the picture there\n");
    return 2;
  }
  std::printf("P6\n%d %d\n255\n", kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb8 c = Snap(capture.At(x0 + x * scale, y0 + y * scale), palette);
      const uint8_t bytes[3] = {c.red, c.green, c.blue};
      std::fwrite(bytes, 1, 3, stdout);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "locate") == 0 &&
      (std::strcmp(argv[4], "exact") == 0 || std::strcmp(argv[4], "snap") == 0))
    return Locate(argv[2], argv[3], std::strcmp(argv[4], "snap") == 0);
  if (argc == 6 && std::strcmp(argv[1], "extract") == 0)
    return Extract(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5]);
  std::fprintf(stderr,
               "usage: helix16-match-picture locate VIEW.ppm CAPTURE.ppm exact|snap\n"
               "       helix16-match-picture extract X Y SCALE default|startup < CAPTURE.ppm\n");
  return 2;
}
