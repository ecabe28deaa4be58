// Render settings: format, folder, frame range, depth and transparency, sent
// as `knotwisp render` takes them. A setting the studio refuses keeps the
// dialog open with the studio's message; the settings stay for the next render.

const $ = (id) => document.getElementById(id);

export class RenderDialog {
  constructor(button, session, scene, started) {
    Object.assign(this, { session, scene, started });
    this.dialog = $('render-dialog');
    this.problem = $('render-problem');
    this.fields = {
      format: $('render-format'), folder: $('render-folder'), first: $('render-first'), last: $('render-last'),
      depth: $('render-depth'), transparent: $('render-transparent'),
    };
    const [first, last] = scene.frames;
    for (const field of [this.fields.first, this.fields.last]) Object.assign(field, { min: first, max: last });
    this.fields.first.value = first;
    this.fields.last.value = last;
    $('render-depth-scene').textContent = `The scene's (${scene.depth} bits)`;
    $('render-where').textContent = `The folder is inside the scene's folder, ${scene.folder}; `
      + `the files are named after the scene, ${scene.name}.`;
    this.fields.format.addEventListener('change', () => this.formatChosen());
    button.addEventListener('click', () => this.open());
    $('render-cancel').addEventListener('click', () => this.dialog.close());
    $('render-form').addEventListener('submit', (e) => {
      e.preventDefault();
      this.submit();
    });
  }

  open() {
    this.showProblem('');
    if (!this.dialog.open) this.dialog.showModal();
    this.fields.format.focus();
  }

  // mp4 holds no alpha: transparency is offered only where it lands.
  formatChosen() {
    const mp4 = this.fields.format.value === 'mp4';
    this.fields.transparent.disabled = mp4;
    if (mp4) this.fields.transparent.checked = false;
    if (this.fields.format.value === 'exr') this.fields.depth.value = '32';
  }

  settings() {
    const { format, folder, first, last, depth, transparent } = this.fields;
    const range = first.value === last.value ? first.value.trim() : `${first.value.trim()}-${last.value.trim()}`;
    const whole = first.value !== '' && last.value !== ''
      && Number(first.value) === this.scene.frames[0] && Number(last.value) === this.scene.frames[1];
    return {
      format: format.value,
      folder: folder.value.trim(),
      frames: whole ? null : range,
      transparent: transparent.checked,
      depth: depth.value === '' ? null : Number(depth.value),
    };
  }

  showProblem(text) {
    this.problem.textContent = text;
    this.problem.hidden = !text;
  }

  async submit() {
    let progress;
    try {
      progress = await this.session.render(this.settings());
    } catch (e) {
      if (e.status >= 400 && e.status < 500) {
        this.showProblem(e.message);
        return;
      }
      this.dialog.close();
      this.started(null, e);
      return;
    }
    this.dialog.close();
    this.started(progress, null);
  }
}
