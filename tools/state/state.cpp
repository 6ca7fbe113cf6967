// The state and the raw screen, as the replay tool and the benchmark write them.
#include "state.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "animation/particles.h"
#include "animation/startup.h"
#include "platform/program.h"
#include "platform/shortest_chars.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace helix16::state {

namespace {

using platform::surface;

// Writes integers and floating-point values as bare JSON numbers. A bool would not compile here,
// because std::to_chars deletes that overload; waitingForInput and ended are written as words
// instead.
template <typename T>
void AppendNumber(std::string* out, T value) {
  char buffer[64];
  if constexpr (std::is_floating_point_v<T>) {
    out->append(buffer, platform::ShortestChars(buffer, buffer + sizeof buffer, value));
  } else {
    // std::to_chars adds no terminating zero, so the append must stop at result.ptr. 64 characters
    // hold any 64-bit integer in decimal, so the error code is not checked.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out->append(buffer, result.ptr);
  }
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
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fall
  // into the control character branch. As it is, UTF-8 bytes pass through unchanged.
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

}  // namespace

// Call this straight after the failing call, before anything else can change errno.
std::string Failure(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

std::string StateJson(bool waitingForInput, uint64_t safePoints) {
  std::string out;
  out.reserve(64 * 1024);
  auto key = [&out](const char* name) {
    // At the first key, out holds just the opening brace, so its size is 1 and no comma is
    // written. The brace must therefore go in before any key.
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
  // The store's fields in its own order, each under the name it has in the program.
  ParticleStore::ForEachField([&](const char* name, auto member) {
    key(name);
    const auto& field = particles.*member;
    // A History field becomes arrays nested three deep: slot, then component, then particle entry.
    // Other fields become one flat array.
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, ParticleStore::History>) {
      out += '[';
      for (int slot = 0; slot < kHistorySlots; ++slot) {
        out += slot > 0 ? ",[" : "[";
        for (int component = 0; component < kHistoryComponents; ++component) {
          if (component > 0) out += ',';
          AppendArray(&out, field[slot][component], kParticleEntries);
        }
        out += ']';
      }
      out += ']';
    } else {
      AppendArray(&out, field, kParticleEntries);
    }
  });
  key("palette");
  out += '[';
  // The position in the array is the attribute number, so the order must stay ascending.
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
  // null means no fatal error, which keeps it distinct from an empty message, written as "".
  if (platform::runStatus.fatal)
    AppendString(&out, platform::runStatus.fatalMessage);
  else
    out += "null";
  out += "}\n";
  return out;
}

std::string ScreenAttributes() {
  // One byte a pixel, allocated in full before CopyPixels fills it. Zero bytes are valid pixels,
  // so use size() for the length, not a terminator.
  std::string pixels(platform::kWidth * platform::kHeight, '\0');
  surface.CopyPixels(reinterpret_cast<uint8_t*>(pixels.data()));
  return pixels;
}

bool WriteAndClose(std::FILE* file, const std::string& path, const std::string& contents,
                   std::string* reason) {
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  // fclose comes first in the condition so that the file is closed even after a short write. It
  // also flushes buffered data, so a full disk may show up only here.
  if (std::fclose(file) != 0 || !written) {
    *reason = Failure(path);
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& contents, std::string* reason) {
  // Binary mode keeps raw attribute bytes from being changed by newline translation. An existing
  // file is emptied.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *reason = Failure(path);
    return false;
  }
  // WriteAndClose closes the file whether or not the write succeeds, so it must not be closed
  // again here.
  return WriteAndClose(file, path, contents, reason);
}

}  // namespace helix16::state
