// Notices when the scene file changes outside the page. The server compares
// the file with what this page last read or saved; the page asks every
// second. Each outside change (its stamp) is reported once.

export class DiskWatch {
  // `changed({missing, stamp})` hears of each new outside change.
  constructor(session, changed, everyMs = 1000) {
    Object.assign(this, { session, changed, everyMs });
    this.reported = null;
    this.timer = null;
  }

  start() {
    const look = async () => {
      try {
        const state = await this.session.disk();
        if (!state.changed) {
          this.reported = null;
        } else if (state.stamp !== this.reported) {
          this.reported = state.stamp;
          await this.changed(state);
        }
      } catch (_) {
        // the studio gone or busy: the next look tells
      }
      this.timer = setTimeout(look, this.everyMs);
    };
    this.timer = setTimeout(look, this.everyMs);
  }

  stop() { clearTimeout(this.timer); }
}
