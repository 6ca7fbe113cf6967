// The visits of a frame planned in parts (crew.cpp), as the planners hand them over: in brief,
// what the commit needs while nothing but the handlers watches (the circles' spots and the safe
// points owed between them, counted on CommitVisit's own steps), and whole while a hook watches.
#pragma once

#include <cstdint>

#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "rendering/plot.h"

namespace helix16 {

// A visit in brief: what its commit needs while nothing but the handlers watches the safe points
// and the parts' copies of the store take the store writes: its circles' spots and the new
// image's attribute, and how many safe points come before each circle's and after the last (the
// commit's own steps, counted). A circle in view without a spot has its place in the part's
// places of circles without a spot, one after another in visiting order; the places of every
// circle, for one whose spot no longer stands when it is drawn, are in the part's BriefPlaces
// at `particleAndTurn`.
struct BriefRecord {
  static constexpr uint8_t kRadiusBits = 3, kEraseInView = 64, kDrawInView = 128;
  static constexpr uint16_t kSecond = 0x8000,
                            kParticle = 0x7FFF;  // in particleAndTurn: a second visit
  int32_t eraseCentre, drawCentre;
  int16_t attribute;
  uint16_t particleAndTurn;  // the particle, and kSecond on its second visit
  uint8_t shape;             // the erase's pixel radius, the new one's above it, and the view tests
  uint8_t owed[3];           // before the erase's circle, before the new one's, after it
};
static_assert(sizeof(BriefRecord) == 16);
// The places of the circles of each particle's first visits and of its second ones.
struct BriefPlaces {
  float erase[3][kLanes], draw[3][kLanes];  // x, y and the dot radius
};
// How far ahead of the record it commits the commit asks for the records of a part, briefs and
// whole ones; a part's run of briefs has room for the look past its last one.
inline constexpr int kBriefAhead = 32;
inline constexpr int kRecordsAhead = 16;
// The visits of a plan of a part of the frame in visiting order: in brief
// into `briefs`, whole into `records` unless it is null, the places of their circles in view
// without a spot into `withoutSpot`; and `to`, as `from` stood, moved on by them as the commit
// moves the program's store (CommitVisit, writing apart). What a frame never writes (the colour
// groups, the oldest slot while it is not shifted, the particles it does not visit) `to` must hold
// as `from` does: the copies of a part all start from one store. Gives the visits.
int RecordPart(const FramePlan& plan, const ParticleStore& from, ParticleStore* to,
               BriefRecord* briefs, VisitRecord* records, CirclePlace* withoutSpot);
// `to`, as `from` stood, moved on by the plan's visits as the commit moves the program's store
// (CommitVisit, writing apart); what it must hold to begin with is as for RecordPart.
void MoveStoreOn(const FramePlan& plan, const ParticleStore& from, ParticleStore* to);
// The places of the plots of particles low..top.
void PlacesOf(const VisitPlans& visits, int low, int top, float (&erase)[3][kLanes],
              float (&draw)[3][kLanes]);

// One part's frame as its planner hands it over: its visits one by one in visiting order, whole
// (while a hook watches) and in brief, with the places of their circles.
struct PartFrame {
  const VisitRecord* records = nullptr;
  const BriefRecord* briefs = nullptr;
  const BriefPlaces* places = nullptr;       // [2]: of the part's first visits and its second ones
  const CirclePlace* withoutSpot = nullptr;  // of the part's circles in view without a spot
  int visits = 0;
};

// A frame planned in parts, each part a range of particles planned apart (crew.cpp), the
// highest part first: frames[partOf[p]] holds the visits of particle p's part.
struct PlannedParts {
  float startIndex = 0;  // as FramePlan's
  bool trailing = false;
  const uint8_t* partOf = nullptr;
  const PartFrame* frames = nullptr;
  int parts = 0;
  uint32_t windowStamp = 0;  // of the window the briefs' spots were found under
};
// While nothing but the handlers watches: the store writes are left to the parts' copies.
void CommitInBrief(const PlannedParts& plan);

}  // namespace helix16
