// The particle store and its initial layout: four helices, one per colour group, that differ only
// in radius. A safe point precedes every write, so handlers can run in the middle of the layout.
#include "animation/particles.h"

#include <algorithm>

#include "animation/startup.h"
#include "arithmetic/extended.h"
#include "platform/events.h"

namespace helix16 {

ParticleStore particles;

void ParticleStore::CopyEntries(const ParticleStore& from, int low, int high) {
  ForEachField([&](const char*, auto member) {
    const auto to = Line(*this, member);
    const auto of = Line(from, member);
    for (size_t at = 0; at < to.size(); at += kParticleEntries)
      std::copy(&of[at + low], &of[at + high + 1], &to[at + low]);
  });
}

void InitParticles() {
  using platform::SafePoint;
  const float c = 0.1f;  // the single nearest to 0.1: 0.10000000149011612

  // Both loops read their bounds once, when they start, and test before every pass.
  for (float g = 0; g <= 3; g = float(Ext(g) + 1)) {
    const float members = pointsPerColor;
    for (float i = 1; i <= members; i = float(Ext(i) + 1)) {
      const Ext s = Ext(g) * pointsPerColor + i;  // unrounded; heightStep uses it as it is
      const int p = RoundedIndex(s);
      // Counts above 100 a group are refused at start; should one arrive, its members past the
      // store are left out rather than written outside it.
      if (p < 0 || p >= kParticleEntries) continue;

      SafePoint();
      particles.radius[p] = float((Ext(g) + 1) / 2);
      SafePoint();
      particles.angle[p] = float(Ext(i) * pi / 18);  // pi and 18 are doubles
      SafePoint();
      particles.height[p] = float(Ext(i) / 4);
      SafePoint();
      particles.radiusStep[p] = float(Ext(i) / 1000 + c);
      SafePoint();
      particles.heightStep[p] = float(s / 10000 + c);
      SafePoint();
      particles.colorGroup[p] = g;
    }
  }
}

void ClearParticles() {
  particles = ParticleStore{};
}

}  // namespace helix16
