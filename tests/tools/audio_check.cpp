// Compares what the window's speaker played (SDL's disk audio driver's
// file: 32-bit float samples, mono) with the headless sound log of the same
// run: every tone of the log is found in the sound, in order, with its
// length, its distance from the first tone and its pitch.
//   audio_check SOUND_LOG RAW_FILE SAMPLE_RATE
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

struct Tone {
  double start, length, hz;  // milliseconds, milliseconds, Hz
};

double SpeakerFrequency(int hz) {
  double divisor = std::floor(1193182.0 / hz);
  if (divisor < 1) divisor = 1;
  if (divisor > 65535) divisor = 65535;
  return 1193182.0 / divisor;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: audio_check SOUND_LOG RAW_FILE SAMPLE_RATE\n");
    return 2;
  }
  const double rate = std::atof(argv[3]);
  // The log: "MS FREQ" at each change.
  std::vector<Tone> logged;
  {
    std::ifstream in(argv[1]);
    double ms, lastMs = 0;
    int hz, lastHz = 0;
    while (in >> ms >> hz) {
      if (lastHz > 0)
        logged.push_back({lastMs, ms - lastMs, SpeakerFrequency(lastHz)});
      lastMs = ms;
      lastHz = hz;
    }
  }
  std::vector<float> x;
  {
    std::ifstream in(argv[2], std::ios::binary);
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) x.push_back(v);
  }
  // Sounding stretches: samples above a threshold, joined across gaps of
  // less than a millisecond (a square wave's own zero crossings).
  std::vector<Tone> heard;
  const float threshold = 0.02f;
  const long gap = static_cast<long>(rate / 1000);
  long i = 0, n = static_cast<long>(x.size());
  while (i < n) {
    while (i < n && std::fabs(x[i]) < threshold) ++i;
    if (i >= n) break;
    long first = i, last = i;
    while (i < n && i - last <= gap) {
      if (std::fabs(x[i]) >= threshold) last = i;
      ++i;
    }
    long crossings = 0;
    for (long k = first + 1; k <= last; ++k)
      if ((x[k - 1] < 0) != (x[k] < 0)) ++crossings;
    double seconds = (last - first + 1) / rate;
    heard.push_back(
        {first * 1000.0 / rate, seconds * 1000.0, crossings / 2.0 / seconds});
  }
  if (logged.empty()) {
    std::fprintf(stderr, "audio_check: no tones in the log\n");
    return 1;
  }
  // The recording may stop before the log's end: compare what it holds.
  size_t count = std::min(logged.size(), heard.size());
  int faults = 0;
  if (heard.size() < logged.size() && heard.size() < 10) {
    std::printf("only %zu of %zu tones heard\n", heard.size(), logged.size());
    ++faults;
  }
  // A device paced by sleeping (the disk driver) takes its samples a
  // little faster or slower than real time, and the speaker follows real
  // time: everything heard is scaled by one factor, found from the first
  // and last tones, and compared after it.
  double scale = 1;
  if (count > 1)
    scale = (heard[count - 1].start - heard[0].start) /
            (logged[count - 1].start - logged[0].start);
  if (std::fabs(scale - 1) > 0.08) {
    std::printf("the device's rate is off by %.2f %%\n", (scale - 1) * 100);
    ++faults;
  }
  double worstLength = 0, worstPlace = 0, worstPitch = 0;
  for (size_t k = 0; k < count; ++k) {
    // The closing ramp adds a little to the sounding length.
    double dLength = heard[k].length / scale - logged[k].length;
    double dPlace = (heard[k].start - heard[0].start) / scale -
                    (logged[k].start - logged[0].start);
    double dPitch =
        std::fabs(heard[k].hz * scale - logged[k].hz) / logged[k].hz;
    worstLength = std::max(worstLength, std::fabs(dLength));
    worstPlace = std::max(worstPlace, std::fabs(dPlace));
    worstPitch = std::max(worstPitch, dPitch);
    // The speaker's clock follows a device that keeps poor time by nudges
    // of up to 8 %, so a few per cent of a tone's length or distance from
    // the first may go to that.
    double placeTolerance = 2.0 + 0.04 * (logged[k].start - logged[0].start);
    if (std::fabs(dLength) > 1.5 + 0.06 * logged[k].length ||
        std::fabs(dPlace) > placeTolerance || dPitch > 0.07) {
      std::printf(
          "tone %zu: logged %.2f ms at %.2f, %.1f Hz; heard %.2f ms "
          "at %.2f, %.1f Hz\n",
          k, logged[k].length, logged[k].start - logged[0].start, logged[k].hz,
          heard[k].length, heard[k].start - heard[0].start, heard[k].hz);
      ++faults;
    }
  }
  std::printf(
      "%zu tones compared (device rate %+.2f %%): worst length "
      "%.2f ms, place %.2f ms, pitch %.2f %%\n",
      count, (scale - 1) * 100, worstLength, worstPlace, worstPitch * 100);
  return faults ? 1 : 0;
}
