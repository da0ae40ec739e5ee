// Checks what a scenario run left behind against its NAME.expect file: exit
// status, state fields, files, pixels, stderr and the speaker log.
//
// usage: scenario_check EXPECT RUN_DIR STATUS STDERR_FILE FIXTURE_DIR
// Exit 0 when every check holds, 1 when one fails, 2 on a malformed file.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the checks of one run are measured against: main fills it once from the command line and
// Check only reads it. Files a check names are looked up in runDir, except the second name of
// "same-as", which comes from fixtureDir.
struct Context {
  fs::path runDir, fixtureDir;
  int status = 0;
  std::string stderrText;
};

// Binary mode keeps every byte as it is on disk, which "same-as" and the PGM size check rely on.
// When the file cannot be opened, *out is left untouched.
bool ReadFile(const fs::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// A binary PGM of 640 x 350 colour numbers as the `pixels` command writes.
struct Pgm {
  int width = 0, height = 0;
  std::string data;
};

// On success data holds exactly width x height bytes, so a coordinate inside the picture is also a
// valid index into it. On failure *why holds the message Check passes on.
bool ReadPgm(const fs::path& path, Pgm* pgm, std::string* why) {
  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    *why = path.filename().string() + " cannot be read";
    return false;
  }
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  in >> magic >> pgm->width >> pgm->height >> maxval;
  // The get() must come last: it consumes the single newline after maxval and leaves the stream on
  // the first pixel byte. Skipping white space instead could swallow pixels whose values happen to
  // be blanks or newlines.
  if (magic != "P5" || pgm->width <= 0 || pgm->height <= 0 || maxval <= 0 ||
      in.get() != '\n') {
    *why = path.filename().string() + " is not a binary PGM";
    return false;
  }
  // For a header "P5\n640 350\n255\n" start is 15 and need is 224000, so only a file of 224015
  // bytes passes; a short or an overlong one is refused.
  size_t start = static_cast<size_t>(in.tellg());
  size_t need = static_cast<size_t>(pgm->width) * pgm->height;
  if (bytes.size() - start != need) {
    *why = path.filename().string() + " has the wrong size";
    return false;
  }
  pgm->data = bytes.substr(start);
  return true;
}

// The whole word must be a decimal number: "12x" stops at the x and is refused. The empty word
// needs its own test, since there *end is already the terminator.
bool ToInt(const std::string& s, long* out) {
  char* end = nullptr;
  *out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && *end == '\0';
}

// Returns "" when the check holds, otherwise why it failed; sets `malformed`
// when the line itself makes no sense.
std::string Check(const std::string& line, const Context& ctx,
                  bool* malformed) {
  std::istringstream in(line);
  std::string op;
  in >> op;
  // The words after the operation, so w[0] is its first argument.
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  // Here the operation counts as a word: rest(1) drops it alone, rest(2) drops the file name too.
  // A line with too few words gives "".
  auto rest = [&](size_t words) {
    // The line after `words` words, as is (texts may hold blanks).
    size_t pos = 0;
    for (size_t i = 0; i < words; ++i) {
      pos = line.find_first_not_of(" \t", pos);
      pos = line.find_first_of(" \t", pos);
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? std::string() : line.substr(pos);
  };
  auto bad = [&]() {
    *malformed = true;
    return std::string("cannot read this check");
  };
  std::vector<long> n;
  // Converts w[from] and all after it, so the indexes shift: after ints(1), n[0] is w[1].
  auto ints = [&](size_t from) {
    n.clear();
    for (size_t i = from; i < w.size(); ++i) {
      long v;
      if (!ToInt(w[i], &v)) return false;
      n.push_back(v);
    }
    return true;
  };

  if (op == "exit") {
    if (w.size() != 1 || !ints(0)) return bad();
    if (ctx.status != n[0])
      return "exit status " + std::to_string(ctx.status) + ", expected " + w[0];
    return "";
  }
  if (op == "stderr-empty") {
    if (!w.empty()) return bad();
    return ctx.stderrText.empty() ? ""
                                  : "stderr is not empty: " + ctx.stderrText;
  }
  if (op == "stderr-contains") {
    std::string text = rest(1);
    if (text.empty()) return bad();
    return ctx.stderrText.find(text) != std::string::npos
               ? ""
               : "stderr lacks \"" + text + "\": " + ctx.stderrText;
  }
  if (op == "file") {
    if (w.size() < 2) return bad();
    fs::path file = ctx.runDir / w[0];
    if (w[1] == "exists" && w.size() == 2)
      return fs::exists(file) ? "" : w[0] + " does not exist";
    if (w[1] == "absent" && w.size() == 2)
      return fs::exists(file) ? w[0] + " exists" : "";
    if (w[1] == "same-as" && w.size() == 3) {
      std::string a, b;
      if (!ReadFile(file, &a)) return w[0] + " cannot be read";
      if (!ReadFile(ctx.fixtureDir / w[2], &b)) return w[2] + " is missing";
      return a == b ? "" : w[0] + " differs from " + w[2];
    }
    return bad();
  }
  if (op == "state") {
    // The value may hold blanks, so the pair is taken from the raw line and not from w.
    std::string pair = rest(2);
    size_t eq = pair.find('=');
    if (w.size() < 2 || eq == std::string::npos || eq == 0) return bad();
    std::string text;
    if (!ReadFile(ctx.runDir / w[0], &text)) return w[0] + " cannot be read";
    // The name keeps its "=" so that "A=" does not match a line "AB=1". The first line with that
    // name decides.
    std::string name = pair.substr(0, eq + 1);
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
      if (l.compare(0, name.size(), name) == 0)
        return l == pair ? "" : "found " + l + ", expected " + pair;
    }
    return name.substr(0, eq) + " is not in " + w[0];
  }
  if (op == "pixel" || op == "count") {
    // The words are FILE X Y COLOUR for "pixel" and FILE X1 Y1 X2 Y2 COLOUR MIN MAX for "count".
    size_t want = op == "pixel" ? 4 : 8;
    if (w.size() != want || !ints(1)) return bad();
    Pgm pgm;
    std::string why;
    if (!ReadPgm(ctx.runDir / w[0], &pgm, &why)) return why;
    auto at = [&](long x, long y) {
      // Rows are stored top to bottom. Without the cast, values above 127 would come out negative
      // where char is signed.
      return static_cast<unsigned char>(pgm.data[y * pgm.width + x]);
    };
    auto inside = [&](long x, long y) {
      return x >= 0 && y >= 0 && x < pgm.width && y < pgm.height;
    };
    if (op == "pixel") {
      // A point outside the picture makes the line malformed, not failed.
      if (!inside(n[0], n[1])) return bad();
      int c = at(n[0], n[1]);
      return c == n[2] ? ""
                       : "pixel " + w[1] + "," + w[2] + " is " +
                             std::to_string(c) + ", expected " + w[3];
    }
    // Both corners belong to the rectangle: 0 0 9 4 covers 50 pixels.
    if (!inside(n[0], n[1]) || !inside(n[2], n[3]) || n[0] > n[2] ||
        n[1] > n[3])
      return bad();
    long count = 0;
    for (long y = n[1]; y <= n[3]; ++y)
      for (long x = n[0]; x <= n[2]; ++x) count += at(x, y) == n[4];
    // Both bounds are allowed counts, so equal ones demand an exact number.
    if (count < n[5] || count > n[6])
      return std::to_string(count) + " pixels of colour " + w[5] +
             ", expected " + w[6] + ".." + w[7];
    return "";
  }
  if (op == "sound") {
    long hz;
    if (w.size() != 3 || w[1] != "has" || !ToInt(w[2], &hz)) return bad();
    std::string text;
    if (!ReadFile(ctx.runDir / w[0], &text)) return w[0] + " cannot be read";
    std::istringstream lines(text);
    double ms;
    long freq;
    // One matching entry is enough, whatever its time.
    while (lines >> ms >> freq)
      if (freq == hz) return "";
    return w[0] + " has no tone of " + w[2] + " Hz";
  }
  return bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: scenario_check EXPECT RUN_DIR STATUS STDERR_FILE "
                 "FIXTURE_DIR\n");
    return 2;
  }
  Context ctx;
  ctx.runDir = argv[2];
  ctx.status = std::atoi(argv[3]);
  ReadFile(argv[4], &ctx.stderrText);
  ctx.fixtureDir = argv[5];
  std::ifstream expect(argv[1]);
  if (!expect) {
    std::fprintf(stderr, "%s cannot be read\n", argv[1]);
    return 2;
  }
  std::string name = fs::path(argv[1]).filename().string();
  int failures = 0, checks = 0, lineNo = 0;
  for (std::string line; std::getline(expect, line);) {
    ++lineNo;
    // Lets an expect file with CRLF line ends read the same; otherwise the "\r" would become part
    // of the expected text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    bool malformed = false;
    std::string why = Check(line.substr(first), ctx, &malformed);
    // A malformed line ends the run at once with 2, even after failed checks, while a failed check
    // lets the later ones still report.
    if (malformed) {
      std::fprintf(stderr, "%s line %d: %s: %s\n", name.c_str(), lineNo,
                   why.c_str(), line.c_str());
      return 2;
    }
    ++checks;
    if (!why.empty()) {
      ++failures;
      std::fprintf(stderr, "%s line %d: %s\n", name.c_str(), lineNo,
                   why.c_str());
    }
  }
  // An expect file of only blanks and remarks must not pass as a success.
  if (checks == 0) {
    std::fprintf(stderr, "%s holds no checks\n", name.c_str());
    return 2;
  }
  return failures ? 1 : 0;
}
