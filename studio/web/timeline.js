// The timeline: a scrubber over the scene's frames, its ruler in frames and
// seconds, that follows the pointer while it drags, the frame number and
// time, and playback at the scene's rate that skips frames arriving too late
// rather than queueing them.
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

// Plays frames at the scene's rate. Two frames are asked for at a time: the
// server renders the next while the page receives, waits for and draws the one
// before. The clock starts when the first frame arrives; a frame is shown at
// its time, or at once when it arrives late, and frames whose time has passed
// before they were asked for are skipped, never queued.
export class Player {
  constructor(fetchFrame, showFrame) {
    this.fetchFrame = fetchFrame;
    this.showFrame = showFrame;
    this.playing = false;
    this.stats = { shown: 0, skipped: 0, late: 0, seconds: 0, renderMs: [] };
  }

  async play(timeline) {
    if (this.playing) return;
    this.playing = true;
    const { first, last, fps } = timeline;
    const count = last - first + 1;
    const startOffset = (timeline.frame >= last ? 0 : timeline.frame - first);
    const frameOf = (n) => first + ((startOffset + n) % count);
    let start = null;
    const timeOf = (n) => start + (n * 1000) / fps;
    this.stats = { shown: 0, skipped: 0, late: 0, seconds: 0, renderMs: [] };
    let next = 0;
    const ask = () => {
      const due = start === null ? 0 : Math.floor(((performance.now() - start) * fps) / 1000);
      if (due > next) {
        this.stats.skipped += due - next;
        next = due;
      }
      const n = next;
      next += 1;
      const shown = this.fetchFrame(frameOf(n));
      shown.catch(() => {});  // seen where it is awaited; one left behind by a pause is dropped
      return { n, shown };
    };
    const asked = [ask(), ask()];
    try {
      while (this.playing) {
        const { n, shown: arriving } = asked.shift();
        let shown;
        try {
          shown = await arriving;
        } catch (e) {
          if (e.status !== 409) throw e;
          asked.push(ask());  // superseded: ask again
          continue;
        }
        if (!this.playing) break;
        if (start === null) start = performance.now() - (n * 1000) / fps;
        asked.push(ask());
        const wait = timeOf(n) - performance.now();
        if (wait > 0) await new Promise((resolve) => { setTimeout(resolve, wait); });
        if (!this.playing) break;
        this.showFrame(frameOf(n), shown);
        if (performance.now() - timeOf(n) > 1000 / fps) this.stats.late += 1;  // shown in the next one's time
        this.stats.renderMs.push(shown.renderMs);
        this.stats.shown += 1;
        this.stats.seconds = (performance.now() - start) / 1000;
      }
    } finally {
      this.playing = false;
    }
  }

  pause() { this.playing = false; }
}
