// Save and Save As. Save writes the scene file the studio opened; the demo
// and Save As ask for a file name in the scene's folder. A file that exists,
// or changed on disk since the page loaded it, is replaced only when asked.

const $ = (id) => document.getElementById(id);

export class SaveDialog {
  constructor(saveButton, saveAsButton, session, callbacks, scene) {
    Object.assign(this, { session, callbacks });
    this.file = scene.file;
    this.dialog = $('save-dialog');
    this.nameField = $('save-name');
    this.problem = $('save-problem');
    this.confirm = $('save-confirm');
    saveButton.addEventListener('click', () => this.save());
    saveAsButton.addEventListener('click', () => this.ask(this.suggestedName()));
    $('save-cancel').addEventListener('click', () => this.dialog.close());
    $('save-form').addEventListener('submit', (e) => {
      e.preventDefault();
      this.submit();
    });
  }

  suggestedName() {
    const base = this.file ? this.file.split('/').pop().replace(/\.json$/, '') : 'demo';
    return `${base}-copy.json`;
  }

  async save() {
    if (!this.file) {
      this.ask('demo.json');
      return;
    }
    await this.write({});
  }

  // Opens the dialog: for a name (`name` given) or to confirm replacing the file.
  ask(name, problem = '') {
    this.mode = name === null ? 'replace' : 'name';
    $('save-question').textContent = this.mode === 'name'
      ? 'Save the scene as a new file in its folder:' : 'Replace the scene file?';
    this.nameField.parentElement.hidden = this.mode !== 'name';
    if (name !== null) this.nameField.value = name;
    this.replace = false;
    this.showProblem(problem);
    this.confirm.textContent = 'Save';
    if (!this.dialog.open) this.dialog.showModal();
    if (this.mode === 'name') this.nameField.select();
  }

  showProblem(text) {
    this.problem.textContent = text;
    this.problem.hidden = !text;
  }

  submit() {
    const options = this.mode === 'name' ? { name: this.nameField.value.trim() } : {};
    if (this.replace) options.replace = true;
    this.write(options);
  }

  async write(options) {
    try {
      const result = await this.session.save(options);
      this.file = result.saved;
      if (this.dialog.open) this.dialog.close();
      this.callbacks.saved(result.saved);
    } catch (e) {
      if (e.status === 409) {
        // The file exists or changed meanwhile: say so and let the user replace it.
        if (!this.dialog.open) this.ask(null);
        this.showProblem(e.message);
        this.replace = true;
        this.confirm.textContent = 'Replace';
      } else if (this.dialog.open && e.status >= 400 && e.status < 500) {
        this.showProblem(e.message);
      } else {
        if (this.dialog.open) this.dialog.close();
        this.callbacks.failed(e);
      }
    }
  }
}
