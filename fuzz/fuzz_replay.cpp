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

  uint64_t last = 0;
  for (const ReplayKey& k : replay.keys) {
    Check(k.at >= last && k.at <= kReplayTimeLimitUs);
    last = k.at;
  }
  std::size_t previous = 0;
  for (const ReplayCheck& c : replay.checks) {
    Check(c.keys > previous && c.keys <= replay.keys.size());
    previous = c.keys;
  }
  if (replay.ended) {
    Check(replay.end.at >= last);
    Check(replay.length == size);
  }
  std::string again = EncodeReplay(replay);
  Check(again == bytes.substr(0, replay.length));
  return 0;
}
