// Soak helper: writes random-key headless scripts from a seed, plants odd
// high-score files, and checks that the file the game leaves is well formed.
//
//   soak script SEED MINUTES    a script of about MINUTES of virtual play
//   soak scorefile SEED         bytes for a planted (possibly broken) table
//   soak check FILE             exit 0 when FILE is a table the game wrote
//   soak vtime SCRIPT [LINE]    virtual ms of the waits before LINE (or all)
//
// Index: Random | Script writer | Planted files | Checker | Virtual time | main

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// ---- Random ----
namespace {

// A small generator of our own (splitmix64), so that a seed gives the same
// script on every machine and library.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % n); }
  int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
  bool Chance(int percent) { return Below(100) < percent; }
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(static_cast<int>(v.size()))];
  }
};

// ---- Script writer ----

const std::vector<std::string> kDirections = {"Up",  "Down", "Left", "Right",
                                              "KP8", "KP2",  "KP4",  "KP6"};
const std::vector<std::string> kToggles = {"Alt-S", "Alt-A", "Alt-D"};
const std::vector<std::string> kTestKeys = {"Alt-Equals", "Alt-Minus", "Alt-0"};
const std::vector<std::string> kMenuKeys = {"Up", "Down", "Space", "Enter"};
const std::vector<std::string> kOtherKeys = {
    "Home", "End", "PgUp", "PgDn", "Ins",   "Del",   "Tab",   "Backspace",
    "F1",   "F2",  "F5",   "F10",  "Alt-Q", "Alt-M", "Alt-1", "Alt-9"};

class ScriptWriter {
 public:
  ScriptWriter(uint64_t seed, int minutes)
      : rnd_{seed}, budget_(static_cast<int64_t>(minutes) * 60000) {}

  std::string Write() {
    out_ << "# soak script, seed " << rnd_.state << "\n";
    char clock[32];
    std::snprintf(clock, sizeof clock, "clock %02d:%02d:%02d.%02d",
                  rnd_.Below(24), rnd_.Below(60), rnd_.Below(60),
                  rnd_.Below(100));
    out_ << clock << "\n";
    while (elapsed_ < budget_) {
      if (!inGame_) {
        Title();
      } else {
        PlayChunk();
      }
    }
    return out_.str();
  }

 private:
  void Key(const std::string& names) { out_ << "key " << names << "\n"; }
  // A text of blanks only would read as a `type` without text: skipped.
  void Type(const std::string& text) {
    if (text.find_first_not_of(' ') != std::string::npos)
      out_ << "type " << text << "\n";
  }
  void Wait(int ms) {
    out_ << "wait " << ms << "\n";
    elapsed_ += ms;
  }

  // Printable text of up to `length` characters, '#' and blanks included.
  std::string Junk(int length) {
    std::string s;
    int n = rnd_.Range(0, length);
    for (int i = 0; i < n; ++i) s += static_cast<char>(rnd_.Range(32, 126));
    return s;
  }

  // One answer of the sign-in: sometimes edited with Backspace or wiped with
  // Esc first, sometimes wrong so the field asks again.
  void Answer(const std::string& good, const std::string& bad) {
    if (rnd_.Chance(10)) {
      Type(Junk(8));
      Key(rnd_.Chance(50) ? "Esc" : "Backspace Backspace");
    }
    if (rnd_.Chance(15)) {
      Type(bad);
      Key("Enter");
      Wait(rnd_.Range(0, 1200));
    }
    Type(good);
    Key("Enter");
  }

  std::string Number(int lo, int hi) {
    int v = rnd_.Range(lo, hi);
    if (rnd_.Chance(10) && v < 16) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "$%X", v);
      return hex;
    }
    return (rnd_.Chance(10) ? std::string(" ") : "") + std::to_string(v);
  }

  void SignIn() {
    static const std::vector<std::string> kNames = {
        "qv", "qv", "Ann", "QV", "qv ", "Bob the Builder of Walls", ""};
    std::string name = rnd_.Chance(80) ? rnd_.Pick(kNames) : Junk(40);
    if (!name.empty() && name.back() == ' ') name.pop_back();  // type trims
    testKeys_ = name == "qv";
    Answer(name, "");
    Answer(Number(0, 6), rnd_.Chance(50) ? "x" : "-");
    Answer(Number(6, 30), rnd_.Chance(50) ? "3" : "$");
    Answer(rnd_.Chance(50) ? "y" : "N", rnd_.Chance(50) ? "q" : "");
    // The first game calibrates the speed (a few seconds).
    Wait(rnd_.Range(2000, 8000));
    inGame_ = true;
  }

  void Title() {
    Wait(rnd_.Range(0, 2500));  // the tune and the flicker
    int r = rnd_.Below(100);
    if (r < 70) {
      Key("Enter");
      SignIn();
    } else if (r < 80) {
      Key("Down Enter");  // the demo
      Wait(rnd_.Range(1000, 60000));
      Key(rnd_.Chance(50) ? "Esc" : "Space");
    } else if (r < 90) {
      Key("Down Down Enter");  // the high-score review
      Wait(rnd_.Range(200, 3000));
      Key(rnd_.Chance(20) ? "F1" : "Enter");
      Wait(rnd_.Range(0, 1500));
      Key("Enter");
    } else if (r < 93) {
      Key(rnd_.Chance(50) ? "Esc" : "Up Enter");  // leaves the program
      Wait(1000);
    } else {
      Key(rnd_.Pick(kMenuKeys) + " " + rnd_.Pick(kOtherKeys));
    }
  }

  // The game-over menu opens on item 2, "Bring 'em on for more!".
  void GameOverMenu() {
    Wait(rnd_.Range(300, 2000));
    int r = rnd_.Below(100);
    if (r < 45) {
      Key("Enter");  // a new game
    } else if (r < 65) {
      Key("Down Enter");  // high scores, then back to the menu
      Wait(rnd_.Range(200, 2000));
      Key("Enter");
      GameOverMenu();
    } else if (r < 90) {
      Key("Down Down Enter");  // the speed panel over the menu
      Answer(Number(0, 6), "?");
      Answer(Number(6, 30), "1");
      Wait(rnd_.Range(0, 1000));
      Key("Up Up Enter");
    } else {
      Key(rnd_.Chance(50) ? "Up Enter" : "Esc");  // the farewell
      Wait(rnd_.Range(500, 3000));
      Key(rnd_.Pick(kMenuKeys));
      inGame_ = false;
    }
  }

  void PlayChunk() {
    int r = rnd_.Below(1000);
    if (r < 650) {
      std::string keys = rnd_.Pick(kDirections);
      if (rnd_.Chance(30)) keys += " " + rnd_.Pick(kDirections);  // a corner
      Key(keys);
      Wait(rnd_.Range(0, 1500));
    } else if (r < 720) {
      Key(rnd_.Pick(kToggles));
      Wait(rnd_.Range(0, 1500));
    } else if (r < 740) {
      Key("Alt-F");  // the speed panel during play
      Answer(Number(0, 6), "-");
      Answer(Number(6, 30), "");
    } else if (r < 800) {
      Key(rnd_.Pick(kTestKeys));  // active only for the name "qv"
      Wait(rnd_.Range(0, 300));
    } else if (r < 808) {
      Key("Esc");
      GameOverMenu();
    } else if (r < 850) {
      if (rnd_.Chance(50)) {
        Key(rnd_.Pick(kOtherKeys) + " " + rnd_.Pick(kMenuKeys));
      } else {
        Type(Junk(6));
      }
      Wait(rnd_.Range(0, 500));
    } else {
      Wait(rnd_.Range(0, 4000));  // stand still and let the meanies move
    }
    // A lost game, a finished level or a menu may be waiting for a key.
    if (!testKeys_ && rnd_.Chance(2)) GameOverMenu();
  }

  Random rnd_;
  int64_t budget_;
  int64_t elapsed_ = 0;
  bool inGame_ = false;
  bool testKeys_ = false;
  std::ostringstream out_;
};

// ---- Planted files ----

std::string PlantedScoreFile(uint64_t seed) {
  Random rnd{seed};
  std::string s;
  int kind = rnd.Below(5);
  for (int k = 1; k <= 7; ++k) {
    std::string name = kind == 0 ? "Entry" + std::to_string(k) : "x";
    if (kind == 1) {
      name.clear();
      int n = rnd.Range(0, 30);
      for (int i = 0; i < n; ++i) name += static_cast<char>(rnd.Range(1, 255));
    }
    std::string score = std::to_string(rnd.Range(0, 99999));
    if (kind == 2 && rnd.Chance(30)) score = rnd.Chance(50) ? "1e999" : "abc";
    std::string level = std::to_string(rnd.Range(0, 300));
    if (kind == 3) level = "$" + std::to_string(rnd.Range(0, 99));
    const char* end = kind == 4 ? "\n" : "\r\n";
    s += name + end + score + end + level + end;
  }
  if (kind == 2) s.resize(rnd.Below(static_cast<int>(s.size()) + 1));
  return s;
}

// ---- Checker ----

bool Digits(const std::string& s, size_t from, size_t count) {
  if (s.size() < from + count) return false;
  for (size_t i = from; i < from + count; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// The file the game writes: 21 lines ended by CR LF; per entry a name of at
// most 15 characters, a score in the 17-character exponent form and a level
// 0..255 in plain decimal.
bool CheckScoreFile(const std::string& bytes, std::string* why) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t cr = bytes.find("\r\n", pos);
    if (cr == std::string::npos) {
      *why = "the last line has no CR LF";
      return false;
    }
    std::string line = bytes.substr(pos, cr - pos);
    if (line.find_first_of("\r\n") != std::string::npos) {
      *why = "a stray CR or LF in line " + std::to_string(lines.size() + 1);
      return false;
    }
    lines.push_back(line);
    pos = cr + 2;
  }
  if (lines.size() != 21) {
    *why = std::to_string(lines.size()) + " lines, not 21";
    return false;
  }
  for (int k = 0; k < 7; ++k) {
    const std::string& name = lines[3 * k];
    const std::string& score = lines[3 * k + 1];
    const std::string& level = lines[3 * k + 2];
    std::string entry = "entry " + std::to_string(k + 1) + ": ";
    if (name.size() > 15) {
      *why = entry + "name longer than 15";
      return false;
    }
    bool scoreOk = score.size() == 17 && (score[0] == ' ' || score[0] == '-') &&
                   Digits(score, 1, 1) && score[2] == '.' &&
                   Digits(score, 3, 10) && score[13] == 'E' &&
                   (score[14] == '+' || score[14] == '-') &&
                   Digits(score, 15, 2);
    if (!scoreOk) {
      *why = entry + "score \"" + score + "\" is not in the written form";
      return false;
    }
    bool levelOk = !level.empty() && level.size() <= 3 &&
                   Digits(level, 0, level.size()) &&
                   (level == "0" || level[0] != '0') && std::stoi(level) < 256;
    if (!levelOk) {
      *why = entry + "level \"" + level + "\" is not 0..255";
      return false;
    }
  }
  return true;
}

// ---- Virtual time ----

int64_t WaitedBefore(const std::string& script, int stopLine) {
  std::istringstream in(script);
  std::string line;
  int64_t total = 0;
  for (int n = 1; std::getline(in, line); ++n) {
    if (stopLine > 0 && n >= stopLine) break;
    if (line.rfind("wait ", 0) == 0) total += std::atoll(line.c_str() + 5);
  }
  return total;
}

bool ReadFile(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return true;
}

int Usage() {
  std::fputs(
      "usage: soak script SEED MINUTES | soak scorefile SEED |\n"
      "       soak check FILE | soak vtime SCRIPT [LINE]\n",
      stderr);
  return 2;
}

}  // namespace

// ---- main ----

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string what = argv[1];
  if (what == "script" && argc == 4) {
    ScriptWriter writer(std::strtoull(argv[2], nullptr, 10),
                        std::atoi(argv[3]));
    std::cout << writer.Write();
    return 0;
  }
  if (what == "scorefile" && argc == 3) {
    std::cout << PlantedScoreFile(std::strtoull(argv[2], nullptr, 10));
    return 0;
  }
  if (what == "check" && argc == 3) {
    std::string bytes, why;
    if (!ReadFile(argv[2], &bytes)) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[2]);
      return 1;
    }
    if (!CheckScoreFile(bytes, &why)) {
      std::fprintf(stderr, "%s: %s\n", argv[2], why.c_str());
      return 1;
    }
    return 0;
  }
  if (what == "vtime" && (argc == 3 || argc == 4)) {
    std::string bytes;
    if (!ReadFile(argv[2], &bytes)) return 1;
    std::cout << WaitedBefore(bytes, argc == 4 ? std::atoi(argv[3]) : 0)
              << "\n";
    return 0;
  }
  return Usage();
}
