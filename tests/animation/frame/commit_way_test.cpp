// How the crew commits a collected frame: each row one situation the frames meet, with the facts
// that hold in it (those left out are false).
#include "animation/frame/commit_way.h"

#include <gtest/gtest.h>

namespace helix16 {
namespace {

// Taken together, the rows fix an order of precedence. With a hook watching, only parts that are
// all whole are committed, even under a new window, and anything else goes to the caller. With no
// hook and no bands the window does not matter. With bands, kInBands needs three things at once:
// no hook, every part in bands and the window as placed. Changing any one of them in that row
// gives a row that expects kLeftToCaller.
TEST(ChooseCommit, FromWhatThePartsAndTheMomentSay) {
  using enum CommitWay;
  // The designated initializers in the rows must follow the order in which CommitFacts declares
  // its members, so reordering that struct means reordering them here.
  struct Case {
    const char* situation;
    CommitFacts facts;
    CommitWay way;
  } cases[] = {
      {"no hook, no bands: in brief", {.windowAsPlaced = true}, kInBrief},
      {"no hook, no bands, a window set anew: in brief all the same", {}, kInBrief},
      {"a hook, every part whole: whole",
       {.watched = true, .windowAsPlaced = true, .everyPartWhole = true},
       kWhole},
      {"a hook, with bands, every part whole: whole",
       {.watched = true, .bands = true, .windowAsPlaced = true, .everyPartWhole = true},
       kWhole},
      {"a hook, with bands, every part whole, a window set anew: whole",
       {.watched = true, .bands = true, .everyPartWhole = true},
       kWhole},
      {"a hook came while the parts were planned in brief: the caller's",
       {.watched = true, .windowAsPlaced = true},
       kLeftToCaller},
      {"a hook came while the parts were planned in bands: the caller's",
       {.watched = true, .bands = true, .everyPartInBands = true, .windowAsPlaced = true},
       kLeftToCaller},
      {"no hook, every part in bands under the window: in bands",
       {.bands = true, .everyPartInBands = true, .windowAsPlaced = true},
       kInBands},
      {"no hook, every part in bands, a window set anew: the caller's",
       {.bands = true, .everyPartInBands = true},
       kLeftToCaller},
      {"no hook, with bands, a part not in them (an odd circle, or planned whole for a hook that "
       "has gone): the caller's",
       {.bands = true, .windowAsPlaced = true},
       kLeftToCaller},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the situation text tells which row
  // failed, since all share this line.
  for (const Case& c : cases) EXPECT_EQ(ChooseCommit(c.facts), c.way) << c.situation;
}

}  // namespace
}  // namespace helix16
