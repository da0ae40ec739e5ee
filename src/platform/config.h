// The port's settings kept between runs (window, full screen, sound) in a
// small "key = value" file under $XDG_CONFIG_HOME/traxel. No window code.
#pragma once

#include <string>

// What the file holds; a setting the file does not give stays unset.
struct PcConfig {
  bool hasWindowSize = false;
  int windowWidth = 0, windowHeight = 0;  // pixels, 100..16384
  bool hasWindowPosition = false;
  int windowX = 0, windowY = 0;  // desktop pixels, -16384..16384
  bool hasFullscreen = false;
  bool fullscreen = false;
  bool hasMute = false;
  bool mute = false;
  bool hasVolume = false;
  int volume = 100;  // 0..100

  bool operator==(const PcConfig&) const = default;
};

// $XDG_CONFIG_HOME/traxel/traxel.conf, or ~/.config/traxel/traxel.conf when
// that is unset or not absolute; empty when there is no home to be found.
std::string PcConfigPath();

// Reads the file. A missing file gives an empty config without a word; one
// that cannot be read as text at all (not a regular file, over 64 KiB,
// binary, unreadable) gives an empty config and, in *warning, the one line
// to show. A bad line (a line over 200 characters, without '=', a bad
// value) or a setting of a name this version does not know is passed over
// with a warning, and the rest is kept.
PcConfig PcReadConfig(const std::string& path, std::string* warning);

// The text of a new file, and the reading of one. The reading is false only
// for a text that is no settings file at all (binary); otherwise every good
// line counts, and the first bad one (a bad value, no '=', overlong, a
// control character, half a size or place) is passed over and said in
// *why as "line N: ...", and the first unknown key in *skipped.
std::string PcFormatConfig(const PcConfig& config);
bool PcParseConfig(const std::string& text, PcConfig* config, std::string* why,
                   std::string* skipped);
// `old`, the file's text, with the settings of `config` in place of its
// own: comments, unknown keys and lines it cannot read stay as they are; a
// key given twice is written once, where it stood first; settings it did
// not give are added at the end.
std::string PcMergeConfig(const std::string& old, const PcConfig& config);

// Replaces the file so that a crash at any moment leaves the old one or the
// new one whole: a temporary file beside it, flushed, then renamed over it.
// Missing directories are made, the base ones private (0700) and the
// file's own 0755; a link is written through to the file it names; the
// file keeps its permissions and what it holds besides the settings
// (PcMergeConfig), and one made read-only, or one that cannot be read as
// text, is left alone. False with the reason in *error.
bool PcWriteConfig(const std::string& path, const PcConfig& config,
                   std::string* error);
