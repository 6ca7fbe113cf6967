// How many threads make the frames: the workers and bands chosen from the count and the cores,
// where the run leaves the choice, and those asked for, held to what the particles allow.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/frame/frame_workers.h"

namespace helix16 {
namespace {

TEST(FrameWorkersChoice, FromTheCoresAndTheCount) {
  struct Case {
    float count;
    int cores, workers;
  } cases[] = {
      {100, 15, 2}, {100, 2, 1},     {100, 1, 0},  // a core for the system thread
      {100, 3, 1},  {100, 4, 2},                   // and one for the display where there are more
      {7, 15, 0},   {0.5f, 15, 0},   {0, 15, 0},      {-3, 15, 0},  // hand-offs cost more
      {15, 15, 2},  {14.75f, 15, 0},                                // 60 particles and 59
      {30, 2, 1},   {29.75f, 2, 0},  {29.75f, 15, 2},               // one alone from 120 particles
      {45, 15, 2},  {75, 15, 2},                                    // never a third
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChosenFrameWorkers(c.count, c.cores), c.workers)
        << c.count << " points a colour on " << c.cores << " cores";
}

TEST(FrameWorkersChoice, AskedForAreHeldToTheParticles) {
  SetFrameWorkers(12);
  EXPECT_EQ(FrameWorkersFor(100), 12);
  EXPECT_EQ(FrameWorkersFor(1), 4);  // one a particle
  EXPECT_EQ(FrameWorkersFor(0.1f), 0);
  SetFrameWorkers(99);
  EXPECT_EQ(FrameWorkersFor(100), kMostFrameWorkers);
  SetFrameWorkers(-1);
  EXPECT_EQ(FrameWorkersFor(100), ChosenFrameThreads(100, UsableCores()).workers);
  SetFrameBands(0);  // without bands, as many as pay for the commit on the system thread
  EXPECT_EQ(FrameWorkersFor(100), ChosenFrameWorkers(100, UsableCores()));
  SetFrameBands(-1);
}

TEST(FrameThreadsChoice, FromTheCoresAndTheCount) {
  struct Case {
    float count;
    int cores, workers, bands;
  } cases[] = {
      // 30 points a colour, 120 particles, where bands pay from four cores. Fewer: the workers
      // alone, as many as pay without bands.
      {30, 1, 0, 0},
      {30, 2, 1, 0},
      {30, 3, 1, 0},
      // Four cores: the display thread shares one; three planners, the system thread's band.
      {30, 4, 3, 1},
      // From five a core stays with the display thread; below eight others, no band thread.
      {30, 5, 3, 1},
      {30, 7, 5, 1},
      {30, 8, 6, 1},
      // A band thread for every four other cores, about two planners for each.
      {30, 9, 5, 3},
      {30, 12, 8, 3},
      {30, 13, 8, 4},
      // At most 8 planners and 3 band threads besides the system thread's band.
      {30, 15, 8, 4},
      {30, 16, 8, 4},
      {30, 64, 8, 4},
      // 29.75 points a colour, 119 particles: no bands, the workers that pay without them.
      {29.75f, 1, 0, 0},
      {29.75f, 2, 0, 0},
      {29.75f, 3, 0, 0},
      {29.75f, 4, 2, 0},
      {29.75f, 5, 2, 0},
      {29.75f, 8, 2, 0},
      {29.75f, 15, 2, 0},
      {29.75f, 16, 2, 0},
      {29.75f, 64, 2, 0},
      // Past 30 points a colour as at 30, every particle visited from 100.
      {100, 2, 1, 0},
      {100, 4, 3, 1},
      {100, 15, 8, 4},
      {1000, 15, 8, 4},
      // Counts where no bands pay, down to those where nothing does.
      {15, 15, 2, 0},
      {14.75f, 15, 0, 0},
      {0, 15, 0, 0},
      {-3, 15, 0, 0},
      {NAN, 15, 0, 0},
  };
  for (const Case& c : cases) {
    const FrameThreads chosen = ChosenFrameThreads(c.count, c.cores);
    EXPECT_EQ(chosen.workers, c.workers)
        << c.count << " points a colour on " << c.cores << " cores";
    EXPECT_EQ(chosen.bands, c.bands) << c.count << " points a colour on " << c.cores << " cores";
  }
}

}  // namespace
}  // namespace helix16
