// The terminal screen's picture encoders: the scaled picture (palette attributes) as a sixel
// image through libsixel, with the 16 palette colours as its registers and no quantising or
// dithering, or as a kitty graphics image (24-bit RGB, zlib-compressed, base64 in chunks), and
// the questions the screen asks the terminal about graphics. Pure apart from the two libraries:
// given pixels, they give bytes, so they are tested without a terminal. Each encoder is built in
// only where its library was found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface.h"

namespace helix16::platform::terminal {

// The kitty image the screen replaces at every present.
inline constexpr uint32_t kKittyImage = 1608;
// The largest base64 payload of one kitty graphics command.
inline constexpr size_t kKittyChunk = 4096;

// The kitty graphics query (a 1 x 1 RGB image, not kept) of image `id`.
std::string KittyQuery(uint32_t id);
// Deletes image `id` and its placements, quietly.
std::string KittyDelete(uint32_t id);
// Standard base64 of `size` bytes, appended.
void AppendBase64(const uint8_t* data, size_t size, std::string* out);

// Primary device attributes, the sixel geometry's largest size and the text area in pixels.
inline constexpr char kAskDeviceAttributes[] = "\x1b[c";
inline constexpr char kAskSixelLargest[] = "\x1b[?2;4;0S";
inline constexpr char kAskTextAreaPixels[] = "\x1b[14t";

// An encoder of one picture format.
class PictureEncoder {
 public:
  virtual ~PictureEncoder() = default;
  virtual const char* Mode() const = 0;
  // Appends to `out` the bytes that draw `pixels` (width x height attributes, rows from the top)
  // through `palette` with its top-left corner at the cursor. False when encoding failed.
  virtual bool Encode(const uint8_t* pixels, int width, int height, const Rgb8 palette[kAttributes],
                      std::string* out) = 0;
  // What takes the picture off the screen before the terminal is given back (may be empty).
  virtual std::string Removal() const = 0;
};

// Null where the library was not built in.
std::unique_ptr<PictureEncoder> MakeSixelEncoder();
std::unique_ptr<PictureEncoder> MakeKittyEncoder();

}  // namespace helix16::platform::terminal
