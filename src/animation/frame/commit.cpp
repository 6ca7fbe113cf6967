// The commit of a whole plan, or of the whole visits of a frame planned in parts: the rules' steps
// 1 to 4, each visit by CommitVisit, with every safe point, counter, circle and store write.
#include "animation/frame/commit.h"

#include "animation/frame/brief.h"
#include "animation/frame/plan.h"
#include "animation/particles.h"
#include "arithmetic/extended.h"
#include "platform/events.h"
#include "rendering/plot.h"
#include "stats/stats.h"

namespace helix16 {

// The plan of each visit in turn: slot p of the visits of a whole plan, or the next record of
// the part that particle p is in.
template <typename Plan>
class VisitReader;
template <>
class VisitReader<FramePlan> {
 public:
  explicit VisitReader(const FramePlan& plan) : plan_(plan) {}
  PlannedVisit<VisitPlans> Next(int p, bool second) {
    return {second ? plan_.visits[1] : plan_.visits[0], p};
  }

 private:
  const FramePlan& plan_;
};
template <>
class VisitReader<PlannedParts> {
 public:
  explicit VisitReader(const PlannedParts& plan) : plan_(plan) {}
  PlannedVisit<VisitRecord> Next(int p, bool /*second*/) {
    const int part = plan_.partOf[p];
    if (part != part_) {
      part_ = part;
      next_ = plan_.frames[part].records;
    }
    // The records come from another core's cache: asked for well ahead of their use.
    const char* ahead = reinterpret_cast<const char*>(next_ + kRecordsAhead);
    __builtin_prefetch(ahead);
    __builtin_prefetch(ahead + 64);
    return {*next_++, 0};
  }

 private:
  const PlannedParts& plan_;
  int part_ = -1;
  const VisitRecord* next_ = nullptr;
};

// kTwice: the frame may visit an index twice in a row (FramePlan::twice); without it every visit
// reads the plan of a first one. kTally: whether the safe points are tallied.
template <bool kWatched, bool kTwice, platform::RunTally kTally, typename Plan>
void Commit(const Plan& plan, ParticleStore& store) {
  // The plan's work touched nothing a handler sees, so the safe points before it are owed and
  // passed with the next one that comes before a counter, the screen or a store write: every
  // safe point is passed, and at each of them the shared state is what it would be there.
  CircleRunOf<kTally> run;
  VisitReader<Plan> visits(plan);

  // 1. Count the frame.
  run.Pass();
  framesDrawn = CountedUp(framesDrawn);

  // 2. From 4 x pointsPerColor, worked out once, down to 1; the test comes before every pass.
  run.Owe();
  float i = plan.startIndex;
  int previous = -1;
  for (;;) {
    run.Owe();
    if (i < 1) break;
    const int p = RoundedIndex(i);
    if (p < kParticleEntries) {  // counts that would pass the store are refused at start
      // 3. The visit.
      CommitVisit<kWatched, StoreWrites::kInPlace>(run, visits.Next(p, kTwice && p == previous), p,
                                                   plan.trailing, store, store);
      previous = p;
    }

    // 4. The next particle down.
    run.Owe();
    i = SingleSum(i, -1);
  }
  run.Settle();
}

// The frames the program makes on one thread untallied while nobody wants the tally: keeping it
// would cost each of the visits' passes a count.
void CommitFrame(const FramePlan& plan, ParticleStore* store) {
  using enum platform::RunTally;
  if (platform::events.Watched())
    Commit<true, true, kCounted>(plan, *store);
  else if (plan.twice)
    Commit<false, true, kCounted>(plan, *store);
  else if (platform::events.TallyWanted())
    Commit<false, false, kCounted>(plan, *store);
  else
    Commit<false, false, kNone>(plan, *store);
}

void CommitFrame(const PlannedParts& plan, ParticleStore* store) {
  using enum platform::RunTally;
  if (platform::events.Watched())
    Commit<true, true, kCounted>(plan, *store);
  else
    Commit<false, true, kCounted>(plan, *store);
}

}  // namespace helix16
