// Undo and redo. Every change the user makes is a step holding, for each
// parameter it touched, the setting before it and after it as the server
// reported them. Undo sends the settings before, redo the settings after,
// the way any change is sent. A slider drag is one step: its live changes
// extend the step they opened until the drag lets go.

export class EditHistory {
  constructor(onChange) {
    this.onChange = onChange;
    this.steps = [];
    this.position = 0;   // steps before it are done, from it on undone
    this.savedAt = 0;    // the position the scene file holds; -1 when no position does
    this.open = null;    // the step a drag is still extending
  }

  get canUndo() { return this.position > 0; }
  get canRedo() { return this.position < this.steps.length; }
  get dirty() { return this.position !== this.savedAt; }

  // The user changes `params`; `before(param)` is each one's setting now.
  // A live change of the parameters the open step holds extends it; the
  // change that ends a drag (not live) also closes it.
  record(params, before, live = false) {
    const open = this.open;
    if (open && open.changes.length === params.length && open.changes.every((c, i) => c.param === params[i])) {
      if (!live) this.open = null;
      return;
    }
    if (this.savedAt > this.position) this.savedAt = -1;  // the saved state is no longer reachable
    this.steps.length = this.position;
    const step = { changes: params.map((param) => ({ param, before: before(param), after: undefined })) };
    this.steps.push(step);
    this.position = this.steps.length;
    this.open = live ? step : null;
    this.onChange();
  }

  // The server's setting of `param` after the user's change: the newest step holding it takes it.
  settled(param, after) {
    const change = this.newestChange(param);
    if (change) change.after = after;
  }

  // The server refused the change of `param`: the step does not hold it.
  refused(param) {
    for (let i = this.position - 1; i >= 0; i -= 1) {
      const step = this.steps[i];
      const at = step.changes.findIndex((c) => c.param === param);
      if (at < 0) continue;
      step.changes.splice(at, 1);
      if (step.changes.length === 0) {
        this.steps.splice(i, 1);
        this.position -= 1;
        if (this.savedAt > i) this.savedAt -= 1;
        if (this.open === step) this.open = null;
      }
      this.onChange();
      return;
    }
  }

  newestChange(param) {
    for (let i = this.position - 1; i >= 0; i -= 1) {
      const change = this.steps[i].changes.find((c) => c.param === param);
      if (change) return change;
    }
    return null;
  }

  // The settings to send to undo the last step ([{param, setting}]), or null.
  undo() {
    if (!this.canUndo) return null;
    this.open = null;
    this.position -= 1;
    this.onChange();
    return this.steps[this.position].changes.map((c) => ({ param: c.param, setting: c.before }));
  }

  redo() {
    if (!this.canRedo) return null;
    this.open = null;
    const step = this.steps[this.position];
    this.position += 1;
    this.onChange();
    return step.changes.filter((c) => c.after !== undefined).map((c) => ({ param: c.param, setting: c.after }));
  }

  saved() {
    this.open = null;
    this.savedAt = this.position;
    this.onChange();
  }
}
