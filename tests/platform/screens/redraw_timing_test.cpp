// The screens' redraw timing, on moments made up rather than read: when a redraw is due, that a
// late one keeps the rate without catching up, and that a changed surface is told from the one
// drawn.
#include "platform/screens/redraw_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace helix16::platform {
namespace {

using Clock = RedrawTiming::Clock;
using std::chrono::milliseconds;

constexpr Clock::duration kPeriod = milliseconds(10);

Clock::time_point At(int ms) {
  return Clock::time_point(milliseconds(ms));
}

TEST(RedrawTiming, DueFromTheStart) {
  const RedrawTiming redraw(At(100));
  EXPECT_FALSE(redraw.Due(At(99)));
  EXPECT_TRUE(redraw.Due(At(100)));
  EXPECT_EQ(redraw.Next(), At(100));
}

// Each turn is taken at `at`, due or not; the screen redraws when due and asked to, else skips.
TEST(RedrawTiming, NextMomentAfterTurns) {
  struct Turn {
    int at;
    bool wanted;  // whether there is something new to show
    int next;     // the next moment afterwards
  };
  struct Case {
    const char* what;
    std::vector<Turn> turns;
  };
  const Case cases[] = {
      {"on time: one period on", {{0, true, 10}, {10, true, 20}, {20, true, 30}}},
      {"a little late: the rate kept", {{0, true, 10}, {13, true, 20}, {24, true, 30}}},
      {"much late: no catching up", {{0, true, 10}, {55, true, 55}, {55, true, 65}}},
      {"nothing new: a period from now", {{0, false, 10}, {14, false, 24}, {24, true, 34}}},
      {"not yet due: nothing moves", {{0, true, 10}, {5, true, 10}, {9, false, 10}}},
  };
  for (const Case& c : cases) {
    RedrawTiming redraw(At(0));
    uint64_t generation = 0;
    for (const Turn& turn : c.turns) {
      if (redraw.Due(At(turn.at))) {
        if (turn.wanted)
          redraw.Drew(++generation, At(turn.at), kPeriod);
        else
          redraw.Skipped(At(turn.at), kPeriod);
      }
      EXPECT_EQ(redraw.Next(), At(turn.next)) << c.what << " at " << turn.at;
    }
  }
}

TEST(RedrawTiming, ChangedAgainstTheGenerationDrawn) {
  RedrawTiming redraw(At(0));
  EXPECT_FALSE(redraw.Changed(0));  // a screen asks for its first redraw itself
  EXPECT_TRUE(redraw.Changed(1));
  redraw.Drew(7, At(0), kPeriod);
  EXPECT_FALSE(redraw.Changed(7));
  EXPECT_TRUE(redraw.Changed(8));
  redraw.Skipped(At(10), kPeriod);  // a skip leaves the generation drawn
  EXPECT_FALSE(redraw.Changed(7));
}

}  // namespace
}  // namespace helix16::platform
