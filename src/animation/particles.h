// The particle store: fixed arrays of 401 entries (index 0 unused), filled once by InitParticles
// and from then on read and changed only by the frame step.
#pragma once

namespace helix16 {

inline constexpr int kParticleEntries = 401;  // particle indices 1..400, 100 per colour group
inline constexpr int kHistorySlots = 3;       // slot 1: latest drawn, slot 2: the one before
inline constexpr int kHistoryComponents = 3;  // 0 radius, 1 angle, 2 height

// The largest angle the frame step stores: a sum beyond it is taken back by whole true turns, as
// past 2^20 a single's steps no longer carry pi / 50 evenly.
inline constexpr float kAngleLimit = 65536;

extern float radius[kParticleEntries];
extern float angle[kParticleEntries];
extern float height[kParticleEntries];
extern float radiusStep[kParticleEntries];
extern float heightStep[kParticleEntries];
extern float colorGroup[kParticleEntries];
// history[slot][component][index]: the particle index varies fastest.
extern float history[kHistorySlots][kHistoryComponents][kParticleEntries];

// Lays the four colour groups out as helices from pointsPerColor and pi.
void InitParticles();

// Every entry back to 0, as at program load.
void ClearParticles();

}  // namespace helix16
