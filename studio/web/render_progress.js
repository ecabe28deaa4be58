// Render: the whole sequence into the output folder, as `knotwisp render`
// writes it, with the frames done, the time elapsed and the time left, and a
// cancel that stops it.

const $ = (id) => document.getElementById(id);

export function durationText(seconds) {
  if (seconds < 60) return `${seconds.toFixed(1)} s`;
  const s = Math.round(seconds);
  if (s < 3600) return `${Math.floor(s / 60)} min ${String(s % 60).padStart(2, '0')} s`;
  return `${Math.floor(s / 3600)} h ${String(Math.floor((s % 3600) / 60)).padStart(2, '0')} min`;
}

export class RenderProgress {
  constructor(button, session, api, failed) {
    Object.assign(this, { button, session, api, failed });
    this.box = $('progress');
    this.text = $('progress-text');
    this.fill = $('progress-fill');
    this.cancelButton = $('progress-cancel');
    this.closeButton = $('progress-close');
    button.addEventListener('click', () => this.start());
    this.cancelButton.addEventListener('click', () => this.api.cancelRender().catch((e) => this.failed(e)));
    this.closeButton.addEventListener('click', () => { this.box.hidden = true; });
  }

  async start() {
    try {
      this.show(await this.session.render());
    } catch (e) {
      this.failed(e);
      return;
    }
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
    if (progress.state === 'failed') this.failed(new Error(progress.message));
  }

  show(p) {
    this.box.hidden = false;
    this.box.dataset.state = p.state;
    const running = p.state === 'running';
    this.cancelButton.hidden = !running;
    this.closeButton.hidden = running;
    this.fill.style.width = `${p.total ? (100 * p.done) / p.total : 0}%`;
    const frames = `${p.done} of ${p.total} frames`;
    const elapsed = `${durationText(p.elapsed)} elapsed`;
    switch (p.state) {
      case 'running':
        this.text.textContent = `Rendering: ${frames} · ${elapsed} · ${
          p.left === null ? 'time left not known yet' : `${durationText(p.left)} left`}`;
        break;
      case 'done':
        this.text.textContent = `Rendered ${p.total} frames in ${durationText(p.elapsed)} → ${p.folder}/`;
        break;
      case 'cancelled':
        this.text.textContent = `Cancelled after ${frames}; the finished frames are in ${p.folder}/`;
        break;
      default:
        this.text.textContent = `The render failed after ${frames}.`;
    }
  }
}
