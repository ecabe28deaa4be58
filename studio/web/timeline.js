// The timeline: a scrubber over the scene's frames, its ruler in frames and
// seconds, that follows the pointer while it drags, and the frame number and
// time (player.js plays it).
import { TimeRuler } from './time_ruler.js';

export class Timeline {
  // `onShow(frame)` hears of every frame shown, while playing too.
  constructor({ track, span, ruler, playhead, number, time, range, play }, onFrame, onShow = () => {}) {
    Object.assign(this, { track, span, playhead, number, time, range, playButton: play, onShow });
    this.ruler = new TimeRuler(ruler);
    this.onFrame = onFrame;
    this.first = 0;
    this.last = 0;
    this.fps = 24;
    this.frame = 0;
    track.addEventListener('pointerdown', (e) => {
      if (e.button !== 0) return;
      track.setPointerCapture(e.pointerId);
      this.dragging = true;
      this.scrubTo(e.clientX);
    });
    track.addEventListener('pointermove', (e) => { if (this.dragging) this.scrubTo(e.clientX); });
    const release = () => { this.dragging = false; };
    track.addEventListener('pointerup', release);
    track.addEventListener('pointercancel', release);
  }

  setScene(first, last, fps) {
    Object.assign(this, { first, last, fps });
    this.track.setAttribute('aria-valuemin', first);
    this.track.setAttribute('aria-valuemax', last);
    this.range.textContent = `${first}–${last}`;
    this.ruler.setScene(first, last, fps);
  }

  position(frame) {
    const span = Math.max(1, this.last - this.first);
    return `${((frame - this.first) / span) * 100}%`;
  }

  // The span inside the track is where the frames lie, so that the first and the last have room for their marks.
  frameAtX(clientX) {
    const box = this.span.getBoundingClientRect();
    const t = Math.min(1, Math.max(0, (clientX - box.left) / Math.max(1, box.width)));
    return this.first + Math.round(t * (this.last - this.first));
  }

  scrubTo(clientX) { this.go(this.frameAtX(clientX)); }

  // Moves to `frame` (clamped) and tells the page, unless it is already there.
  go(frame) {
    const f = Math.min(this.last, Math.max(this.first, Math.round(frame)));
    if (f === this.frame) return;
    this.show(f);
    this.onFrame(f);
  }

  show(frame) {
    this.frame = frame;
    this.playhead.style.left = this.position(frame);
    this.track.setAttribute('aria-valuenow', frame);
    this.number.textContent = String(frame);
    this.time.textContent = `${(frame / this.fps).toFixed(2)} s`;
    this.onShow(frame);
  }

  setPlaying(playing) {
    this.playButton.textContent = playing ? '❚❚' : '▶';
    this.playButton.setAttribute('aria-label', playing ? 'Pause' : 'Play');
  }
}
