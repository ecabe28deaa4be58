// A render's progress: the frames rendered (and, for a clip, those its
// encoders have taken), the time elapsed and the time left, a cancel that
// stops it, and once it has ended a link to what it wrote.

const $ = (id) => document.getElementById(id);

export function durationText(seconds) {
  if (seconds < 60) return `${seconds.toFixed(1)} s`;
  const s = Math.round(seconds);
  if (s < 3600) return `${Math.floor(s / 60)} min ${String(s % 60).padStart(2, '0')} s`;
  return `${Math.floor(s / 3600)} h ${String(Math.floor((s % 3600) / 60)).padStart(2, '0')} min`;
}

export class RenderProgress {
  constructor(button, api, failed, informed) {
    Object.assign(this, { button, api, failed, informed });
    this.box = $('progress');
    this.text = $('progress-text');
    this.fill = $('progress-fill');
    this.link = $('progress-output');
    this.cancelButton = $('progress-cancel');
    this.closeButton = $('progress-close');
    this.cancelButton.addEventListener('click', () => this.api.cancelRender().catch((e) => this.failed(e)));
    this.closeButton.addEventListener('click', () => { this.box.hidden = true; });
  }

  // A render the studio has started, as its first progress.
  follow(progress) {
    this.show(progress);
    this.button.disabled = true;
    this.poll();
  }

  async poll() {
    let progress;
    try {
      progress = await this.api.renderProgress();
    } catch (e) {
      this.failed(e);
      this.button.disabled = false;
      return;
    }
    this.show(progress);
    if (progress.state === 'running') {
      setTimeout(() => this.poll(), 200);
      return;
    }
    this.button.disabled = false;
    if (progress.state === 'failed') {
      this.failed(new Error(progress.message));
      return;
    }
    // What the command would have said beside its summary: warnings, stale frames.
    const notes = (progress.notes || '').split('\n').filter((line) => /^(note|warning): /.test(line));
    if (notes.length) this.informed(notes.join('\n'));
  }

  show(p) {
    this.box.hidden = false;
    this.box.dataset.state = p.state;
    const running = p.state === 'running';
    const clip = p.clip !== null;
    this.cancelButton.hidden = !running;
    this.closeButton.hidden = running;
    // A clip is as far as its encoders have come.
    const counted = clip ? p.encoded : p.done;
    this.fill.style.width = `${p.total ? (100 * counted) / p.total : 0}%`;
    const frames = `${p.done} of ${p.total} frames`;
    const elapsed = `${durationText(p.elapsed)} elapsed`;
    switch (p.state) {
      case 'running':
        this.text.textContent = `Rendering: ${frames}${clip ? `, ${p.encoded} encoded` : ''} · ${elapsed} · ${
          p.left === null ? 'time left not known yet' : `${durationText(p.left)} left`}`;
        break;
      case 'done':
        this.text.textContent = `Rendered ${p.total} frames in ${durationText(p.elapsed)} → ${
          clip ? p.clip : `${p.folder}/`}`;
        break;
      case 'cancelled':
        this.text.textContent = clip ? `Cancelled after ${frames}; no clip is written`
          : `Cancelled after ${frames}; the finished frames are in ${p.folder}/`;
        break;
      default:
        this.text.textContent = `The render failed after ${frames}.`;
    }
    this.link.hidden = !p.output;
    if (p.output) {
      this.link.href = p.output;
      this.link.textContent = clip ? `Download ${p.clip.split('/').pop()}` : 'Open the frames';
      if (clip) this.link.setAttribute('download', p.clip.split('/').pop());
      else this.link.removeAttribute('download');
    }
  }
}
