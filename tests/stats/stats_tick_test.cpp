// StatsTick called directly: the synchronising tick, the hint, the overlay rows, the time forms,
// the clock's limit and a row 29 that outgrows the screen.
#include <string>
#include <vector>

#include "stats_fixture.h"

namespace helix16::testing {
namespace {

using platform::surface;

// Sets the clock and the counters by hand, calls StatsTick and compares the rates it stores and
// the rows it prints. The first tick only zeroes the counts; later ones add a second and, with
// statsVisible set, divide the counts by the time. ClockAt(n) gets past that first tick: the next
// one reaches second n + 1 with the counts kept. The state is shared, so the loops call Fresh()
// before each case.
class StatsTickTest : public StatsTest {};

TEST_F(StatsTickTest, FirstTickOnlySynchronises) {
  for (float visible : {0.0f, 1.0f}) {
    SCOPED_TRACE(visible);
    Fresh();
    framesDrawn = 37;  // counted before the clock started
    circlesDrawn = 500;
    statsVisible = visible;
    StatsTick();
    EXPECT_EQ(framesDrawn, 0);
    EXPECT_EQ(circlesDrawn, 0);
    EXPECT_EQ(elapsedSeconds, 0);
    EXPECT_EQ(clockStarted, -1);
    EXPECT_EQ(fps, 0);
    EXPECT_TRUE(LitRows().empty());
  }
}

TEST_F(StatsTickTest, SecondTickCountsOnAndShowsOnlyTheHint) {
  // This tick synchronises and zeroes the counts, so the test values have to be set after it.
  StatsTick();
  framesDrawn = 250;
  circlesDrawn = 1000;
  fps = 7;  // kept while hidden
  StatsTick();
  EXPECT_EQ(elapsedSeconds, 1);
  EXPECT_EQ(framesDrawn, 250);
  EXPECT_EQ(circlesDrawn, 1000);
  EXPECT_EQ(fps, 7);
  EXPECT_EQ(LitRows(), std::vector<int>{3});
  EXPECT_EQ(RowText(3), Row(kShowHint));
}

TEST_F(StatsTickTest, ShownOverlayRows) {
  struct Case {
    double frames, circles;
    float seconds;  // after the tick
    const char* row1;
    const char* row2;
    const char* row29;
  };
  const Case cases[] = {
      {250, 1000, 2, "FPS:  125.00", "PPS:  500.00",
       "Total frames drawn: 250  Total circles drawn: 1000  Time: 2 seconds."},
      {1, 7, 3, "FPS:    0.33", "PPS:    2.33",
       "Total frames drawn: 1  Total circles drawn: 7  Time: 3 seconds."},
      // Five places fill the picture; six overflow into the "%" form.
      {199998, 250000, 2, "FPS:99999.00", "PPS:%125000.00",
       "Total frames drawn: 199998  Total circles drawn: 250000  Time: 2 seconds."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row29);
    Fresh();
    // The tick adds the last second itself: the first case goes from 1 to 2 seconds, and 250 / 2
    // gives 125.00.
    ClockAt(c.seconds - 1);
    statsVisible = 1;
    framesDrawn = c.frames;
    circlesDrawn = c.circles;
    StatsTick();
    EXPECT_EQ(elapsedSeconds, c.seconds);
    EXPECT_EQ(fps, c.frames / c.seconds);
    EXPECT_EQ(pps, c.circles / c.seconds);
    EXPECT_EQ(LitRows(), (std::vector<int>{1, 2, 3, 29}));
    EXPECT_EQ(RowText(1), Row(c.row1));
    EXPECT_EQ(RowText(2), Row(c.row2));
    EXPECT_EQ(RowText(3), Row(kHideHint));
    EXPECT_EQ(RowText(29), Row(c.row29));
  }
}

TEST_F(StatsTickTest, RateIsDividedInExtendedPrecision) {
  // 4946 / 2051 rounded straight to a double gives 2.4115065821550465.
  ClockAt(2050);
  statsVisible = 1;
  framesDrawn = 4946;
  StatsTick();
  // Doubles between 2 and 4 lie 2^-51, about 4.4e-16, apart, so the two results are neighbours.
  // The comparison has to be exact: EXPECT_DOUBLE_EQ would accept either.
  EXPECT_EQ(fps, 2.4115065821550461);
}

TEST_F(StatsTickTest, TimeForms) {
  // The cases sit on both sides of each change of form. The largest unit reached picks the form:
  // 183845 = 2 * 86400 + 3 * 3600 + 4 * 60 + 5.
  const struct {
    float seconds;
    const char* time;
  } cases[] = {
      {59, " 59 seconds."},       {60, " 1 : 0 "},
      {3599, " 59 : 59 "},        {3600, " 1 : 0 : 0 "},
      {3725, " 1 : 2 : 5 "},      {86399, " 23 : 59 : 59 "},
      {86400, " 1 / 0 : 0 : 0 "}, {183845, " 2 / 3 : 4 : 5 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    Fresh();
    ClockAt(c.seconds - 1);
    statsVisible = 1;
    StatsTick();
    EXPECT_EQ(RowText(29),
              Row(std::string("Total frames drawn: 0  Total circles drawn: 0  Time:") + c.time));
  }
}

TEST_F(StatsTickTest, MinutesFormLeavesTheTailOfTheSecondsForm) {
  ClockAt(58);
  statsVisible = 1;
  StatsTick();
  // Second 60 prints " 1 : 0 ", 7 characters, over the 12 of " 59 seconds."; the other 5, "onds.",
  // stay.
  StatsTick();
  EXPECT_EQ(RowText(29), Row("Total frames drawn: 0  Total circles drawn: 0  Time: 1 : 0 onds."));
}

TEST_F(StatsTickTest, ClockStopsAtTwoToThe24) {
  constexpr float kLast = 16777216;  // 194 days, 4:20:16
  ClockAt(kLast);
  statsVisible = 1;
  framesDrawn = 3 * 16777216.0;
  // A float has no 16777217: 16777216 + 1 rounds back to 16777216, so the time stands still.
  StatsTick();
  EXPECT_EQ(elapsedSeconds, kLast);
  EXPECT_EQ(fps, 3);
  EXPECT_EQ(RowText(29), Row("Total frames drawn: 50331648  Total circles drawn: 0  Time: 194 / "
                             "4 : 20 : 16 "));
  framesDrawn += 16777216;  // the rates go on growing with the counts
  StatsTick();
  EXPECT_EQ(elapsedSeconds, kLast);
  EXPECT_EQ(fps, 4);
}

TEST_F(StatsTickTest, LongRow29ScrollsTheTextAreaAtEveryTick) {
  ClockAt(183844);
  statsVisible = 1;
  framesDrawn = 123456789;
  circlesDrawn = 9876543210;
  PutPixel(100, 150, 4);  // in row 10
  PutPixel(100, 470, 4);  // in row 30, which never scrolls
  const uint64_t scrolls = surface.Scrolls();
  StatsTick();
  // The last ":" no longer fits row 29: the line ends before it and rows 1-29 move up one row.
  EXPECT_EQ(surface.Scrolls(), scrolls + 1);
  // The text up to " 4 " fills the 80 columns exactly, so the next ":" is the piece that wraps.
  EXPECT_EQ(RowText(28),
            Row("Total frames drawn: 123456789  Total circles drawn: 9876543210  Time: 2 / 3 "
                ": 4 "));
  EXPECT_EQ(RowText(29), Row(": 5 "));
  // The scroll takes the rows just printed with it: the FPS row is lost, PPS moves from 2 to 1 and
  // the hint from 3 to 2.
  EXPECT_EQ(RowText(1).substr(0, 4), "PPS:");
  EXPECT_EQ(RowText(2), Row(kHideHint));
  EXPECT_EQ(RowText(3), Row(""));
  EXPECT_EQ(surface.Pixel(100, 150), 0);
  // A text row is 16 pixels high: the dot goes from y 150 to 134, and to 118 at the next tick.
  EXPECT_EQ(surface.Pixel(100, 134), 4);
  EXPECT_EQ(surface.Pixel(100, 470), 4);

  StatsTick();
  EXPECT_EQ(surface.Scrolls(), scrolls + 2);
  EXPECT_EQ(RowText(29), Row(": 6 "));
  EXPECT_EQ(surface.Pixel(100, 134), 0);
  EXPECT_EQ(surface.Pixel(100, 118), 4);
}

}  // namespace
}  // namespace helix16::testing
