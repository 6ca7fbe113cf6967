// Screen outputs of the replay tool (the state and the raw screen are state.h's, which the
// benchmark shares). They read the surface while the system thread is parked, so they see a
// consistent picture.
#include "outputs.h"

#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/surface.h"
#include "platform/text_readback.h"
#include "state.h"

namespace helix16::replay {

using platform::surface;
using state::Failure;

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= platform::kTextRows; ++row) text += platform::ReadTextRow(row) + '\n';
  return text;
}

bool WriteAttrs(const std::string& path, std::string* reason) {
  return state::WriteFile(path, state::ScreenAttributes(), reason);
}

namespace {

// A PNG of a screen of attributes (rows from the top) through the current palette.
bool WritePng(const std::string& path, const std::vector<uint8_t>& attributes,
              std::string* reason) {
  platform::Rgb8 rgb[platform::kAttributes];
  for (int a = 0; a < platform::kAttributes; ++a)
    rgb[a] = platform::ChannelsOf(surface.PaletteEntry(a));
  std::vector<uint8_t> image(attributes.size() * 3);
  for (size_t i = 0; i < attributes.size(); ++i) {
    const platform::Rgb8& c = rgb[attributes[i] & 0x0F];
    image[i * 3] = c.red;
    image[i * 3 + 1] = c.green;
    image[i * 3 + 2] = c.blue;
  }

  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *reason = Failure(path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    *reason = path + ": PNG encoding failed";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, platform::kWidth, platform::kHeight, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < platform::kHeight; ++y)
    png_write_row(png, &image[static_cast<size_t>(y) * platform::kWidth * 3]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(file) != 0) {
    *reason = Failure(path);
    return false;
  }
  return true;
}

}  // namespace

bool WriteScreenshot(const std::string& path, std::string* reason) {
  std::vector<uint8_t> attributes(platform::kWidth * platform::kHeight);
  surface.CopyPixels(attributes.data());
  return WritePng(path, attributes, reason);
}

bool WriteView(const std::string& path, std::string* reason) {
  std::vector<uint8_t> attributes(platform::kWidth * platform::kHeight);
  surface.CopyView(attributes.data());
  return WritePng(path, attributes, reason);
}

}  // namespace helix16::replay
