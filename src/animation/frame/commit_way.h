// How the crew commits a frame it has collected (crew.cpp): from what the parts and the moment
// say, one of four ways.
#pragma once

namespace helix16 {

enum class CommitWay {
  kInBands,       // the bands put the circles; the system thread only books the frame
  kWhole,         // CommitFrame of the whole visits, with their store writes
  kInBrief,       // CommitInBrief, the store writes left to the parts' copies
  kLeftToCaller,  // the caller makes the frame with the one-thread frame step
};

// What the way depends on, as the system thread sees it once the parts are collected.
struct CommitFacts {
  bool watched = false;  // a hook watches the safe points
  bool bands = false;    // the crew has bands
  bool everyPartInBands =
      false;  // every part's circles are in the bands' streams, none needing the one-thread commit
  bool windowAsPlaced = false;  // the surface's window is the one the circles were placed under
  bool everyPartWhole = false;  // every part was handed over whole (only while watched)
};

// In bands while nothing but the handlers watches and the window is the one the circles were
// placed under; otherwise on the system thread: whole while a hook watches and every part came
// whole, in brief while nothing watches and there are no bands; else left to the caller, which
// makes the frame with the one-thread frame step: a frame that a hook came to while its parts
// were planned in brief or in bands, and with bands every frame they do not put (a circle the
// surface would refuse, a window set anew, parts planned whole for a hook that has gone).
constexpr CommitWay ChooseCommit(const CommitFacts& facts) {
  if (facts.everyPartInBands && !facts.watched && facts.windowAsPlaced) return CommitWay::kInBands;
  if (facts.everyPartWhole) return CommitWay::kWhole;
  if (!facts.watched && !facts.bands) return CommitWay::kInBrief;
  return CommitWay::kLeftToCaller;
}

}  // namespace helix16
