// Fuzz target: the high-score file reader. Any bytes must read without a
// fault, and whatever table they give must survive a write and a re-read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontend/scorefile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The written form: 21 lines, each ended by CR LF, with no other CR or LF.
void CheckWrittenForm(const std::string& text) {
  int lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      Check(i + 1 < text.size() && text[i + 1] == '\n');
      ++lines;
      ++i;
    } else {
      Check(text[i] != '\n');
    }
  }
  Check(lines == 21);
  Check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TopScoreTable first = ParseTopScoreFile(bytes);
  for (int k = 1; k <= kHighScoreEntries; ++k)
    Check(first.Name[k].size() <= 15);

  // A table the game read must be written so that it reads back the same:
  // names and levels exactly, scores as their written fields.
  std::string written = FormatTopScoreFile(first);
  CheckWrittenForm(written);
  TopScoreTable second = ParseTopScoreFile(written);
  for (int k = 1; k <= kHighScoreEntries; ++k) {
    Check(second.Name[k] == first.Name[k].view());
    Check(second.Level[k] == first.Level[k]);
    Check(FormatScoreField(second.Score[k]).size() == 17);
    Check(FormatScoreField(second.Score[k]) ==
          FormatScoreField(first.Score[k]));
  }
  Check(FormatTopScoreFile(second) == written);
  return 0;
}
