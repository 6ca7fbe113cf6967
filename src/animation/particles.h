// The particle store: fixed arrays of kParticleEntries entries (index 0 unused), filled once by
// InitParticles and from then on read and changed only by the frame step.
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

namespace helix16 {

inline constexpr int kParticleEntries = 401;  // particle indices 1..400, 100 per colour group
inline constexpr int kHistorySlots = 3;       // slot 1: latest drawn, slot 2: the one before
inline constexpr int kHistoryComponents = 3;  // 0 radius, 1 angle, 2 height

// The largest angle the frame step stores: a sum beyond it is taken back by whole true turns, as
// past 2^20 a single's steps no longer carry pi / 50 evenly.
inline constexpr float kAngleLimit = 65536;

// The store's values: the program's own (`particles`), each frame worker's copies of its part,
// and the reference rendition's are each one of these.
struct ParticleStore {
  using Entries = float[kParticleEntries];
  using History = float[kHistorySlots][kHistoryComponents][kParticleEntries];

  Entries radius, angle, height;
  Entries radiusStep, heightStep, colorGroup;
  // history[slot][component][index]: the particle index varies fastest.
  History history;

  // Calls field(name, member) for each field, in one order, with its name as the store's state
  // spells it and a pointer to the member; every list of the fields is this one.
  template <typename Field>
  static void ForEachField(Field&& field) {
    field("radius", &ParticleStore::radius);
    field("angle", &ParticleStore::angle);
    field("height", &ParticleStore::height);
    field("radiusStep", &ParticleStore::radiusStep);
    field("heightStep", &ParticleStore::heightStep);
    field("colorGroup", &ParticleStore::colorGroup);
    field("history", &ParticleStore::history);
  }
  // The entries of field `member`, each entry array of it in turn, as one line of singles; entry
  // p of each of its arrays is at p + kParticleEntries x the array's place in the line.
  template <typename Store, typename Member>
  static auto Line(Store& store, Member member) {
    using Single = std::conditional_t<std::is_const_v<Store>, const float, float>;
    return std::span<Single>(reinterpret_cast<Single*>(&(store.*member)),
                             sizeof(store.*member) / sizeof(float));
  }

  // Entries low..high of every field, from `from`.
  void CopyEntries(const ParticleStore& from, int low, int high);
};

// The program's store.
extern ParticleStore particles;

// Lays the four colour groups out as helices from pointsPerColor and pi.
void InitParticles();

// Every entry back to 0, as at program load.
void ClearParticles();

}  // namespace helix16
