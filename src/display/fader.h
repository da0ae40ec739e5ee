// The palette fader: screen changes black out at once and fade back in,
// working on the DAC below the 16 palette registers.
#pragma once

#include <array>
#include <cstdint>

using DacTable = std::array<uint8_t, 768>;  // entries 0..255, r g b, 0..63

extern DacTable FadeWorking;  // the values last written to or read from the DAC
extern DacTable FadeSaved;    // the colours captured by the blackout

void InitFader();
void PaletteBlackout();
void PaletteFadeIn(int steps);
void PaletteFadeOut(int speed);
void WriteDac();  // FadeWorking to the DAC at the next retrace
void ReadDac();   // the DAC into FadeWorking, with the read-back shift
