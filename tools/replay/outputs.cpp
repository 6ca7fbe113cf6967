// Screen outputs of the replay tool (the state and the raw screen are state.h's, which the
// benchmark shares). They read the surface while the system thread is parked, so they see a
// consistent picture.
#include "outputs.h"

#if defined(HELIX16_HAVE_PNG)
#include <png.h>
#endif

#include <algorithm>
#include <array>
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
  // Rows are numbered from 1 here, so the loop includes kTextRows itself. The line feed is added
  // after the last row too.
  for (int row = 1; row <= platform::kTextRows; ++row) text += platform::ReadTextRow(row) + '\n';
  return text;
}

bool WriteAttrs(const std::string& path, std::string* reason) {
  return state::WriteFile(path, state::ScreenAttributes(), reason);
}

namespace {

#if !defined(HELIX16_HAVE_PNG)
// Without libpng: the same picture in a PNG of its own making, its rows unfiltered and the zlib
// stream in stored (uncompressed) blocks. The pixels are libpng's; the bytes are not.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  // Built once, on the first call: entry n is what eight shifts make of byte n, low bit first, so
  // the loop below can take a whole byte per lookup.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting on entry and again on return lets a sum be continued: passing an earlier result as
  // crc gives the sum of both pieces joined.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Most significant byte first, the order PNG wants: 640 becomes 00 00 02 80.
void PutBig32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>* out, const char type[4], const std::vector<uint8_t>& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  // The length written above counts the data alone, while the checksum covers the type and the
  // data, so its start is marked after the length.
  const size_t from = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  PutBig32(out, Crc32(out->data() + from, out->size() - from));
}

std::vector<uint8_t> StoredPng(const std::vector<uint8_t>& rgb) {
  constexpr size_t kRow = platform::kWidth * 3;
  std::vector<uint8_t> raw;
  // Each row becomes a filter byte and 1,920 colour bytes, so 480 rows make 922,080. rgb must hold
  // the full screen, as its size isn't checked.
  for (int y = 0; y < platform::kHeight; ++y) {
    raw.push_back(0);  // no filter
    raw.insert(raw.end(), rgb.begin() + static_cast<long>(y * kRow),
               rgb.begin() + static_cast<long>((y + 1) * kRow));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  constexpr size_t kMostStored = 65535;
  // A stored block's length field has 16 bits, hence the split: 922,080 bytes give 14 full blocks
  // and a last one of 4,590.
  for (size_t at = 0; at < raw.size(); at += kMostStored) {
    const size_t n = std::min(kMostStored, raw.size() - at);
    // Bit 0 marks the final block and the zero bits above it mean "stored". The length follows low
    // byte first, then its complement: 4,590 is EE 11, then 11 EE.
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
  }
  // The zlib stream ends with the Adler-32 of the uncompressed bytes, filter bytes included, so it
  // runs over raw and not z. Reducing at every step keeps both sums within 16 bits, ready to be
  // packed into one word.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(&z, b << 16 | a);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBig32(&header, platform::kWidth);
  PutBig32(&header, platform::kHeight);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  PutChunk(&out, "IHDR", header);
  PutChunk(&out, "IDAT", z);
  PutChunk(&out, "IEND", {});
  return out;
}
#endif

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
#if defined(HELIX16_HAVE_PNG)
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so a failure in any call below ends in
  // this cleanup. The vectors are built before it, so the jump skips no destructor.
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
  const bool written = true;
#else
  const std::vector<uint8_t> bytes = StoredPng(image);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
#endif
  // fclose comes first so that the file is closed even after a short write. Buffered bytes may
  // reach the disk only here, so its result counts as part of the writing.
  if (std::fclose(file) != 0 || !written) {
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
