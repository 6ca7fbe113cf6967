// Screen and state outputs of the replay tool. They read the surface and the system's globals
// while the system thread is parked, so they see a consistent picture.
#include "outputs.h"

#include <png.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "animation/particles.h"
#include "animation/startup.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "platform/text_readback.h"
#include "stats/stats.h"

namespace helix16::replay {

namespace {

using platform::surface;

template <typename T>
void AppendNumber(std::string* out, T value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out->append(buffer, result.ptr);
}

void AppendArray(std::string* out, const float* values, int count) {
  *out += '[';
  for (int i = 0; i < count; ++i) {
    if (i > 0) *out += ',';
    AppendNumber(out, values[i]);
  }
  *out += ']';
}

void AppendString(std::string* out, const std::string& text) {
  *out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      *out += escape;
    } else {
      *out += static_cast<char>(c);
    }
  }
  *out += '"';
}

std::string Failure(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

}  // namespace

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= platform::kTextRows; ++row) text += platform::ReadTextRow(row) + '\n';
  return text;
}

std::string StateJson(bool waitingForInput, uint64_t safePoints) {
  std::string out;
  out.reserve(64 * 1024);
  auto key = [&out](const char* name) {
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
  };
  auto number = [&out, &key](const char* name, auto value) {
    key(name);
    AppendNumber(&out, value);
  };
  out += '{';
  number("framesDrawn", framesDrawn);
  number("circlesDrawn", circlesDrawn);
  number("elapsedSeconds", elapsedSeconds);
  number("clockStarted", clockStarted);
  number("statsVisible", statsVisible);
  number("fps", fps);
  number("pps", pps);
  number("pointsPerColor", pointsPerColor);
  number("pi", pi);
  const struct {
    const char* name;
    const float* values;
  } arrays[] = {{"radius", particles.radius},         {"angle", particles.angle},
                {"height", particles.height},         {"radiusStep", particles.radiusStep},
                {"heightStep", particles.heightStep}, {"colorGroup", particles.colorGroup}};
  for (const auto& array : arrays) {
    key(array.name);
    AppendArray(&out, array.values, kParticleEntries);
  }
  key("history");
  out += '[';
  for (int slot = 0; slot < kHistorySlots; ++slot) {
    out += slot > 0 ? ",[" : "[";
    for (int component = 0; component < kHistoryComponents; ++component) {
      if (component > 0) out += ',';
      AppendArray(&out, particles.history[slot][component], kParticleEntries);
    }
    out += ']';
  }
  out += ']';
  key("palette");
  out += '[';
  for (int a = 0; a < platform::kAttributes; ++a) {
    if (a > 0) out += ',';
    AppendNumber(&out, surface.PaletteEntry(a));
  }
  out += ']';
  key("cursor");
  out += '[';
  AppendNumber(&out, surface.Row());
  out += ',';
  AppendNumber(&out, surface.Column());
  out += ']';
  number("safePoints", safePoints);
  number("framesCompleted", platform::runStatus.framesCompleted.load());
  key("waitingForInput");
  out += waitingForInput ? "true" : "false";
  key("ended");
  out += platform::runStatus.ended.load() ? "true" : "false";
  key("fatal");
  if (platform::runStatus.fatal)
    AppendString(&out, platform::runStatus.fatalMessage);
  else
    out += "null";
  out += "}\n";
  return out;
}

bool WriteFile(const std::string& path, const std::string& contents, std::string* reason) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *reason = Failure(path);
    return false;
  }
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  if (std::fclose(file) != 0 || !written) {
    *reason = Failure(path);
    return false;
  }
  return true;
}

bool WriteAttrs(const std::string& path, std::string* reason) {
  std::string pixels(platform::kWidth * platform::kHeight, '\0');
  surface.CopyPixels(reinterpret_cast<uint8_t*>(pixels.data()));
  return WriteFile(path, pixels, reason);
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
