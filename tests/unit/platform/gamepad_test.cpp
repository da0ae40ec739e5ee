// The controller-to-DOS mapping, checked as a table: a run of controller
// events and clock ticks against the keystrokes a DOS program would have
// read, each with its moment.
#include "platform/gamepad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The kind decides which Step fields count: presses and releases use code and ms, an axis move
// also uses value, a tick uses ms alone, and a reset uses none of them.
enum StepKind { kPress, kRelease, kAxis, kTick, kReset };

struct Step {
  StepKind kind;
  int code;   // button or axis
  // Read for kAxis steps only; the other builders leave it 0.
  int value;  // axis position
  // The absolute clock reading handed to the mapper, not the time since the previous step. It is
  // unsigned 32-bit, so a case may run across the wrap.
  uint32_t ms;
};

struct Case {
  const char* intent;
  std::vector<Step> steps;
  // Compared as one whole string, so order, count and moments must all match; an empty string
  // demands that the steps give no outcome.
  const char* want;  // outcomes as "Name@ms", blank-separated
};

// Held as int so that buttons and axes can share Step::code; the test loop casts each back to its
// enum according to the step's kind.
constexpr int kA = int(PadButton::kA), kB = int(PadButton::kB),
              kX = int(PadButton::kX), kY = int(PadButton::kY),
              kBack = int(PadButton::kBack), kStart = int(PadButton::kStart),
              kGuide = int(PadButton::kGuide),
              kShoulder = int(PadButton::kLeftShoulder),
              kPadUp = int(PadButton::kDpadUp),
              kPadDown = int(PadButton::kDpadDown),
              kPadLeft = int(PadButton::kDpadLeft),
              kPadRight = int(PadButton::kDpadRight);
constexpr int kLX = int(PadAxis::kLeftX), kLY = int(PadAxis::kLeftY),
              kRX = int(PadAxis::kRightX),
              kTrigger = int(PadAxis::kLeftTrigger);

Step Press(int button, uint32_t ms = 0) { return {kPress, button, 0, ms}; }
Step Release(int button, uint32_t ms) { return {kRelease, button, 0, ms}; }
Step Axis(int axis, int value, uint32_t ms = 0) {
  return {kAxis, axis, value, ms};
}
Step Tick(uint32_t ms) { return {kTick, 0, 0, ms}; }
// Carries no time because the mapper's Reset takes none; the 0 is never read.
Step Reset() { return {kReset, 0, 0, 0}; }

// Pause is tested first, so its key fields are never looked at. A plain key is told by its ASCII
// code, while an ASCII code of 0 means the scan code must tell the cursor keys apart.
std::string Name(const PadOutcome& o) {
  if (o.action == PadAction::kPause) return "Pause";
  switch (o.key.ascii) {
    case 13:
      return "Enter";
    case 27:
      return "Esc";
    case 32:
      return "Space";
    case 0:
      switch (o.key.scan) {
        case 72:
          return "Up";
        case 80:
          return "Down";
        case 75:
          return "Left";
        case 77:
          return "Right";
      }
  }
  // Reached by an unlisted ASCII code and also by an unlisted scan code, since the inner switch
  // then falls out of the outer one. ASCII 0 with scan 71 gives "?0/71", so an unexpected key
  // shows up readably in the failed comparison.
  return "?" + std::to_string(o.key.ascii) + "/" + std::to_string(o.key.scan);
}

// As a number this is 4294967040. Adding 500 uses up the 256 ms left and wraps to 244, which is
// why the wrap case expects its repeat at 244.
constexpr uint32_t kLate = 0xFFFFFF00u;  // 256 ms before the clock wraps

const Case kCases[] = {
    // Buttons.
    {"A is Enter, B Esc, X Space, Back Esc",
     {Press(kA), Press(kB), Press(kX), Press(kBack)},
     "Enter@0 Esc@0 Space@0 Esc@0"},
    {"Start is the port's Pause", {Press(kStart, 7)}, "Pause@7"},
    {"Y, Guide and the shoulders give nothing",
     {Press(kY), Press(kGuide), Press(kShoulder)},
     ""},
    {"a held face button gives one keystroke",
     {Press(kA, 0), Tick(600), Tick(700), Release(kA, 800), Tick(900)},
     "Enter@0"},
    // The D-pad.
    {"the D-pad is the cursor keys",
     {Press(kPadUp), Release(kPadUp, 1), Press(kPadDown, 2),
      Release(kPadDown, 3), Press(kPadLeft, 4), Release(kPadLeft, 5),
      Press(kPadRight, 6)},
     "Up@0 Down@2 Left@4 Right@6"},
    {"a held direction repeats after 500 ms, then every 92 ms",
     {Press(kPadRight, 100), Tick(599), Tick(600), Tick(650), Tick(692),
      Tick(784), Release(kPadRight, 800), Tick(900)},
     "Right@100 Right@600 Right@692 Right@784"},
    {"a tick between repeats gives the one due, at its own moment",
     {Press(kPadUp, 0), Tick(530)},
     "Up@0 Up@500"},
    {"a late tick gives one repeat, not a burst, and goes on from then",
     {Press(kPadUp, 0), Tick(2000), Tick(2091), Tick(2092)},
     "Up@0 Up@2000 Up@2092"},
    {"only the direction pressed last repeats, and not after its release",
     {Press(kPadRight, 0), Press(kPadUp, 100), Tick(600), Release(kPadUp, 650),
      Tick(1200)},
     "Right@0 Up@100 Up@600"},
    {"a face button does not stop a direction's repeat",
     {Press(kPadLeft, 0), Press(kX, 200), Tick(500)},
     "Left@0 Space@200 Left@500"},
    {"the repeat survives the clock's wrap",
     {Press(kPadDown, kLate), Tick(kLate + 499), Tick(kLate + 500)},
     "Down@4294967040 Down@244"},
    // The left stick.
    {"the stick within the dead zone is centred",
     {Axis(kLX, kPadDeadZone), Axis(kLY, -kPadDeadZone), Tick(1000)},
     ""},
    {"the stick past the dead zone, every way",
     {Axis(kLX, kPadDeadZone + 1, 0), Axis(kLX, 0, 1), Axis(kLX, -32768, 2),
      Axis(kLX, 0, 3), Axis(kLY, -20000, 4), Axis(kLY, 0, 5),
      Axis(kLY, 32767, 6)},
     "Right@0 Left@2 Up@4 Down@6"},
    {"a held stick moving within its direction gives no new key",
     {Axis(kLX, 30000, 0), Axis(kLX, 12000, 10), Axis(kLX, 32767, 20)},
     "Right@0"},
    {"the stick lets go only inside the smaller release zone",
     {Axis(kLX, 20000, 0), Axis(kLX, kPadReleaseZone + 1, 10), Tick(500),
      Axis(kLX, kPadReleaseZone, 550), Tick(1000),
      Axis(kLX, kPadDeadZone, 1100)},
     "Right@0 Right@500"},
    {"the larger deflection chooses the one direction",
     {Axis(kLX, 20000, 0), Axis(kLY, -15000, 10), Axis(kLY, -25000, 20),
      Tick(519), Tick(520)},
     "Right@0 Up@20 Up@520"},
    {"an even deflection keeps the direction held",
     {Axis(kLY, 20000, 0), Axis(kLX, 20000, 10), Axis(kLX, 20001, 20)},
     "Down@0 Right@20"},
    {"the stick and the D-pad holding one direction are one key",
     {Press(kPadRight, 0), Axis(kLX, 30000, 100), Release(kPadRight, 200),
      Tick(500), Axis(kLX, 0, 550), Tick(1000)},
     "Right@0 Right@500"},
    {"the right stick and the triggers give nothing",
     {Axis(kRX, 32767), Axis(kTrigger, 32767), Tick(1000)},
     ""},
    // Letting go of everything.
    {"a reset ends the repeat and forgets what was held",
     {Press(kPadUp, 0), Axis(kLX, 30000, 0), Reset(), Tick(1000),
      Release(kPadUp, 1100), Press(kPadUp, 1200), Axis(kLX, 31000, 1300)},
     "Up@0 Right@0 Up@1200 Right@1300"},
};

TEST(Gamepad, EventsGiveTheKeystrokesOfTheTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.intent);
    // A new mapper for each case, with its default timings, so no held key or pending repeat leaks
    // into the next one.
    GamepadMapper pad;
    // Gathers the outcomes of all steps in order; which step produced one is not recorded, only
    // the moment it carries.
    std::vector<PadOutcome> out;
    for (const Step& s : c.steps) {
      switch (s.kind) {
        case kPress:
          pad.ButtonDown(PadButton(s.code), s.ms, &out);
          break;
        case kRelease:
          pad.ButtonUp(PadButton(s.code), s.ms, &out);
          break;
        case kAxis:
          pad.AxisMotion(PadAxis(s.code), s.value, s.ms, &out);
          break;
        case kTick:
          pad.Tick(s.ms, &out);
          break;
        case kReset:
          // Gets no outcome list, so a reset cannot add a keystroke; those gathered before it stay
          // in the comparison.
          pad.Reset();
          break;
      }
    }
    std::string got;
    for (const PadOutcome& o : out) {
      if (!got.empty()) got += " ";
      // Uses the outcome's own moment, not that of the step: a press at 0 followed by a tick at
      // 530 must read "Up@0 Up@500".
      got += Name(o) + "@" + std::to_string(o.ms);
    }
    EXPECT_EQ(got, c.want);
  }
}

// Repeats are told from presses, as a repeat does not end a pause (a late
// one included).
TEST(Gamepad, TellsRepeatsFromPresses) {
  // Timings other than the defaults the table relies on; with 300 first, the tick at 1300 falls
  // exactly when the repeat of the press at 1000 is due.
  GamepadMapper pad({300, 50});
  std::vector<PadOutcome> out;
  pad.ButtonDown(PadButton::kDpadLeft, 1000, &out);
  pad.Tick(1300, &out);
  // With 50 ms between repeats another fell due at 1350, but no tick came before this release. The
  // count of four below requires that letting go does not deliver it late.
  pad.ButtonUp(PadButton::kDpadLeft, 1360, &out);
  // Pressing the same direction again starts afresh: it must count as a press, and its first
  // repeat is due at 1700.
  pad.ButtonDown(PadButton::kDpadLeft, 1400, &out);
  // Comes 3300 ms after that repeat was due, yet must give a single outcome, still marked as a
  // repeat.
  pad.Tick(5000, &out);  // late
  // An ASSERT, because the lines below index the list and would read past its end if it were
  // shorter.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_FALSE(out[0].repeat);
  EXPECT_TRUE(out[1].repeat);
  EXPECT_FALSE(out[2].repeat);
  EXPECT_TRUE(out[3].repeat);
}

}  // namespace
