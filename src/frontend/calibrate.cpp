// Speed calibration: a clock animation with 64 plain 100 ms waits, timed by
// the stopwatch, gives the whole-number factor every scaled wait uses.
#include <cmath>

#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "widgets/widgets.h"

namespace {

struct ClockPoint {
  int x, y;
};

constexpr ClockPoint kCentre{325, 160};
// The two hand tips, drawn and removed in turn.
constexpr ClockPoint kHands[2] = {{325, 130}, {355, 139}};
// Sixteen points round the dial the sweep line visits, clockwise from 12.
constexpr ClockPoint kSweep[16] = {
    {325, 106}, {350, 110}, {372, 120}, {390, 140}, {395, 160}, {390, 180},
    {372, 200}, {349, 211}, {325, 214}, {300, 210}, {278, 200}, {260, 180},
    {255, 160}, {260, 140}, {278, 120}, {298, 110}};

constexpr int kThick = 3;     // line thickness: 3 pixels
constexpr int kOnePixel = 2;  // any other thickness draws 1 pixel wide

void CentreLine(ClockPoint to) { Line(kCentre.x, kCentre.y, to.x, to.y); }

// The watch face, the two red texts and the smiley frame, in copy mode.
void DrawClockScreen() {
  FillBackground();
  SetWriteMode(kCopyPut);
  // Case: a light grey ring filled dark grey.
  SetColor(kLightGrey);
  Circle(kCentre.x, kCentre.y, 87);
  SetFillStyle(kSolidFill, kDarkGrey);
  FloodFill(300, 170, kLightGrey);
  // Dial: a red ring filled white.
  SetFillStyle(kSolidFill, kWhite);
  SetColor(kRed);
  Circle(kCentre.x, kCentre.y, 80);
  FloodFill(kCentre.x, kCentre.y, kRed);
  // Hub and the four hour marks, in black.
  SetColor(kBlack);
  Circle(kCentre.x, kCentre.y, 3);
  SetLineStyle(0, 0, kThick);
  Line(325, 105, 325, 115);
  Line(325, 205, 325, 215);
  Line(385, 160, 400, 160);
  Line(250, 160, 265, 160);
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  OutTextXY(305, 180, "TIMEX");
  DrawShadowText(220, 55, 3, 4, kTriplexFont, 2, "P L E A S E  W A I T");
  DrawShadowText(150, 240, 3, 4, kTriplexFont, 2,
                 "C A L C U L A T I N G  S P E E D");
  DrawSmileyFrame();
}

// The timed part: each hand shows while the sweep goes once round. Every
// line is drawn in XOR, so the second drawing of a line takes it off again
// and the dial ends as it began.
void TurnHands() {
  for (const ClockPoint& hand : kHands) {
    SetLineStyle(0, 0, kThick);
    CentreLine(hand);
    SetLineStyle(0, 0, kOnePixel);
    for (const ClockPoint& s : kSweep) {
      PlainWait(100);  // plain: this is what is being measured
      CentreLine(s);
      PlainWait(100);
      CentreLine(s);
    }
    SetLineStyle(0, 0, kThick);
    CentreLine(hand);
  }
}

}  // namespace

int SpeedFactorFor(double seconds) {
  // A time of zero (or less) cannot come from 6.4 s of waits; the nominal
  // factor is the safe answer rather than a division by zero.
  if (!(seconds > 0.0)) return 1;
  const double factor = std::round(7.5 / seconds);  // halves away from zero
  // The factor is a byte. Above 255 (a time under 0.03 s) it is held at
  // 255 rather than wrapped, which would turn the fastest waits into the
  // shortest pauses.
  if (factor > 255.0) return 255;
  return static_cast<int>(factor);
}

void CalibrateSpeed() {
  DrawClockScreen();
  SetWriteMode(kXorPut);
  SetColor(kLightGrey);
  PaletteFadeIn(5);

  TimerStart();
  TurnHands();
  TimerStop();
  TimerRead(G.CalibMicro, G.CalibMilli, G.CalibSeconds);

  // Seconds plus milliseconds (the microseconds are not used), formed from
  // whole milliseconds so that 15.000 and 5.000 come out exact and their
  // halves round up as they should.
  const double t = (static_cast<double>(G.CalibSeconds) * 1000.0 +
                    static_cast<double>(G.CalibMilli)) /
                   1000.0;
  G.SpeedFactor = static_cast<uint8_t>(SpeedFactorFor(t));
  G.Calibrated = 1;
  PaletteBlackout();
}
