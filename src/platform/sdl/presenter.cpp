// The picture in the window (presenter.h).

#include "platform/sdl/presenter.h"

#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/pacer.h"
#include "platform/sdl/window.h"

namespace {

// The largest picture ever drawn: a window given a larger size (by another
// client, say) is asked back to it, and nothing is drawn at the larger size.
constexpr int kMaxDrawSide = 8192;

// A renderer that draws with the processor: SDL's own, or OpenGL on a
// software rasteriser.
bool RendersInSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString =
      reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const char* name =
      getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : "";
  if (!name) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (std::strstr(name, soft)) return true;
  return false;
}

// The largest size worth drawing at: that of the largest display (twice
// it on a display with more pixels than points), within kMaxDrawSide.
void LargestDisplay(int* w, int* h) {
  *w = 640;
  *h = 480;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) != 0) continue;
    *w = std::max(*w, r.w * 2);
    *h = std::max(*h, r.h * 2);
  }
  *w = std::min(*w, kMaxDrawSide);
  *h = std::min(*h, kMaxDrawSide);
}

}  // namespace

// How to draw: where the display can only rasterise on the processor,
// straight into the window surface, without loading OpenGL at all.
// Otherwise the renderer SDL prefers (honouring SDL_RENDER_DRIVER), and
// still the surface when that renderer turns out to be a software one.
bool SdlPresenter::Open() {
  X11Link& x11 = window_->X11();
  bool askedRenderer = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  bool drawn = false;
  if (!askedRenderer && x11.Attached() && !x11.HasDirectRendering())
    drawn = UseSurface();
  if (!drawn) {
    renderer_ = SDL_CreateRenderer(window_->Sdl(), -1, 0);
    if (renderer_ && !askedRenderer && RendersInSoftware(renderer_)) {
      // A renderer leaves its mark on a window: it is made anew.
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
      bool remade = window_->Remake();
      drawn = remade && UseSurface();
      if (remade && !drawn)
        renderer_ = SDL_CreateRenderer(window_->Sdl(), -1, 0);
    }
    if (!drawn) drawn = renderer_ && CreateTextures();
  }
  if (!drawn) return false;
  // The window's first picture: the machine as it was when the window was
  // asked for. When that is all black (as at every start), the X server
  // paints it, as it maps the window and at any exposure, until the picture
  // changes (memory shared with it starts out black as well): nothing is
  // drawn or sent for it.
  blank_ = x11.CanvasOpen() && BlackFrame();
  if (blank_) x11.SetBlackBackground();
  dirty_ = true;
  return true;
}

void SdlPresenter::Close() {
  painted_ = false;
  blank_ = false;
  window_->X11().CloseCanvas();
  DestroyTextures();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  surface_ = nullptr;  // goes with the window
}

// Takes the window's surface for drawing, when it is one to write 0xRRGGBB
// pixels into and of a size worth drawing. False (and nothing taken)
// otherwise.
bool SdlPresenter::UseSurface() {
  SDL_Window* window = window_->Sdl();
  X11Link& x11 = window_->X11();
  surface_ = nullptr;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window, &w, &h);
  int maxW = 0, maxH = 0;
  LargestDisplay(&maxW, &maxH);
  if (w > maxW || h > maxH) {
    // Never drawn larger than the largest display could show: the window
    // is asked back to that, and taken when it comes.
    SDL_SetWindowSize(window, std::min(w, maxW), std::min(h, maxH));
    return true;
  }
  // On X, memory of our own shared with the server, sent without waiting
  // for a reply; SDL's own window surface elsewhere (or where memory cannot
  // be shared).
  DrawableSize(&drawW_, &drawH_);
  x11.CloseCanvas();
  if (x11.OpenCanvas(std::min(drawW_, maxW), std::min(drawH_, maxH))) {
    FrameRect box = LetterboxRect(x11.CanvasWidth(), x11.CanvasHeight());
    scaler_.Configure(box.w, box.h);
    dirty_ = true;
    return true;
  }
  Uint32 format = SDL_GetWindowPixelFormat(window);
  if (format != SDL_PIXELFORMAT_RGB888 && format != SDL_PIXELFORMAT_ARGB8888)
    return false;
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000u ||
      s->format->Gmask != 0xFF00u || s->format->Bmask != 0xFFu)
    return false;
  surface_ = s;
  FrameRect box = LetterboxRect(std::min(drawW_, s->w), std::min(drawH_, s->h));
  scaler_.Configure(box.w, box.h);
  dirty_ = true;
  return true;
}

// From the first picture drawn (or a new size) on, what the window shows
// is drawn, and nothing of it is the X server's to paint.
void SdlPresenter::EndBlank() {
  if (!blank_) return;
  blank_ = false;
  window_->X11().ClearBackground();
}

// After a change of size (or of full screen), everything is laid out again
// from the size the window really has now.
void SdlPresenter::Relayout() {
  relayout_ = false;
  dirty_ = true;
  EndBlank();
  if (!renderer_) {
    UseSurface();
  } else {
    CreateTextures();
  }
}

bool SdlPresenter::CreateTextures() {
  DestroyTextures();
  picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                               SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                               kScreenHeight);
  if (!picture_) return false;
  SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
  frame_.Invalidate();  // the new texture holds nothing yet
  // The pre-scale target: a whole multiple of 640 x 350 at least as large as
  // the 4:3 area it is shown in, scaled down smoothly from there.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  FrameRect box =
      LetterboxRect(std::min(outW, kMaxDrawSide), std::min(outH, kMaxDrawSide));
  int sx = std::clamp((box.w + kScreenWidth - 1) / kScreenWidth, 1, 8);
  int sy = std::clamp((box.h + kScreenHeight - 1) / kScreenHeight, 1, 8);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  if (!software && SDL_RenderTargetSupported(renderer_) && (sx > 1 || sy > 1)) {
    prescale_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                  SDL_TEXTUREACCESS_TARGET, kScreenWidth * sx,
                                  kScreenHeight * sy);
    if (prescale_) SDL_SetTextureScaleMode(prescale_, SDL_ScaleModeLinear);
  }
  if (!prescale_ && !software)
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeLinear);
  return true;
}

void SdlPresenter::DestroyTextures() {
  if (prescale_) SDL_DestroyTexture(prescale_);
  if (picture_) SDL_DestroyTexture(picture_);
  prescale_ = picture_ = nullptr;
}

// Converts the machine's picture: is all of it black?
bool SdlPresenter::BlackFrame() {
  frame_.Update(PcVideoMemory(), PcPaletteRegisters(), PcDacTable());
  return frame_.AllBlack();
}

// While paused, the word "paused" over the picture laid out in `box`,
// drawn at `origin` (the box's top-left pixel); the panel it covers, in the
// box's coordinates (empty when not paused).
FrameRect SdlPresenter::DrawLabel(const FrameRect& box, uint32_t* origin,
                                  int pitch) {
  if (!pacer_->Frozen()) return {};
  const PauseLabel label = LayOutPauseLabel(box.w, box.h);
  DrawPauseLabel(label, origin, pitch);
  return label.panel;
}

// The picture to show: the frame, or while paused the frame in dimmed
// colours (the presenter's, not the machine's: nothing of the game's state
// changes).
FrameSource SdlPresenter::Shown() {
  if (!pacer_->Frozen()) return FrameSource(frame_);
  const std::array<uint32_t, 16>& lut = frame_.Lut();
  for (int c = 0; c < 16; ++c)
    dimmed_[c] = 0xFF000000u |
                 (((lut[c] >> 1) & 0x7F7F7Fu) - ((lut[c] >> 3) & 0x1F1F1Fu));
  return FrameSource(frame_.Colours(), dimmed_.data());
}

void SdlPresenter::Present() {
  if (!window_->Sdl()) return;
  if (relayout_) Relayout();
  X11Link& x11 = window_->X11();
  // Nothing to draw into (yet)?
  if (!surface_ && !picture_ && !x11.CanvasOpen()) return;
  // One pass finds what changed and converts it; nothing changed, nothing
  // else is done.
  PcRowColumns written[kScreenHeight];
  PcTakeVideoRows(&videoSeen_, written);
  const FrameRects& changed = frame_.Update(
      PcVideoMemory(), PcPaletteRegisters(), PcDacTable(), written);
  // A change that shows no different colour anywhere (drawn and undone, a
  // DAC entry no register picks) is no new picture.
  if (!dirty_ && changed.empty()) return;
  if (blank_ && changed.empty()) {
    dirty_ = false;
    return;
  }
  EndBlank();
  if (painted_ && !changed.empty()) pacer_->Seen(PcNow());
  if (x11.CanvasOpen()) {
    PresentCanvas(changed);
  } else if (surface_) {
    PresentSurface(changed);
  } else {
    PresentTexture(changed);
  }
  dirty_ = false;
  ++presents_;
}

// The size the window really has. Without a window manager, SDL's idea of
// it and the window itself part after a change of full screen (the window
// stays as it was): the picture is laid out for what is really there.
void SdlPresenter::DrawableSize(int* w, int* h) {
  SDL_GetWindowSizeInPixels(window_->Sdl(), w, h);
  window_->X11().RealSize(w, h);
}

void SdlPresenter::PresentCanvas(const FrameRects& changed) {
  X11Link& canvas = window_->X11();
  const int width = canvas.CanvasWidth(), height = canvas.CanvasHeight();
  FrameRect box = LetterboxRect(width, height);
  uint32_t* base = canvas.CanvasPixels();
  int pitch = canvas.CanvasPitch();
  if (dirty_) {
    for (int y = 0; y < height; ++y)
      std::fill_n(base + static_cast<size_t>(y) * pitch, width, 0u);
    scaler_.Configure(box.w, box.h);
  }
  uint32_t* origin = base + box.y * pitch + box.x;
  const FrameRects& out =
      scaler_.Scale(Shown(), changed, origin, pitch, &frame_);
  const FrameRect label = DrawLabel(box, origin, pitch);
  if (dirty_) {
    canvas.CanvasSend(0, 0, width, height);
  } else {
    for (const FrameRect& r : out)
      canvas.CanvasSend(box.x + r.x, box.y + r.y, r.w, r.h);
    if (!label.Empty())
      canvas.CanvasSend(box.x + label.x, box.y + label.y, label.w, label.h);
  }
  canvas.CanvasFlush();
}

void SdlPresenter::PresentSurface(const FrameRects& changed) {
  if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
  FrameRect box = LetterboxRect(std::min(drawW_, surface_->w),
                                std::min(drawH_, surface_->h));
  auto* base = static_cast<uint8_t*>(surface_->pixels);
  int pitch = surface_->pitch / 4;  // pixels
  if (dirty_) {
    // The whole window: black bars, and the picture scaled afresh.
    for (int y = 0; y < surface_->h; ++y)
      std::memset(base + y * surface_->pitch, 0, surface_->w * 4u);
    scaler_.Configure(box.w, box.h);
  }
  auto* origin = reinterpret_cast<uint32_t*>(base) + box.y * pitch + box.x;
  const FrameRects& out =
      scaler_.Scale(Shown(), changed, origin, pitch, &frame_);
  const FrameRect label = DrawLabel(box, origin, pitch);
  if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
  if (dirty_) {
    SDL_UpdateWindowSurface(window_->Sdl());
    return;
  }
  sent_.clear();
  for (const FrameRect& r : out)
    sent_.push_back({box.x + r.x, box.y + r.y, r.w, r.h});
  if (!label.Empty())
    sent_.push_back({box.x + label.x, box.y + label.y, label.w, label.h});
  if (!sent_.empty())
    SDL_UpdateWindowSurfaceRects(window_->Sdl(), sent_.data(),
                                 static_cast<int>(sent_.size()));
}

void SdlPresenter::PresentTexture(const FrameRects& changed) {
  for (const FrameRect& c : changed) {
    SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_UpdateTexture(picture_, &r, frame_.Pixels() + c.y * kScreenWidth + c.x,
                      kScreenWidth * 4);
  }
  // Paused, the picture is shown dimmed; video memory is not touched.
  Uint8 level = pacer_->Frozen() ? 110 : 255;
  SDL_SetTextureColorMod(prescale_ ? prescale_ : picture_, level, level, level);
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  FrameRect box = LetterboxRect(outW, outH);
  SDL_Rect dest{box.x, box.y, box.w, box.h};
  SDL_Texture* source = picture_;
  if (prescale_) {
    SDL_SetRenderTarget(renderer_, prescale_);
    SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    source = prescale_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &dest);
  if (pacer_->Frozen()) {
    // The pause's word, over the dimmed picture in the window's pixels.
    const PauseLabel label = LayOutPauseLabel(box.w, box.h);
    auto fill = [&](const FrameRect& r, Uint8 level) {
      SDL_Rect at{box.x + r.x, box.y + r.y, r.w, r.h};
      SDL_SetRenderDrawColor(renderer_, level, level, level, 255);
      SDL_RenderFillRect(renderer_, &at);
    };
    fill(label.panel, 0);
    for (const FrameRect& r : label.strokes) fill(r, 255);
  }
  SDL_RenderPresent(renderer_);
}
