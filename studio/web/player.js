// Plays frames at the scene's rate. The studio's workers render the frames
// ahead of the playhead; the page keeps a few requests in flight, so that the
// next frames travel while one waits for its time, and shows them in order,
// each at its time, or at once when it arrives late. A frame whose time has
// passed before it was asked for is skipped, never queued. The clock starts
// once the first frames are in (or after a short wait for them), as the
// workers take a moment to start. A change while playing drops the frames
// asked for before it: those after it show the change.
export class Player {
  // `fetchFrame(frame, signal)` resolves to a shown frame carrying `after`, the
  // changes it shows; `changesSent()` is how many the page has sent.
  constructor(fetchFrame, showFrame, changesSent, { inFlight = 4, prerollMs = 1000 } = {}) {
    Object.assign(this, { fetchFrame, showFrame, changesSent, inFlight, prerollMs });
    this.playing = false;
    this.stats = Player.freshStats();
    this.asked = [];
  }

  // frames: each frame due until playback stopped, its time and when it was
  // shown (ms from the clock's start; null: skipped); edits: how long from a
  // change to its first frame on screen.
  static freshStats() { return { shown: 0, skipped: 0, late: 0, seconds: 0, renderMs: [], frames: [], edits: [] }; }

  async play(timeline) {
    if (this.playing) return;
    this.playing = true;
    const { first, last, fps } = timeline;
    const count = last - first + 1;
    const startOffset = (timeline.frame >= last ? 0 : timeline.frame - first);
    this.frameOf = (n) => first + ((startOffset + n) % count);
    this.fps = fps;
    this.start = null;
    this.next = 0;
    this.stats = Player.freshStats();
    this.shownAt = new Map();
    this.edit = null;
    const pressed = performance.now();
    this.asked = [];
    this.fill();
    try {
      await this.preroll(pressed);
      while (this.playing) {
        if (this.asked.length === 0) this.fill();
        // A frame stays asked for until it is shown, so that a change drops it while it waits for its time.
        const entry = this.asked[0];
        let shown;
        try {
          shown = await entry.shown;
        } catch (e) {
          if (entry.dropped || !this.playing) continue;
          this.asked.shift();
          if (e.status !== 409) throw e;
          // superseded: the next are asked for
          this.fill();
          continue;
        }
        if (entry.dropped) continue;
        if (!this.playing) break;
        if (shown.after < this.changesSent()) {  // asked for before a change
          this.asked.shift();
          this.fill();
          continue;
        }
        const due = this.timeOf(entry.n);
        const wait = due - performance.now();
        if (wait > 0) await new Promise((resolve) => { setTimeout(resolve, wait); });
        if (!this.playing) break;
        if (entry.dropped) continue;
        this.asked.shift();
        this.showFrame(this.frameOf(entry.n), shown);
        this.fill();
        this.noteShown(entry.n, due, shown);
      }
    } finally {
      this.playing = false;
      this.drop();
      this.count();
    }
  }

  // Every frame due before playback stopped was shown or skipped: counted so,
  // rather than as frames go by, nothing is missed whatever became of a request.
  count() {
    if (this.start === null) return;
    const due = Math.floor(((performance.now() - this.start) * this.fps) / 1000) + 1;
    const frames = [];
    for (let n = 0; n < due; n += 1) frames.push(this.shownAt.get(n) ?? { n, due: (n * 1000) / this.fps, shown: null });
    Object.assign(this.stats, { frames, skipped: frames.filter((f) => f.shown === null).length });
  }

  timeOf(n) { return this.start + (n * 1000) / this.fps; }

  // Keeps `inFlight` frames asked for, from the one due now on.
  fill() {
    while (this.asked.length < this.inFlight) {
      if (this.start !== null) {
        const due = Math.floor(((performance.now() - this.start) * this.fps) / 1000);
        if (due > this.next) this.next = due;
      }
      const n = this.next;
      this.next += 1;
      const controller = new AbortController();
      const shown = this.fetchFrame(this.frameOf(n), controller.signal);
      shown.catch(() => {});  // seen where it is awaited; one dropped is not
      this.asked.push({ n, shown, controller, dropped: false });
    }
  }

  // The clock starts when the frames first asked for are in, or after prerollMs.
  async preroll(pressed) {
    const waited = this.asked.slice();
    const timeout = new Promise((resolve) => { setTimeout(resolve, this.prerollMs); });
    await Promise.race([Promise.allSettled(waited.map((e) => e.shown)), timeout]);
    await waited[0].shown.catch(() => {});
    if (!this.playing) return;
    if (this.asked.length === 0) this.fill();  // a change dropped them
    this.start = performance.now() - (this.asked[0].n * 1000) / this.fps;
    this.stats.prerollMs = performance.now() - pressed;
  }

  noteShown(n, due, shown) {
    const now = performance.now();
    const late = now - due > 1000 / this.fps;  // shown in the next one's time
    if (late) this.stats.late += 1;
    this.shownAt.set(n, { n, due: due - this.start, shown: now - this.start, late });
    if (shown.renderMs > 0) this.stats.renderMs.push(shown.renderMs);
    this.stats.shown += 1;
    this.stats.seconds = (now - this.start) / 1000;
    if (this.edit && shown.after >= this.edit.after) {
      this.stats.edits.push({ ms: now - this.edit.at, renderMs: shown.renderMs, parts: shown.parts });
      this.edit = null;
    }
  }

  drop() {
    for (const entry of this.asked) {
      entry.dropped = true;
      entry.controller.abort();
    }
    this.asked = [];
  }

  // A change was sent: the frames asked for before it are dropped, and the
  // frames due from now on asked for with it.
  changed() {
    if (!this.playing) return;
    this.edit = { at: performance.now(), after: this.changesSent() };
    // Asked again, with the change: those whose time passes meanwhile are skipped.
    if (this.asked.length > 0) this.next = this.asked[0].n;
    this.drop();
    if (this.start !== null) this.fill();
  }

  pause() {
    this.playing = false;
    this.drop();
  }
}
