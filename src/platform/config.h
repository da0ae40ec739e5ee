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

// Reads the file. A missing file gives an empty config without a word; a
// damaged or hostile one (not a regular file, over 64 KiB, not text, a line
// over 200 characters, a line without '=', a bad value, an unreadable
// file) gives an empty config and, in *warning, the one line to show. A
// setting of a name this version does not know is skipped, with a warning,
// and the rest is kept.
PcConfig PcReadConfig(const std::string& path, std::string* warning);

// The text of a file, and its reading; false with the reason in *why (as
// "line N: ...") for a text that is not a valid config.
std::string PcFormatConfig(const PcConfig& config);
bool PcParseConfig(const std::string& text, PcConfig* config, std::string* why,
                   std::string* skipped);

// Replaces the file so that a crash at any moment leaves the old one or the
// new one whole: a temporary file beside it, flushed, then renamed over it.
// Missing directories are made, the base ones private (0700) and the
// file's own 0755; a link is written through to the file it names; the
// file keeps its permissions, and one made read-only is left alone. False
// with the reason in *error.
bool PcWriteConfig(const std::string& path, const PcConfig& config,
                   std::string* error);
