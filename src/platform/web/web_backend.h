// The web backend: the machine in a browser page (canvas, DOM keys, Web
// Audio, the table in the browser's storage). Emscripten only.
#pragma once

// Selects the web backend and resets the machine. The page's canvas and
// keys are taken over when the display opens. In a playback the replay's
// keystrokes are queued ahead: the player's keys do not reach the game (Esc
// stops it, Pause pauses it), and a read that finds nothing more to come
// is its end.
void PcUseWeb(bool playback = false);

// The game has ended with `status`: the page says so and offers a new one.
void PcWebEnded(int status);

// Pictures presented so far (for the measurements).
long PcWebPresentCount();
