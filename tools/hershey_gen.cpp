// Build-time generator: turns Hershey .jhf vector fonts into the compiled
// stroked-font tables, so nothing is read from disk when the game runs.
//
// Usage: hershey_gen OUT.cpp NAME=FONT.jhf ...   (NAME: triplex, sansserif,
// gothic, small). Any missing or malformed font fails the build with a
// message naming the file and line; OUT is only replaced when all is well.
//
// Every glyph's width is checked against its ink, as text drawn with a
// glyph that is narrower than its strokes lands on its neighbours. A glyph
// whose left and right bounds are equal (rowmant's J is one) gets its width
// from its ink, with a note; one that has neither width nor ink, or whose
// strokes reach past its bounds, fails the build.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FontName {
  const char* arg;         // NAME on the command line
  const char* identifier;  // the table's C++ name, declared in fonts.h
};
constexpr FontName kFontNames[] = {
    {"triplex", "kTriplexStroked"},
    {"small", "kSmallStroked"},
    {"sansserif", "kSansSerifStroked"},
    {"gothic", "kGothicStroked"},
};
constexpr int kGlyphsNeeded = 95;  // codes 32..126, in file order
constexpr int kPenUp = -128;

struct Glyph {
  int left = 0, right = 0;
  std::vector<int> points;  // x, y pairs; x == kPenUp lifts the pen
};

// Side bearing given to a glyph whose width comes from its ink: the one most
// triplex capitals have, and what makes rowmant's J as wide (-8..8) as the J
// of the simplex fonts.
constexpr int kRepairBearing = 2;

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& path, int line,
                       const std::string& why) {
  std::ostringstream text;
  text << path;
  if (line > 0) text << ": line " << line;
  text << ": " << why;
  throw Failure{text.str()};
}

std::string GlyphName(int index) {
  const int code = 32 + index;
  std::string name = "glyph ";
  if (code > 32 && code < 127) name += std::string("'") + char(code) + "' ";
  return name + "(code " + std::to_string(code) + ")";
}

// The width rule of the header comment. The note goes to stderr so the
// build log shows each repair; nothing else is printed on success.
void CheckWidth(const std::string& path, int line, int index, Glyph* glyph) {
  bool inked = false;
  int inkLeft = 0, inkRight = 0;
  for (size_t k = 0; k < glyph->points.size(); k += 2) {
    const int x = glyph->points[k];
    if (x == kPenUp) continue;
    inkLeft = inked ? std::min(inkLeft, x) : x;
    inkRight = inked ? std::max(inkRight, x) : x;
    inked = true;
  }
  const std::string name = GlyphName(index);
  if (glyph->left == glyph->right) {
    if (!inked) Fail(path, line, name + " has neither width nor ink");
    glyph->left = inkLeft - kRepairBearing;
    glyph->right = inkRight + kRepairBearing;
    std::cerr << "hershey_gen: note: " << path << ": line " << line << ": "
              << name << " has no width; given " << glyph->left << ".."
              << glyph->right << " from its ink\n";
  }
  if (inked && (inkLeft < glyph->left || inkRight > glyph->right)) {
    Fail(path, line,
         name + " draws outside its bounds (ink " + std::to_string(inkLeft) +
             ".." + std::to_string(inkRight) + ", bounds " +
             std::to_string(glyph->left) + ".." + std::to_string(glyph->right) +
             ")");
  }
}

// A .jhf record: 5 columns glyph number, 3 columns vertex count, then the
// vertex pairs (the first one is the left/right extent), each coordinate a
// character offset from 'R'; " R" lifts the pen. Long records may be
// wrapped over several lines, so lines are joined until the count is met.
std::vector<Glyph> ReadFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, 0, "cannot be opened (is hershey-fonts-data installed?)");
  std::vector<Glyph> glyphs;
  std::string line;
  int lineNumber = 0;
  while (static_cast<int>(glyphs.size()) < kGlyphsNeeded &&
         std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const int recordLine = lineNumber;
    if (line.size() < 10) Fail(path, recordLine, "record too short");
    int count = 0;
    for (int i = 5; i < 8; ++i) {
      char c = line[i];
      if (c == ' ') continue;
      if (c < '0' || c > '9') Fail(path, recordLine, "bad vertex count");
      count = count * 10 + (c - '0');
    }
    if (count < 1) Fail(path, recordLine, "vertex count below 1");
    std::string data = line.substr(8);
    while (static_cast<int>(data.size()) < 2 * count) {
      std::string more;
      if (!std::getline(in, more)) {
        Fail(path, recordLine, "record ends before its vertex count");
      }
      ++lineNumber;
      if (!more.empty() && more.back() == '\r') more.pop_back();
      data += more;
    }
    if (static_cast<int>(data.size()) != 2 * count) {
      Fail(path, recordLine, "record longer than its vertex count");
    }
    Glyph glyph;
    for (int k = 0; k < count; ++k) {
      char cx = data[2 * k], cy = data[2 * k + 1];
      if (cx < ' ' || cx > '~' || cy < ' ' || cy > '~') {
        Fail(path, recordLine, "coordinate outside the printable range");
      }
      if (k == 0) {
        glyph.left = cx - 'R';
        glyph.right = cy - 'R';
        if (glyph.right < glyph.left) Fail(path, recordLine, "bad extent");
      } else if (cx == ' ' && cy == 'R') {
        glyph.points.push_back(kPenUp);
        glyph.points.push_back(0);
      } else {
        glyph.points.push_back(cx - 'R');
        glyph.points.push_back(cy - 'R');
      }
    }
    CheckWidth(path, recordLine, static_cast<int>(glyphs.size()), &glyph);
    glyphs.push_back(std::move(glyph));
  }
  if (static_cast<int>(glyphs.size()) < kGlyphsNeeded) {
    Fail(path, 0,
         "holds " + std::to_string(glyphs.size()) + " glyphs, " +
             std::to_string(kGlyphsNeeded) + " needed (codes 32..126)");
  }
  return glyphs;
}

void WriteFont(std::ostream& out, const FontName& name,
               const std::vector<Glyph>& glyphs) {
  std::string base = name.identifier;
  out << "\n// ---- " << name.arg << " ----\nnamespace {\nconst int8_t " << base
      << "Points[] = {";
  int column = 0;
  size_t total = 0;
  for (const Glyph& g : glyphs) {
    for (int v : g.points) {
      out << (column % 16 == 0 ? "\n    " : " ") << v << ",";
      ++column;
    }
    total += g.points.size();
  }
  if (total == 0) out << "0";
  out << "\n};\nconst StrokedGlyph " << base << "Glyphs[" << glyphs.size()
      << "] = {\n";
  size_t first = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    out << "    {" << g.left << ", " << g.right << ", " << first / 2 << ", "
        << g.points.size() / 2 << "},  // " << static_cast<int>(32 + i) << "\n";
    first += g.points.size();
  }
  out << "};\n}  // namespace\nconst StrokedFont " << base << " = {" << base
      << "Glyphs, " << base << "Points};\n";
  if (first / 2 > 65535) {
    throw Failure{std::string(name.arg) + ": too many points for the table"};
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: hershey_gen OUT.cpp NAME=FONT.jhf ...\n";
    return 2;
  }
  const std::string outPath = argv[1];
  try {
    std::ostringstream out;
    out << "// Generated by tools/hershey_gen from the Hershey fonts; do not "
           "edit.\n#include \"assets/fonts.h\"\n";
    bool seen[std::size(kFontNames)] = {};
    for (int i = 2; i < argc; ++i) {
      std::string arg = argv[i];
      size_t eq = arg.find('=');
      if (eq == std::string::npos) Fail(arg, 0, "expected NAME=FONT.jhf");
      std::string name = arg.substr(0, eq), path = arg.substr(eq + 1);
      int which = -1;
      for (size_t k = 0; k < std::size(kFontNames); ++k) {
        if (name == kFontNames[k].arg) which = static_cast<int>(k);
      }
      if (which < 0) Fail(arg, 0, "unknown font name '" + name + "'");
      if (seen[which]) Fail(arg, 0, "font '" + name + "' given twice");
      seen[which] = true;
      WriteFont(out, kFontNames[which], ReadFont(path));
    }
    for (size_t k = 0; k < std::size(kFontNames); ++k) {
      if (!seen[k]) {
        Fail(kFontNames[k].arg, 0, "no font file given for this font");
      }
    }
    const std::string tmpPath = outPath + ".tmp";
    {
      std::ofstream file(tmpPath, std::ios::binary | std::ios::trunc);
      file << out.str();
      if (!file.flush()) Fail(tmpPath, 0, "cannot be written");
    }
    if (std::rename(tmpPath.c_str(), outPath.c_str()) != 0) {
      Fail(outPath, 0, "cannot be replaced");
    }
  } catch (const Failure& failure) {
    std::cerr << "hershey_gen: " << failure.message << "\n";
    return 1;
  }
  return 0;
}
