// Temporary stand-ins for operations whose real versions are still being
// written, so the program links at every step. Each is deleted from here in
// the same change that brings its real version; this file goes when empty.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "assets/images.h"
#include "display/draw.h"
#include "display/fader.h"
#include "flow/flow.h"
#include "frontend/frontend.h"
#include "frontend/timer.h"
#include "hazards/hazards.h"
#include "platform/platform.h"
#include "playfield/playfield.h"
#include "shell/services.h"
#include "shell/shell.h"
#include "shell/state.h"

// ---- flow ----

