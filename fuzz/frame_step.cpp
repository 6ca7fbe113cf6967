// Fuzz target: frames of the program from any particle store, counters and point count, against
// the plain rendition of the rules (reference/plain_rules.h). The input picks the count (a
// whole one, a fraction in eighths, whose fourfold can end in one half so that indices are
// visited twice, or any finite single up to 100), the counters, a number of frames, and edits to
// the laid-out store: finite singles of any bits, values in and beyond the ranges the frames
// reach (colour groups within 4096 of 0), and values planted on rounding boundaries. After every
// frame the store and the counters must agree bit for bit, and after the last every pixel of the
// two screens.
//
// The screens are kept from one input to the next (clearing them would cost more than the
// frames): they agree at the start of each input because they agreed at the end of the last.
#include "animation/frame/frame_step.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "animation/particles.h"
#include "animation/startup.h"
#include "plain_rules.h"
#include "platform/events.h"
#include "platform/program.h"
#include "platform/surface.h"
#include "stats/stats.h"

namespace {

using namespace helix16;
using helix16::reference::PlainRules;

platform::Surface plainScreen;
PlainRules plain;
uint8_t programPixels[platform::kWidth * platform::kHeight];
uint8_t plainPixels[platform::kWidth * platform::kHeight];

// The inputs before this one, written out with a failure: what went before can matter, as the
// program keeps plots from one input to the next.
std::string earlier[8];
int earlierCount = 0;

// Entry p of the store's `line`-th array of entries, counting the fields' arrays in their order.
float& Entry(ParticleStore& store, int line, int p) {
  float* entry = nullptr;
  int first = 0;
  ParticleStore::ForEachField([&](const char*, auto member) {
    const auto values = ParticleStore::Line(store, member);
    const int lines = static_cast<int>(values.size()) / kParticleEntries;
    if (line >= first && line < first + lines)
      entry = &values[(line - first) * kParticleEntries + p];
    first += lines;
  });
  return *entry;
}

[[noreturn]] void Fail(const char* what, int frame, int at) {
  for (int k = 0; k < earlierCount && k < 8; ++k) {
    const std::string& input = earlier[(earlierCount - 1 - k) % 8];
    const std::string name = "earlier-" + std::to_string(k);
    if (FILE* file = std::fopen(name.c_str(), "wb")) {
      std::fwrite(input.data(), 1, input.size(), file);
      std::fclose(file);
    }
  }
  std::fprintf(stderr,
               "frame step: %s differs after frame %d at %d (%g points a colour; circles %.17g, "
               "by the rules %.17g)\n",
               what, frame, at, double(pointsPerColor), circlesDrawn, plain.circlesDrawn);
  std::abort();
}

// Values planted where a shortcut could part from the rules: r cos a and r sin a halfway between
// two singles to within double's reach (as bits), depths on the shade's and the dot radius's
// steps and on the view's cut, halves of window units, the angle limit and the bounds.
constexpr uint32_t kPlantedBits[] = {0x455bf5d3u, 0x40fda586u, 0x45d0968fu, 0x40908e72u,
                                     0x460303bbu, 0x40817b83u, 0x460ebf2au, 0x408874bbu,
                                     0x461b137fu, 0x40ea45a5u, 0x458b6c1fu, 0x40aede01u,
                                     0x3fc90fdbu, 0x80000000u, 0x00000001u, 0x477fff00u};
constexpr float kPlanted[] = {0,         -18,   -17.9f,    -10,    -5,      5,
                              10,        20,    -20,       30,     -30,     1.375f,
                              0.0625f,   65536, 65535.94f, 1e-30f, -1e-30f, 19.99999f,
                              29.99999f, 1e30f, -3e38f,    0.1f,   -0.1f,   2.5f};

float AnySingle(FuzzedDataProvider& in, int field) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: {  // any finite bits
      float v;
      const uint32_t bits = in.ConsumeIntegral<uint32_t>();
      std::memcpy(&v, &bits, sizeof v);
      return std::isfinite(v) ? v : 0.0f;
    }
    case 1: {  // within the ranges the frames reach
      static constexpr float kReach[] = {20, 65536, 30, 1, 1, 3, 20, 65536, 30};
      const float reach = kReach[field % 9];
      return in.ConsumeFloatingPointInRange<float>(field == 1 || field == 7 ? 0 : -reach, reach);
    }
    case 2: {  // a planted boundary
      float v;
      const uint32_t bits = kPlantedBits[in.ConsumeIntegralInRange<size_t>(0, 15)];
      std::memcpy(&v, &bits, sizeof v);
      return v;
    }
    case 3:
      return kPlanted[in.ConsumeIntegralInRange<size_t>(0, std::size(kPlanted) - 1)];
    default:  // a whole colour group
      return float(in.ConsumeIntegralInRange(0, 3));
  }
}

double AnyCounter(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return double(in.ConsumeIntegralInRange<int64_t>(0, 1 << 30));
    case 1: {
      static constexpr double kEdges[] = {0x1p53 - 1, 0x1p53, 0x1p63 - 1024, 0x1p63, 0.5, -3};
      return kEdges[in.ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)];
    }
    case 2: {
      double v;
      const uint64_t bits = in.ConsumeIntegral<uint64_t>();
      std::memcpy(&v, &bits, sizeof v);
      return std::isfinite(v) ? v : 0.0;
    }
    default:
      return 0;
  }
}

float AnyCount(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return float(in.ConsumeIntegralInRange(0, 100));
    case 1:
      return float(in.ConsumeIntegralInRange(-16, 800)) / 8;
    default: {
      float v;
      const uint32_t bits = in.ConsumeIntegral<uint32_t>();
      std::memcpy(&v, &bits, sizeof v);
      return std::isfinite(v) && v <= kMaxPointsPerColor ? v : 1.0f;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::surface.SelectGraphicsMode();
  platform::surface.SetWindow(kProgramWindow);
  plainScreen.SelectGraphicsMode();
  plainScreen.SetWindow(kProgramWindow);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  struct Remember {
    const uint8_t* data;
    size_t size;
    ~Remember() { earlier[earlierCount++ % 8].assign(reinterpret_cast<const char*>(data), size); }
  } remember{data, size};
  FuzzedDataProvider in(data, size);
  const float count = AnyCount(in);
  const int frames = in.ConsumeIntegralInRange(1, 4);

  platform::events.Reset();
  ResetProgramState();
  pi = kProgramPi;
  pointsPerColor = count;
  InitParticles();
  framesDrawn = AnyCounter(in);
  circlesDrawn = AnyCounter(in);

  plain = PlainRules{};
  plain.screen = &plainScreen;
  plain.count = count;
  plain.pi = kProgramPi;
  plain.Layout();
  plain.framesDrawn = framesDrawn;
  plain.circlesDrawn = circlesDrawn;

  // Edits: particle, field (the six arrays, then the history's slot and component), value.
  const double fourfold = std::nearbyint(4 * double(count));
  const int top = fourfold < 1                      ? 1
                  : fourfold > kParticleEntries - 1 ? kParticleEntries - 1
                                                    : int(fourfold);
  const int edits = in.ConsumeIntegralInRange(0, 48);
  for (int e = 0; e < edits && in.remaining_bytes() > 0; ++e) {
    const int p = in.ConsumeIntegralInRange(1, top);
    const int field = in.ConsumeIntegralInRange(0, 5 + 6);
    float v = AnySingle(in, field);
    // A colour group is a small whole number; one whose shade would pass the 16-bit range of an
    // attribute is left out (the conversion's failure is nowhere given).
    if (field == 5 && !(std::fabs(v) <= 4096)) v = 3;
    const int line = field < 6 ? field : field + kHistoryComponents;  // past history slot 0
    Entry(particles, line, p) = Entry(plain.store, line, p) = v;
  }

  for (int frame = 1; frame <= frames; ++frame) {
    // Values far beyond the frames' reach can give a circle too large for the surface, a fatal
    // failure: then both must fail at the same circle, with the same store and counters.
    bool programFailed = false, plainFailed = false;
    try {
      FrameStep();
    } catch (const platform::ProgramExit&) {
      programFailed = true;
    }
    try {
      plain.Frame();
    } catch (const platform::ProgramExit&) {
      plainFailed = true;
    }
    if (const std::string differs = reference::StoreDifference(particles, plain.store);
        !differs.empty())
      Fail(differs.c_str(), frame, 0);
    if (std::memcmp(&framesDrawn, &plain.framesDrawn, sizeof(double)) != 0)
      Fail("framesDrawn", frame, 0);
    if (std::memcmp(&circlesDrawn, &plain.circlesDrawn, sizeof(double)) != 0)
      Fail("circlesDrawn", frame, 0);
    if (programFailed != plainFailed) Fail("the fatal failure", frame, 0);
    if (programFailed) {
      // The failure took the screen back to text mode: both screens start again.
      platform::runStatus.fatal = false;
      platform::runStatus.fatalMessage.clear();
      platform::runStatus.ended.store(false);
      LLVMFuzzerInitialize(nullptr, nullptr);
      return 0;
    }
  }
  platform::surface.CopyPixels(programPixels);
  plainScreen.CopyPixels(plainPixels);
  if (std::memcmp(programPixels, plainPixels, sizeof programPixels) != 0) {
    int k = 0;
    while (programPixels[k] == plainPixels[k]) ++k;
    Fail("pixel", frames, k);
  }
  return 0;
}
