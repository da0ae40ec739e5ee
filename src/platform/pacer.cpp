// The frame-by-frame pacing of virtual time by a real clock (pacer.h).

#include "platform/pacer.h"

#include <algorithm>

#include "platform/backend.h"

void RealTimePacer::Resync(uint64_t now) {
  uint64_t real = clock_->RealNow();
  offset_ = real > now ? real - now : 0;
  limit_ = now;
  frozen_ = false;
  unseen_ = false;
  keyPresentAt_ = 0;
}

void RealTimePacer::ResyncUnseen(uint64_t now) {
  Resync(now);
  unseen_ = true;
}

void RealTimePacer::Seen(uint64_t now) {
  if (!unseen_ || frozen_) return;
  unseen_ = false;
  // On time, the frame `now` falls in is run once real time has reached
  // its end (Reach). Later than a frame beyond that is the opening's doing:
  // the program goes on from that frame's end as if it were on time.
  uint64_t end = PcFrameStart(PcFrameOf(now));
  if (end < now) end = PcFrameStart(PcFrameOf(now) + 1);
  uint64_t real = clock_->RealNow();
  if (real <= ToReal(end) + PcFrameStart(1)) return;
  offset_ = real - end;
  limit_ = end;
}

uint64_t RealTimePacer::Reach(uint64_t now, uint64_t target) {
  if (target <= limit_) return target;
  if (now < limit_) return limit_;
  // Everything up to the boundary is drawn: show it, then let real time
  // catch up with the program.
  for (;;) {
    clock_->Present();
    if (frozen_) {
      clock_->SleepUntil(UINT64_MAX, true);
      continue;
    }
    uint64_t next = PcFrameStart(PcFrameOf(limit_) + 1);
    uint64_t boundary = ToReal(next);
    // Sleeps to the boundary, or to a key's own present before it.
    for (;;) {
      if (keyPresentAt_ <= boundary &&
          keyPresentAt_ + kInputLeadMarginUs > boundary)
        keyPresentAt_ = 0;  // the boundary's present comes soon enough
      bool early = keyPresentAt_ && keyPresentAt_ < boundary;
      clock_->SleepUntil(early ? keyPresentAt_ : boundary, true);
      if (frozen_) break;
      uint64_t real = clock_->RealNow();
      if (real >= boundary) break;
      if (keyPresentAt_ && real >= keyPresentAt_) {
        // The program runs up to now, which is then shown (the next Reach).
        keyPresentAt_ = 0;
        limit_ = std::max(limit_, ToVirtual(real));
        return std::min(target, limit_);
      }
    }
    // A key's own present after the boundary is the next frame's.
    if (keyPresentAt_ <= boundary) keyPresentAt_ = 0;
    if (frozen_) continue;  // paused meanwhile: the program stands here
    uint64_t real = std::max(ToVirtual(clock_->RealNow()), next);
    uint64_t latest = PcFrameStart(PcFrameOf(real));
    if (latest - next > kMaxLagUs) {
      // The machine stood still: carry on from here, not from then.
      offset_ += latest - next;
      latest = next;
    }
    limit_ =
        std::min(latest, PcFrameStart(PcFrameOf(next) + kCatchUpFrames - 1));
    return std::min(target, limit_);
  }
}

void RealTimePacer::KeyArrived(uint64_t real) {
  if (!frozen_ && !keyPresentAt_) keyPresentAt_ = real + kInputLeadUs;
}

uint64_t RealTimePacer::WaitForInput(uint64_t now) {
  do {
    clock_->Present();
    clock_->SleepUntil(UINT64_MAX, true);
  } while (frozen_);
  limit_ = std::max({ToVirtual(clock_->RealNow()), now, limit_});
  return limit_;
}

void RealTimePacer::Freeze() {
  frozen_ = true;
  keyPresentAt_ = 0;
}

void RealTimePacer::Resume() {
  if (!frozen_) return;
  frozen_ = false;
  // Virtual time goes on from where the program stands.
  uint64_t real = clock_->RealNow();
  offset_ = real > limit_ ? real - limit_ : 0;
}

bool PauseRules::KeyDown(Press press, bool repeat) {
  if (pacer_->Frozen()) {
    if (press != Press::kIgnored && !repeat) Resume();
    return true;
  }
  if (press != Press::kPause) return false;
  Pause();
  return true;
}

void PauseRules::Pause() {
  if (pacer_->Frozen()) return;
  pacer_->Freeze();
  hooks_->SilenceSpeaker(clock_->RealNow());
  hooks_->ShowPaused(true);
}

void PauseRules::Resume() {
  if (!pacer_->Frozen()) return;
  pacer_->Resume();
  if (PcCurrentTone() != 0)
    hooks_->ResumeTone(pacer_->ToReal(PcNow()), PcCurrentTone());
  hooks_->ShowPaused(false);
}
