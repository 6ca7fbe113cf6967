// The sixel and kitty encoders. Buffers are kept between frames; libsixel allocates inside its
// own encoding, which runs on the display thread only.
#include "platform/screens/terminal_graphics.h"

#include <algorithm>
#include <vector>

#if HELIX16_HAVE_SIXEL
#include <sixel.h>
#endif
#if HELIX16_HAVE_ZLIB
#include <zlib.h>
#endif

namespace helix16::platform::terminal {

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Each whole group of three bytes becomes four characters, and one or two bytes left over still
// give four, filled up with '='. Size zero appends nothing. Since padding marks the end of the
// data, a caller that encodes in pieces must pass a multiple of three for every piece but the
// last.
void AppendBase64(const uint8_t* data, size_t size, std::string* out) {
  size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const uint32_t v = uint32_t{data[i]} << 16 | uint32_t{data[i + 1]} << 8 | data[i + 2];
    // The 24-bit group is cut into 6-bit indices from the top: bytes 4D 61 6E give 19, 22, 5 and
    // 46, so "TWFu". The first shift needs no mask because v never exceeds 24 bits.
    const char four[4] = {kBase64[v >> 18], kBase64[v >> 12 & 63], kBase64[v >> 6 & 63],
                          kBase64[v & 63]};
    out->append(four, 4);
  }
  if (i < size) {
    const bool two = i + 1 < size;
    // The absent bytes count as zero bits: a lone 4D gives indices 19 and 16, so "TQ==".
    const uint32_t v = uint32_t{data[i]} << 16 | (two ? uint32_t{data[i + 1]} << 8 : 0);
    const char four[4] = {kBase64[v >> 18], kBase64[v >> 12 & 63], two ? kBase64[v >> 6 & 63] : '=',
                          '='};
    out->append(four, 4);
  }
}

// The payload AAAA is base64 for three zero bytes, exactly the one 24-bit pixel that s=1,v=1,f=24
// announces. There is no q key here, because the terminal's reply is what is wanted.
std::string KittyQuery(uint32_t id) {
  return "\x1b_Gi=" + std::to_string(id) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
}

std::string KittyDelete(uint32_t id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

#if HELIX16_HAVE_SIXEL

namespace {

class SixelEncoder final : public PictureEncoder {
 public:
  // Either pointer may still be null here, as Start can stop after its first or second step.
  ~SixelEncoder() override {
    if (output_ != nullptr) sixel_output_unref(output_);
    if (dither_ != nullptr) sixel_dither_unref(dither_);
  }

  // Registers `this` as the context libsixel hands back to Append, so the object must not move or
  // be copied afterwards.
  bool Start() {
    if (SIXEL_FAILED(sixel_output_new(&output_, Append, this, nullptr))) return false;
    if (SIXEL_FAILED(sixel_dither_new(&dither_, kAttributes, nullptr))) return false;
    // Registers as RGB percentages; the attributes are the palette's indices as they stand.
    sixel_output_set_palette_type(output_, SIXEL_PALETTETYPE_RGB);
    sixel_output_set_encode_policy(output_, SIXEL_ENCODEPOLICY_FAST);
    sixel_dither_set_pixelformat(dither_, SIXEL_PIXELFORMAT_PAL8);
    sixel_dither_set_diffusion_type(dither_, SIXEL_DIFFUSE_NONE);
    return true;
  }

  const char* Mode() const override { return "sixel"; }

  // The palette is loaded at every call, so a colour change needs no new dither object. On failure
  // `out` may already hold part of an image, since Append writes as the encoding proceeds.
  bool Encode(const uint8_t* pixels, int width, int height, const Rgb8 palette[kAttributes],
              std::string* out) override {
    unsigned char colours[3 * kAttributes];
    for (int a = 0; a < kAttributes; ++a) {
      colours[3 * a] = palette[a].red;
      colours[3 * a + 1] = palette[a].green;
      colours[3 * a + 2] = palette[a].blue;
    }
    sixel_dither_set_palette(dither_, colours);
    // Must be set before sixel_encode, which calls Append, and Append writes through this pointer.
    out_ = out;
    // libsixel takes the pixels as writable but only reads them.
    const SIXELSTATUS status =
        sixel_encode(const_cast<unsigned char*>(pixels), width, height, 8, dither_, output_);
    out_ = nullptr;
    return SIXEL_SUCCEEDED(status);
  }

  std::string Removal() const override { return {}; }

 private:
  static int Append(char* data, int size, void* self) {
    static_cast<SixelEncoder*>(self)->out_->append(data, static_cast<size_t>(size));
    return size;
  }

  sixel_output_t* output_ = nullptr;
  sixel_dither_t* dither_ = nullptr;
  // Borrowed from the caller for the length of one Encode; null otherwise.
  std::string* out_ = nullptr;
};

}  // namespace

std::unique_ptr<PictureEncoder> MakeSixelEncoder() {
  auto encoder = std::make_unique<SixelEncoder>();
  if (!encoder->Start()) return nullptr;
  return encoder;
}

#else

std::unique_ptr<PictureEncoder> MakeSixelEncoder() {
  return nullptr;
}

#endif

#if HELIX16_HAVE_ZLIB

namespace {

class KittyEncoder final : public PictureEncoder {
 public:
  ~KittyEncoder() override {
    // deflateEnd is due only for a stream that deflateInit accepted.
    if (started_) deflateEnd(&stream_);
  }

  bool Start() {
    // The fastest level: the frames are mostly background, which any level packs well.
    started_ = deflateInit(&stream_, Z_BEST_SPEED) == Z_OK;
    return started_;
  }

  const char* Mode() const override { return "kitty"; }

  // Both failure returns come before the first append, so a failed frame leaves `out` untouched.
  bool Encode(const uint8_t* pixels, int width, int height, const Rgb8 palette[kAttributes],
              std::string* out) override {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    rgb_.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
      // The mask keeps a stray value inside the palette, and relies on kAttributes being a power
      // of two: with 16, 0x13 reads entry 3.
      const Rgb8& c = palette[pixels[i] & (kAttributes - 1)];
      rgb_[3 * i] = c.red;
      rgb_[3 * i + 1] = c.green;
      rgb_[3 * i + 2] = c.blue;
    }
    // Starts a new, self-contained zlib stream for this frame while keeping the memory allocated
    // by deflateInit.
    if (deflateReset(&stream_) != Z_OK) return false;
    // Room for the worst case lets one deflate call finish the stream, so any result but
    // Z_STREAM_END is an error.
    packed_.resize(deflateBound(&stream_, static_cast<uLong>(rgb_.size())));
    stream_.next_in = rgb_.data();
    stream_.avail_in = static_cast<uInt>(rgb_.size());
    stream_.next_out = packed_.data();
    stream_.avail_out = static_cast<uInt>(packed_.size());
    if (deflate(&stream_, Z_FINISH) != Z_STREAM_END) return false;
    const size_t packed = packed_.size() - stream_.avail_out;

    // Transmitted and shown at the cursor at once, replacing the image of the same number and
    // its placement; the cursor stays, and the terminal answers nothing.
    const std::string keys = "a=T,f=24,o=z,s=" + std::to_string(width) +
                             ",v=" + std::to_string(height) + ",i=" + std::to_string(kKittyImage) +
                             ",p=1,C=1,q=2";
    // 4096 / 4 * 3 = 3072 raw bytes fill a payload exactly, and as a multiple of three they leave
    // padding to the last chunk.
    constexpr size_t kRawChunk = kKittyChunk / 4 * 3;
    size_t at = 0;
    do {
      const size_t take = std::min(kRawChunk, packed - at);
      out->append("\x1b_G");
      if (at == 0) out->append(keys).append(",");
      // m=1 announces another chunk: 7000 packed bytes go out as 3072, 3072 and 856, marked 1, 1
      // and 0. Only the first carries the keys.
      out->append(at + take < packed ? "m=1;" : "m=0;");
      AppendBase64(packed_.data() + at, take, out);
      out->append("\x1b\\");
      at += take;
    } while (at < packed);
    return true;
  }

  std::string Removal() const override { return KittyDelete(kKittyImage); }

 private:
  z_stream stream_{};
  bool started_ = false;
  std::vector<uint8_t> rgb_;
  std::vector<uint8_t> packed_;
};

}  // namespace

std::unique_ptr<PictureEncoder> MakeKittyEncoder() {
  auto encoder = std::make_unique<KittyEncoder>();
  if (!encoder->Start()) return nullptr;
  return encoder;
}

#else

std::unique_ptr<PictureEncoder> MakeKittyEncoder() {
  return nullptr;
}

#endif

}  // namespace helix16::platform::terminal
