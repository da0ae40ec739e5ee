// Sign-in and options: the full form with its help panel, the small speed
// panel used during a game, the console line editor and the number syntax.
//
// Index: Line editor - Number syntax - Field errors - Fields - SignIn.
#include <string>
#include <string_view>

#include "core/services.h"
#include "core/state.h"
#include "display/fader.h"
#include "display/graph.h"
#include "frontend/frontend.h"
#include "frontend/scorefile.h"
#include "platform/keycodes.h"
#include "widgets/widgets.h"

// Every text of the form and the panel: 8 x 8 font, size 1, shadow 1.
static void FormText(int x, int y, int colour, std::string_view text) {
  DrawShadowText(x, y, 1, colour, kDefaultFont, 1, text);
}

static void SolidBar(int x1, int y1, int x2, int y2, int colour) {
  SetFillStyle(kSolidFill, colour);
  Bar(x1, y1, x2, y2);
}

// ---- Line editor ----

constexpr std::size_t kLineLimit = 126;  // characters a line holds

// Reads one line on the text console from the cursor cell onward, echoing in
// light grey. Backspace takes the last character off, Esc the whole line,
// Enter ends it. Bytes from 32 up are kept as typed (the echo shows a box for
// those the font lacks); other control codes are ignored, and an extended
// key (0, then its scan code) is skipped whole.
static std::string ReadConsoleLine() {
  LineInputScope reading;
  std::string line;
  for (;;) {
    uint8_t code = ReadKeyByte();
    if (code == kKeyExtended) {
      ReadKeyByte();
      continue;
    }
    if (code == kKeyEnter) return line;
    if (code == kKeyBackspace || code == kKeyEsc) {
      do {
        if (line.empty()) break;
        line.pop_back();
        ConsoleBackspace();
      } while (code == kKeyEsc);
      continue;
    }
    if (code < 32 || line.size() >= kLineLimit) continue;
    line.push_back(static_cast<char>(code));
    ConsolePutChar(code);
  }
}

// ---- Number syntax ----

bool ParseFieldNumber(std::string_view taken, int* lowByte) {
  std::size_t blanks = 0;
  while (blanks < taken.size() && taken[blanks] == ' ') ++blanks;
  return ParseWholeLowByte(taken.substr(blanks), lowByte);
}

// ---- Field errors ----

void ShowFieldError(int x, int y, std::string_view text) {
  if (text.size() > 255) text = text.substr(0, 255);
  Tone(400);  // sounds whatever SoundOff says
  FormText(x, y, 14, text);
  PlainWait(300);
  Silence();
  PlainWait(500);
  // Erased in the face colour of the panel it stands on.
  int length = static_cast<int>(text.size());
  SolidBar(x, y, x + 8 * length, y + 10, G.OptionsFromGame ? 1 : 4);
}

// ---- Fields ----

// Where one number field sits: the bar that clears it, its cursor cell and
// where its error messages go.
struct NumberField {
  int barX1, barY1, barX2, barY2, barColour;
  int column, row;
  int errorX, errorY;
};

// Takes a refused answer's echo off the form, cell by cell from its end, as
// Esc does: the field's bar covers only the field and the error's erase only
// the message, so whatever was typed beyond both would stay on the form
// when the field is asked again (the "c" of "abc", the "ay" of "maybe").
static void EraseEcho(const std::string& line) {
  for (std::size_t i = 0; i < line.size(); ++i) ConsoleBackspace();
}

// Asks until the line's first two characters are a valid number (and, for
// the meanie speed, at least `minimum`); returns its low 8 bits.
static int AskNumber(const NumberField& f, int minimum) {
  for (;;) {
    SolidBar(f.barX1, f.barY1, f.barX2, f.barY2, f.barColour);
    ConsoleGotoCell(f.column, f.row);
    std::string line = ReadConsoleLine();
    int value = 0;
    if (!ParseFieldNumber(std::string_view(line).substr(0, 2), &value)) {
      ShowFieldError(f.errorX, f.errorY, "Enter a Number");
    } else if (value < minimum) {
      ShowFieldError(f.errorX, f.errorY, "Number to Small");
    } else {
      return value;
    }
    EraseEcho(line);
  }
}

static void AskGameSpeed(const NumberField& field) {
  G.GameSpeed = static_cast<uint8_t>(AskNumber(field, 0));
  G.ChosenGameSpeed = G.GameSpeed;
  G.GameSpeedText = std::to_string(G.GameSpeed);  // cut to 2 characters
}

static void AskMeanieSpeed(const NumberField& field) {
  G.MeanieSpeed = static_cast<uint8_t>(AskNumber(field, 6));
  G.MeanieSpeedText = std::to_string(G.MeanieSpeed);
}

// The help panel's face, cleared for the next field's text.
static void ClearHelp() { SolidBar(100, 200, 565, 300, 1); }

static void AskMinefield() {
  for (;;) {
    ConsoleGotoCell(48, 12);
    SolidBar(376, 154, 382, 167, 1);
    std::string line = ReadConsoleLine();
    uint8_t answer = line.empty() ? kKeyEnter : static_cast<uint8_t>(line[0]);
    if (answer >= 'a' && answer <= 'z') answer = answer - 'a' + 'A';
    G.LastKey = answer;
    if (answer == 'Y' || answer == 'N') break;
    ShowFieldError(400, 157, "Enter 'Y' or 'N'");
    EraseEcho(line);
  }
  G.MinefieldOn = G.MinefieldChosen = G.LastKey == 'Y' ? 1 : 0;
}

// ---- SignIn ----

static void FullForm() {
  FillBackground();
  DrawPanel(120, 40, 545, 180, 4);
  SolidBar(120, 40, 545, 50, 0);
  FormText(280, 42, 15, "S I G N  I N");
  SolidBar(0, 335, 650, 350, 4);
  FormText(175, 74, 15, "        Y O U R  N A M E:");
  FormText(150, 157, 15, "          M I N E F I E L D:");
  FormText(150, 101, 15, "         G A M E  S P E E D:");
  FormText(150, 128, 15, "     M E A N I E  S P E E D:");

  ConsoleGotoCell(48, 6);
  SolidBar(376, 70, 485, 83, 1);

  DrawPanel(100, 200, 565, 300, 1);
  FormText(150, 202, 14, "             GAME PLAY KEY TOGGLES");
  FormText(150, 220, 14, "   Press the following keys during the game.");
  FormText(150, 240, 14, "           'Alt S'  sound.");
  FormText(150, 250, 14, "           'Alt D'  sets of meanies.");
  FormText(150, 260, 14, "           'Alt A'  minefields.");
  FormText(150, 270, 14, "           'Alt F'  speed selections.");
  PaletteFadeIn(5);

  G.PlayerName = ReadConsoleLine();  // first 30 characters, as typed

  ClearHelp();
  FormText(115, 220, 14, "                   G A M E   S P E E D");
  FormText(115, 240, 14,
           "Enter a number from 0 to whatever,  with '0' being the");
  FormText(115, 250, 14,
           "fastest.  This slows your speed down also.  The CPU has");
  FormText(115, 260, 14,
           "major effect on the speed/graphics.  Experiment some!");
  AskGameSpeed({376, 98, 390, 111, 1, 48, 8, 400, 101});

  ClearHelp();
  FormText(115, 220, 14, "                M E A N I E  S P E E D");
  FormText(115, 240, 14,
           "Enter a number from '6' to whatever, with '6' being the");
  FormText(115, 250, 14,
           "LEAST DISTANCE the meanies travel each time they move.");
  FormText(115, 260, 14, "This setting has no effect on your speed.");
  AskMeanieSpeed({376, 126, 390, 139, 1, 48, 10, 400, 130});

  ClearHelp();
  FormText(115, 220, 14, "                 M I N E F I E L D");
  FormText(115, 240, 14, "Enter a 'Y' to have a little xtra fun with hazards");
  FormText(115, 250, 14,
           "placed randomly on the screen.  You may turn this on");
  FormText(115, 260, 14, "and off during play, by pressing 'Alt A'.");
  AskMinefield();

  PaletteBlackout();
}

static void SpeedPanel() {
  SetWriteMode(kCopyPut);
  OpenMessageBox(150, 120, 500, 175, 1);
  FormText(180, 129, 15, "    G A M E  S P E E D:");
  FormText(180, 157, 15, "M E A N I E  S P E E D:");
  AskGameSpeed({368, 126, 383, 139, 4, 47, 10, 385, 129});
  AskMeanieSpeed({368, 154, 383, 167, 4, 47, 12, 385, 156});
  CloseMessageBox(150, 120);
}

void SignIn() {
  if (G.OptionsFromGame) {
    SpeedPanel();
  } else {
    FullForm();
  }
}
