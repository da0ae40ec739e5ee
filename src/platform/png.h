// The PNG writer shared by the headless outputs and the screenshots.
#pragma once

#include <cstdint>
#include <string>

// Any RGB picture as PNG, written the same way (never through a link, whole
// or not at all, a failure said on stderr); the screenshots use it too.
bool PcWritePng(const std::string& path, int width, int height,
                const uint8_t* rgb);
