// Fuzz target: the replay reader. Any bytes are refused with a reason or
// read as a replay whose records, written again, are byte for byte what was
// read: nothing is skipped, guessed or read two ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/replay.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Replay replay;
  std::string error;
  if (!ParseReplay(bytes, &replay, &error)) {
    Check(!error.empty());
    return 0;
  }
  Check(error.empty());
  Check(replay.ended == replay.cutShort.empty());
  Check(replay.length <= size);
  Check(replay.header.clockStart < 86'400'000'000ull);
  Check(replay.header.table.size() <= kReplayTableLimit);

  ReplayEncoder enc;
  std::string again = enc.Begin(replay.header);
  std::size_t check = 0;
  uint64_t last = 0;
  for (std::size_t i = 0; i < replay.keys.size(); ++i) {
    Check(replay.keys[i].at >= last && replay.keys[i].at <= kReplayTimeLimit);
    last = replay.keys[i].at;
    again += enc.Key(replay.keys[i].at, replay.keys[i].key);
    if (check < replay.checks.size() && replay.checks[check].keys == i + 1)
      again += enc.Check(replay.checks[check++].digest);
  }
  Check(check == replay.checks.size());
  if (replay.ended) {
    Check(replay.end.at >= last);
    again += enc.End(replay.end);
    Check(replay.length == size);
  }
  Check(again == bytes.substr(0, replay.length));
  return 0;
}
