// The picture in the window: the machine's frame, letterboxed at 4:3 and
// crisply scaled, by one of three paths. On X without direct rendering, the
// processor draws into memory shared with the server (the canvas); where
// that cannot be had, into SDL's window surface; on a graphics card, into
// textures (the frame and a whole-multiple pre-scale of it) that the card
// scales smoothly to the window. Only what changed is drawn and sent.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/present/frame.h"
#include "platform/present/pause_label.h"

class RealTimePacer;
class SdlWindow;

class SdlPresenter {
 public:
  // The pacer is told when a picture is first seen, and says whether the
  // machine is paused (the picture is shown dimmed then).
  SdlPresenter(SdlWindow* window, RealTimePacer* pacer)
      : window_(window), pacer_(pacer) {}

  // Picks how to draw into the window just opened (which it may make anew)
  // and takes the machine's first picture. False when nothing can draw.
  bool Open();
  void Close();

  // Shows the frame as the machine has it now, when anything of it changed.
  void Present();
  // The window's first picture is up: from now on a changed picture is
  // what the pacer counts as first seen.
  void MarkPainted() { painted_ = true; }
  // The whole window needs painting (an exposure, a pause).
  void MarkDirty() { dirty_ = true; }
  // The window's size may have changed, or the renderer lost its textures.
  void MarkRelayout() { relayout_ = true; }
  long Presents() const { return presents_; }

 private:
  void Relayout();
  bool UseSurface();
  bool CreateTextures();
  void DestroyTextures();
  bool BlackFrame();
  void EndBlank();
  FrameSource Shown();
  FrameRect DrawLabel(const FrameRect& box, uint32_t* origin, int pitch);
  void PresentSurface(const FrameRects& changed);
  void PresentCanvas(const FrameRects& changed);
  void DrawableSize(int* w, int* h);
  void PresentTexture(const FrameRects& changed);

  SdlWindow* window_;
  RealTimePacer* pacer_;
  // Drawn in software, the picture is scaled into the window's own surface
  // (or the canvas) and only the changed rectangles go to the window system.
  SDL_Surface* surface_ = nullptr;
  CrispScaler scaler_;
  std::vector<SDL_Rect> sent_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* prescale_ = nullptr;
  ShownFrame frame_;                   // the picture as last presented
  uint64_t videoSeen_ = 0;             // PcTakeVideoRows' mark
  bool dirty_ = true;                  // the whole window needs painting
  bool painted_ = false;               // the window has shown its first picture
  bool blank_ = false;                 // the X server keeps the window black
  bool relayout_ = false;              // the window's size may have changed
  int drawW_ = 0, drawH_ = 0;          // the window's real size, laid out for
  std::array<uint32_t, 16> dimmed_{};  // the colours shown while paused
  long presents_ = 0;
};
