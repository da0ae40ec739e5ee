// Area capture: the side each rule chooses (A, B, C, D and the default),
// the fill colour, the chirp, the percentage on a full and a shrunk field,
// the score and high score, and the bonus round's green fill.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/state.h"
#include "platform/platform.h"
#include "playfield/playfield.h"
#include "support/flow_support.h"
#include "support/game_fixture.h"

using flowtest::PaintField;

namespace {

struct Point {
  int x, y;
};
// Both corners belong to the block, as Bar draws them, so equal x1 and x2 give a block one pixel
// wide.
struct Block {
  int x1, y1, x2, y2, colour;
};

// The tests write a trail straight into G and run the capture on it, then read the outcome back
// from the pixels and from G. No marker is driven, so a cut can take whatever shape a rule needs.
class CaptureTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    G.MeanieSets = 0;
    // Mutes the chirp; the test that listens for it turns the sound back on.
    G.SoundOff = 1;
  }
  // The trail's stored points are all but the last; the last is where the
  // marker stepped onto blue. The white trail itself need not be drawn: the
  // capture paints it red before it samples.
  void Cut(const std::vector<Point>& points) {
    // The count is raised before each store, so the points occupy slots 1 to TrailCount and slot 0
    // is not written.
    G.TrailCount = 0;
    // Comparing i + 1 with the size leaves out the last point without subtracting from an unsigned
    // number. The list still must not be empty, because back() is read after the loop.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      ++G.TrailCount;
      G.TrailX[G.TrailCount] = points[i].x;
      G.TrailY[G.TrailCount] = points[i].y;
    }
    G.PlayerX = points.back().x;
    G.PlayerY = points.back().y;
    // A non-zero step count marks the cut as open; the capture has to bring it back to 0.
    G.TrailSteps = 10;
    CaptureArea();
  }
  static bool Filled(int x, int y) {
    // Blue (1) is boundary and red (4) is unclaimed field, so any other colour counts as claimed.
    // This works only because a fill never uses those two colours. Blocks painted beforehand in
    // colour 9 count as filled too.
    int c = Pixel(x, y);
    return c != 1 && c != 4;
  }
  static int FilledInField() {
    // Both limits are inclusive, so the count covers 565 by 289 pixels and leaves out the frame
    // around them.
    int n = 0;
    for (int y = 33; y <= 321; ++y)
      for (int x = 40; x <= 604; ++x) n += Filled(x, y);
    return n;
  }
};

// The blocks are painted before the cut, to sway the tallies or to give the cut a blue edge to end
// on. The filled and red lists hold single pixels to probe afterwards on either side.
struct SideCase {
  const char* intent;
  std::vector<Block> blocks;
  std::vector<Point> points;
  std::vector<Point> filled;
  std::vector<Point> red;
};

TEST_F(CaptureTest, EachRuleFillsTheSideItChooses) {
  // The centroid is the mean of all the trail's points, the end included. In the default case that
  // is (200 + 200 + 548) / 3 = 316 and (324 + 150 + 150) / 3 = 208; in case C it is 1040 / 4 = 260
  // and 888 / 4 = 222. Where blue counts three times, the left side scores 2 * 3 = 6 against 4 on
  // the right.
  const SideCase cases[] = {
      {"A: mostly vertical, more claimed on the left: seed left of the last "
       "corner, 5 below the end",
       {},
       {{200, 324}, {200, 150}, {300, 150}, {300, 30}},
       {{100, 200}, {250, 100}},
       {{500, 200}, {250, 250}}},
      {"A: equal tallies, end left of 320: 4 left of the last corner",
       {},
       {{200, 324}, {200, 200}, {240, 200}, {240, 30}},
       {{100, 250}},
       {{500, 250}, {220, 250}}},
      {"A: equal tallies, end right of 320: 4 right of the last corner",
       {},
       {{440, 324}, {440, 200}, {400, 200}, {400, 30}},
       {{500, 250}, {420, 100}},
       {{100, 250}, {420, 250}}},
      {"B: mostly horizontal, more claimed below",
       {},
       {{36, 150}, {300, 150}, {300, 180}, {608, 180}},
       {{320, 300}, {200, 165}},
       {{320, 60}}},
      {"B: leftward, more claimed below: seed 4 right of the end",
       {},
       {{608, 150}, {300, 150}, {300, 180}, {36, 180}},
       {{320, 300}, {450, 165}},
       {{320, 60}}},
      {"B: a claimed patch above wins",
       {{300, 70, 320, 100, 9}},
       {{36, 150}, {300, 150}, {300, 180}, {608, 180}},
       {{320, 60}, {200, 100}},
       {{320, 300}, {200, 165}}},
      {"C: first and last legs opposed: seed at the centroid",
       {{300, 264, 340, 321, 1}},
       {{200, 324}, {200, 150}, {320, 150}, {320, 264}},
       {{260, 222}, {250, 300}},
       {{100, 100}, {500, 100}}},
      {"default: 2 dy = dx with an odd point count: seed at the centroid",
       {{548, 33, 604, 321, 1}},
       {{200, 324}, {200, 150}, {548, 150}},
       {{316, 208}, {400, 300}},
       {{100, 100}, {400, 100}}},
      {"D: straight vertical left of 320, equal tallies: left",
       {},
       {{200, 324}, {200, 30}},
       {{100, 177}, {197, 300}},
       {{400, 177}}},
      {"D: straight vertical right of 320 with more claimed on the left",
       {{260, 170, 300, 185, 9}},
       {{400, 324}, {400, 30}},
       {{100, 177}},
       {{500, 177}}},
      {"D: straight horizontal above 160, equal tallies: seed 5 above (a "
       "seed 4 above would sit in a closed blue cell)",
       {{322, 145, 322, 145, 1},
        {322, 147, 322, 147, 1},
        {321, 146, 321, 146, 1},
        {323, 146, 323, 146, 1}},
       {{36, 150}, {608, 150}},
       {{322, 100}, {100, 100}},
       {{322, 250}}},
      {"D: blue counts three times: 2 blue samples beat 4 filled ones",
       {{360, 177, 362, 177, 1}, {420, 177, 426, 177, 9}},
       {{400, 324}, {400, 30}},
       {{100, 177}},
       {{500, 200}}},
      {"D: yellow beside the cut counts nothing",
       {{220, 177, 260, 177, 14}},
       {{200, 324}, {200, 30}},
       {{100, 177}},
       {{300, 200}}},
      {"D: straight horizontal below 160 with more claimed above: above",
       {{315, 150, 330, 190, 9}},
       {{36, 210}, {608, 210}},
       {{322, 100}, {100, 100}},
       {{322, 300}}},
      {"D: straight horizontal near the bottom: the frame below wins",
       {},
       {{36, 270}, {608, 270}},
       {{322, 300}},
       {{322, 100}}},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintField();
    // The blocks must lie on the fresh field before the cut is made, since the capture tallies the
    // colours it finds there.
    for (const Block& b : c.blocks) {
      SetFillStyle(kSolidFill, b.colour);
      Bar(b.x1, b.y1, b.x2, b.y2);
    }
    Cut(c.points);
    for (Point p : c.filled) EXPECT_TRUE(Filled(p.x, p.y)) << p.x << "," << p.y;
    // Asking for exact red is stricter than asking for "not filled": a probe that had turned blue
    // would fail as well.
    for (Point p : c.red) EXPECT_EQ(Pixel(p.x, p.y), 4) << p.x << "," << p.y;
    // The trail has joined the boundary.
    Point mid{(c.points[0].x + c.points[1].x) / 2,
              (c.points[0].y + c.points[1].y) / 2};
    // Cut never draws the trail and no block covers this spot, so blue here can only come from the
    // capture itself.
    EXPECT_EQ(Pixel(mid.x, mid.y), 1);
  }
}

// Kept as the original behaves: when the two sides tally the same and the
// marker ends at x = 320 exactly, neither side is chosen and the seed stays
// on the cut, which is blue by then, so only that one pixel is filled. Rule
// D (a straight cut) puts it at the cut's middle, rule A (mostly vertical)
// on the last corner's x, 5 beyond the end.
TEST_F(CaptureTest, EqualSidesAtXOf320FillOnlyTheSeedPixel) {
  const struct {
    const char* intent;
    std::vector<Point> points;
    // For the straight cut the seed's y is (324 + 30) / 2 = 177; for the cut with corners it is 30
    // + 5 = 35.
    Point seed;
  } cases[] = {
      {"D: straight cut at 320", {{320, 324}, {320, 30}}, {320, 177}},
      {"A: last leg up at 320 after a corner",
       {{200, 324}, {200, 200}, {320, 200}, {320, 30}},
       {320, 35}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintField();
    Cut(c.points);
    // Counting the whole field, rather than probing a few points, shows that the fill leaked to
    // neither side.
    EXPECT_EQ(FilledInField(), 1);
    EXPECT_TRUE(Filled(c.seed.x, c.seed.y));
    EXPECT_EQ(G.PercentCleared, 0);
    EXPECT_EQ(G.TrailCount, 0);
    EXPECT_EQ(G.TrailSteps, 0);
  }
}

TEST_F(CaptureTest, FillColourIsNeverRedBlueOrYellow) {
  // The draw is the capture's first; predict it from the same seed.
  std::set<int> seen;
  // Stops early once all 16 draws have been met; a hundred clock settings are the limit.
  for (int hundredths = 0; hundredths < 100 && seen.size() < 16; ++hundredths) {
    PcHeadlessSetClock(12, 0, 1, hundredths);
    PcRandomize();
    const int drawn = PcRandom(16);
    seen.insert(drawn);
    // Only three draws are replaced: red becomes 2, blue 15 and yellow 3. The other thirteen,
    // black among them, are used as drawn.
    const int expected = drawn == 4    ? 2
                         : drawn == 1  ? 15
                         : drawn == 14 ? 3
                                       : drawn;
    PaintField();
    // Seeding again at the same clock rewinds the generator, so the capture's first draw repeats
    // the one taken above. Without this it would get the next number in the sequence.
    PcRandomize();
    Cut({{200, 324}, {200, 30}});
    // The cut lies left of 320 with equal tallies, so the left side is the one filled and this
    // probe shows the fill colour.
    EXPECT_EQ(Pixel(100, 177), expected) << "drawn " << drawn;
  }
  // Without this check the loop could run out before a replaced colour was ever drawn, and the
  // test would pass without trying it.
  EXPECT_EQ(seen.size(), 16u);
}

TEST_F(CaptureTest, ChirpRisesInSevenScaledTones) {
  PaintField();
  G.SoundOff = 0;
  G.SpeedFactor = 2;
  Cut({{200, 324}, {200, 30}});
  const auto& log = PcHeadlessSoundLog();
  std::vector<int> tones;
  for (std::size_t i = 0; i < log.size(); ++i) {
    // Entries of 0 Hz are the silences; each is checked together with the tone before it.
    if (log[i].hz == 0) continue;
    tones.push_back(log[i].hz);
    // Has to stop the test, because the next lines read entry i + 1.
    ASSERT_LT(i + 1, log.size());
    EXPECT_EQ(log[i + 1].hz, 0);
    EXPECT_EQ(log[i + 1].micros - log[i].micros, 80000u);
  }
  EXPECT_EQ(tones, (std::vector<int>{120, 180, 240, 300, 360, 420, 480}));
}

// The values named Before are put into G ahead of the cut; percent, score, high and the three
// texts are what must be there after it.
struct CountCase {
  const char* intent;
  int left, top, right, bottom;  // field
  Block claimed;                 // painted before the cut (colour 0: none)
  uint8_t meanieSets, bonus;
  double base, highBefore, scoreBefore;
  double percent, score, high;
  const char* percentText;
  const char* scoreText;
  const char* highText;
};

// The cut is the straight one at x = 320, which no sample column meets.
TEST_F(CaptureTest, PercentageAndScoreFromTheSamplingGrid) {
  // The expected score is the base plus 10 points per percent per meanie set. The left half with
  // two meanies gives 1000 + 43 * 10 * 2 = 1860.
  const CountCase cases[] = {
      {.intent = "nothing claimed",
       .left = 40,
       .top = 33,
       .right = 604,
       .bottom = 321,
       .claimed = {0, 0, 0, 0, 0},
       .meanieSets = 1,
       .bonus = 0,
       .base = 0,
       .highBefore = 0,
       .scoreBefore = 0,
       .percent = 0,
       .score = 0,
       .high = 0,
       .percentText = " 0",
       .scoreText = " 0",
       .highText = "0"},
      {.intent = "full field claimed reads 85",
       .left = 40,
       .top = 33,
       .right = 604,
       .bottom = 321,
       .claimed = {40, 33, 604, 321, 9},
       .meanieSets = 1,
       .bonus = 0,
       .base = 0,
       .highBefore = 0,
       .scoreBefore = 0,
       .percent = 85,
       .score = 850,
       .high = 850,
       .percentText = "85",
       .scoreText = "850",
       .highText = "850"},
      {.intent = "left half: 1596 samples, two meanies",
       .left = 40,
       .top = 33,
       .right = 604,
       .bottom = 321,
       .claimed = {40, 33, 318, 321, 9},
       .meanieSets = 2,
       .bonus = 0,
       .base = 1000,
       .highBefore = 0,
       .scoreBefore = 0,
       .percent = 43,
       .score = 1860,
       .high = 1860,
       .percentText = "43",
       .scoreText = "1860",
       .highText = "1860"},
      {.intent = "twenty rows: 30 %, two meanies",
       .left = 40,
       .top = 33,
       .right = 604,
       .bottom = 321,
       .claimed = {40, 33, 604, 132, 9},
       .meanieSets = 2,
       .bonus = 0,
       .base = 0,
       .highBefore = 0,
       .scoreBefore = 0,
       .percent = 30,
       .score = 600,
       .high = 600,
       .percentText = "30",
       .scoreText = "600",
       .highText = "600"},
      {.intent = "shrunk field fully claimed reads 79",
       .left = 48,
       .top = 39,
       .right = 596,
       .bottom = 315,
       .claimed = {48, 39, 596, 315, 9},
       .meanieSets = 1,
       .bonus = 0,
       .base = 0,
       .highBefore = 0,
       .scoreBefore = 0,
       .percent = 79,
       .score = 790,
       .high = 790,
       .percentText = "79",
       .scoreText = "790",
       .highText = "790"},
      {.intent = "a score equal to the high score leaves it",
       .left = 40,
       .top = 33,
       .right = 604,
       .bottom = 321,
       .claimed = {40, 33, 604, 321, 9},
       .meanieSets = 1,
       .bonus = 0,
       .base = 0,
       .highBefore = 850,
       .scoreBefore = 0,
       .percent = 85,
       .score = 850,
       .high = 850,
       .percentText = "85",
       .scoreText = "850",
       .highText = "keep"},
      {.intent = "bonus round: score untouched",
       .left = 40,
       .top = 33,
       .right = 604,
       .bottom = 321,
       .claimed = {40, 33, 604, 132, 9},
       .meanieSets = 1,
       .bonus = 1,
       .base = 0,
       .highBefore = 0,
       .scoreBefore = 1234,
       .percent = 30,
       .score = 1234,
       .high = 0,
       .percentText = "30",
       .scoreText = "keep",
       .highText = "keep"},

  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.intent);
    PaintField(c.left, c.top, c.right, c.bottom);
    // The bounds in G must match the box just painted, or the shrunk case would be measured
    // against the wrong field.
    G.FieldLeft = c.left, G.FieldTop = c.top;
    G.FieldRight = c.right, G.FieldBottom = c.bottom;
    if (c.claimed.colour != 0) {
      SetFillStyle(kSolidFill, c.claimed.colour);
      Bar(c.claimed.x1, c.claimed.y1, c.claimed.x2, c.claimed.y2);
    }
    G.MeanieSets = c.meanieSets, G.BonusRound = c.bonus;
    G.LevelBaseScore = c.base, G.HighScore = c.highBefore;
    G.Score = c.scoreBefore;
    // Two different levels make it visible whether a new high score also recorded the level it was
    // reached on.
    G.Level = 7, G.HighScoreLevel = 1;
    // A marker text shows whether a text was rewritten at all, which the number alone cannot tell
    // when it stays the same.
    G.ScoreText = "keep", G.HighScoreText = "keep";
    // When nothing is claimed the score of 0 does not beat a high score of 0, so this text is left
    // alone and has to read "0" from the start.
    if (c.highBefore == 0 && !c.bonus) G.HighScoreText = "0";
    Cut({{320, 324}, {320, 30}});
    EXPECT_EQ(G.PercentCleared, c.percent);
    EXPECT_EQ(G.Score, c.score);
    EXPECT_EQ(G.HighScore, c.high);
    EXPECT_EQ(G.PercentText, c.percentText);
    EXPECT_EQ(G.ScoreText, c.scoreText);
    EXPECT_EQ(G.HighScoreText, c.highText);
    // The level follows the high score only when that rises; a score that merely equals it, 850
    // against 850, leaves level 1 in place.
    EXPECT_EQ(G.HighScoreLevel, c.high > c.highBefore ? 7 : 1);
    if (c.bonus) {
      // Both sides tally the same on this row, below the claimed block, so the seed stays on the
      // cut at (324 + 30) / 2 = 177. Its colour is enough to show the green.
      EXPECT_EQ(Pixel(320, 177), 2);  // the one filled pixel
    }
  }
}

TEST_F(CaptureTest, LeavesTheCutAndTheHazardRecordsEmpty) {
  PaintField();
  // Every value starts away from its expected result, so a reset that did not happen would show.
  G.Zapped = 1, G.GuardCount = 12, G.GuardNext = 40;
  G.History1Count = 0, G.History2Count = 0;
  Cut({{200, 324}, {200, 30}});
  EXPECT_EQ(G.Zapped, 0);
  EXPECT_EQ(G.TrailSteps, 0);
  EXPECT_EQ(G.TrailCount, 0);
  EXPECT_EQ(G.GuardCount, 0);
  // The guard counter restarts at 5, not at 0 like the others.
  EXPECT_EQ(G.GuardNext, 5);
}

}  // namespace
