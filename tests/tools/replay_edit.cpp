// Test helper: rewrites a replay with one change and every check made
// valid again, so that a test can show what verification makes of a run
// that went another way, or of another program's replay.
//
//   replay_edit IN OUT later K US   keystroke K (1-based) and all after it
//                                   enter US microseconds later
//   replay_edit IN OUT drop K       keystroke K is left out
//   replay_edit IN OUT version V    recorded by program version V
//   replay_edit IN OUT end US       the run ends at US microseconds
//   replay_edit IN OUT crowd N      IN's header, then N keystrokes "a" at
//                                   one moment and a made-up check after
//                                   the last; cut short there
//   replay_edit IN OUT info         writes nothing; prints keys, checks, end
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/replay.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: replay_edit IN OUT later K US | drop K | "
                 "version V | end US | crowd N | info\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  Replay r;
  std::string error;
  if (!ParseReplay(bytes.str(), &r, &error)) {
    std::fprintf(stderr, "replay_edit: %s\n", error.c_str());
    return 1;
  }
  std::string op = argv[3];
  std::size_t k = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 0;
  if (op == "info") {
    std::printf("keys %zu checks %zu ended %d end %" PRIu64 "\n", r.keys.size(),
                r.checks.size(), r.ended ? 1 : 0, r.end.at);
    for (const ReplayCheck& c : r.checks)
      std::printf("check after key %zu at %" PRIu64 "\n", c.keys,
                  r.keys[c.keys - 1].at);
    return 0;
  }
  if ((op == "later" || op == "drop") && (k < 1 || k > r.keys.size())) {
    std::fprintf(stderr, "replay_edit: no keystroke %zu\n", k);
    return 2;
  }
  if (op == "later" && argc > 5) {
    uint64_t us = std::strtoull(argv[5], nullptr, 10);
    for (std::size_t i = k - 1; i < r.keys.size(); ++i) r.keys[i].at += us;
    if (r.ended && r.end.at < r.keys.back().at) r.end.at = r.keys.back().at;
  } else if (op == "drop") {
    r.keys.erase(r.keys.begin() + static_cast<long>(k - 1));
    for (ReplayCheck& c : r.checks)
      if (c.keys >= k) --c.keys;
    // A check that now follows no keystroke of its own goes too.
    for (std::size_t i = 0; i < r.checks.size(); ++i)
      if (r.checks[i].keys == 0 ||
          (i > 0 && r.checks[i].keys == r.checks[i - 1].keys))
        r.checks.erase(r.checks.begin() + static_cast<long>(i--));
  } else if (op == "version" && argc > 4) {
    r.header.programVersion = argv[4];
  } else if (op == "end" && argc > 4) {
    r.ended = true;
    r.end.at = std::strtoull(argv[4], nullptr, 10);
  } else if (op == "crowd" && k > 0) {
    r.keys.assign(k, ReplayKey{1'000'000, {'a', 0}});
    r.checks = {{k, 0x5EED}};
    r.readings.clear();
    r.saveFailures.clear();
    r.ended = false;
  } else {
    std::fprintf(stderr, "replay_edit: unknown change %s\n", op.c_str());
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << EncodeReplay(r);
  return out ? 0 : 1;
}
