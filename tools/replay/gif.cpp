// The animated GIF writer over giflib's low-level encoder: a 32-entry colour map (the 16
// palette colours, the rest black) whose entry 16 is the transparent one, a loop extension, and
// per picture a control block and the smallest rectangle holding every changed pixel.
#include "gif.h"

#if HELIX16_HAVE_GIF
#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include <algorithm>

namespace helix16::replay {

using platform::kAttributes;
using platform::kHeight;
using platform::kWidth;
using platform::Rgb8;

int GifDelay(int picture) {
  return picture % 3 == 2 ? 4 : 3;
}

#if HELIX16_HAVE_GIF

namespace {

constexpr int kMapSize = 32;  // a power of two above the 16 colours, for the transparent entry
constexpr int kTransparent = 16;
constexpr int kColourBits = 5;

GifFileType* File(void* file) {
  return static_cast<GifFileType*>(file);
}

ColorMapObject* MakeMap(const Rgb8 palette[kAttributes]) {
  GifColorType colours[kMapSize] = {};
  for (int a = 0; a < kAttributes; ++a)
    colours[a] = {palette[a].red, palette[a].green, palette[a].blue};
  return GifMakeMapObject(kMapSize, colours);
}

std::string Failed(const std::string& path, int error) {
  return path + ": GIF encoding failed (" + GifErrorString(error) + ")";
}

}  // namespace

GifWriter::~GifWriter() {
  std::string ignored;
  Close(&ignored);
}

bool GifWriter::Open(const std::string& path, std::string* reason) {
  // Opened here rather than by giflib, so that the file gets the usual permissions.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    *reason = path + ": " + std::strerror(errno);
    return false;
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileHandle(fd, &error);
  if (gif == nullptr) {
    close(fd);
    *reason = Failed(path, error);
    return false;
  }
  EGifSetGifVersion(gif, true);
  file_ = gif;
  path_ = path;
  first_ = true;
  shown_.assign(static_cast<size_t>(kWidth) * kHeight, Rgb8{});
  return true;
}

bool GifWriter::Add(const uint8_t* attributes, const Rgb8 palette[kAttributes], int centiseconds,
                    std::string* reason) {
  GifFileType* gif = File(file_);
  const auto fail = [&] {
    *reason = Failed(path_, gif->Error);
    return false;
  };
  bool local = false;
  if (first_) {
    std::copy(palette, palette + kAttributes, global_);
    ColorMapObject* map = MakeMap(palette);
    const int put = EGifPutScreenDesc(gif, kWidth, kHeight, kColourBits, 0, map);
    GifFreeMapObject(map);
    if (put == GIF_ERROR) return fail();
    // Loop for ever: the application extension that players read for it.
    static const char kLoop[] = "NETSCAPE2.0";
    static const unsigned char kForever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, kLoop) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, kForever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR)
      return fail();
  } else {
    local = !std::equal(palette, palette + kAttributes, global_);
  }

  // The rectangle of the pixels whose colour changes; on the first picture, all of them.
  int left = kWidth, top = kHeight, right = -1, bottom = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>(y) * kWidth + x;
      if (!first_ && palette[attributes[i] & 0x0F] == shown_[i]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) left = right = top = bottom = 0;  // nothing changed: one transparent pixel

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = centiseconds;
  control.TransparentColor = first_ ? NO_TRANSPARENT_COLOR : kTransparent;
  GifByteType block[4];
  const size_t length = EGifGCBToExtension(&control, block);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) == GIF_ERROR)
    return fail();

  ColorMapObject* map = local ? MakeMap(palette) : nullptr;
  const int width = right - left + 1;
  const int put = EGifPutImageDesc(gif, left, top, width, bottom - top + 1, false, map);
  if (map != nullptr) GifFreeMapObject(map);
  if (put == GIF_ERROR) return fail();
  line_.resize(static_cast<size_t>(width));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const size_t i = static_cast<size_t>(y) * kWidth + x;
      const uint8_t a = attributes[i] & 0x0F;
      const bool changed = first_ || !(palette[a] == shown_[i]);
      line_[x - left] = changed ? a : kTransparent;
      shown_[i] = palette[a];
    }
    if (EGifPutLine(gif, line_.data(), width) == GIF_ERROR) return fail();
  }
  first_ = false;
  return true;
}

bool GifWriter::Close(std::string* reason) {
  if (file_ == nullptr) return true;
  int error = 0;
  const int closed = EGifCloseFile(File(file_), &error);
  file_ = nullptr;
  if (closed == GIF_ERROR) {
    *reason = Failed(path_, error);
    return false;
  }
  return true;
}

#else

GifWriter::~GifWriter() = default;

bool GifWriter::Open(const std::string&, std::string* reason) {
  *reason = "the replay tool was built without giflib";
  return false;
}

bool GifWriter::Add(const uint8_t*, const Rgb8[kAttributes], int, std::string*) {
  return false;
}

bool GifWriter::Close(std::string*) {
  return true;
}

#endif

}  // namespace helix16::replay
