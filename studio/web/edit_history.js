// Undo and redo. Every change the user makes is a step holding, for each
// parameter it touched, the setting before it and after it. A step is taken
// when the change is made, with the setting before as the page then knows it:
// the answer to a change still on its way, when there is one. Changes go to
// the server in order, so that answer has come by the time an undo or redo
// is sent, whenever the answers arrive. Undo sends the settings before, redo
// the settings after, the way any change is sent. A slider drag is one step:
// its live changes extend the step they opened until the drag lets go.
//
// A setting is what the server's panel gives: null for none (the file had no
// such setting), which undo sends back as it is.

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

  // The user changes `params`; `before(param)` is a function giving each
  // one's setting before the change once the changes sent before it are
  // answered. Returns the step's changes, one for each of `params`, which
  // settled() or refused() later names. A live change of the parameters the
  // open step holds extends it; the change that ends a drag (not live) also
  // closes it.
  record(params, before, live = false) {
    const open = this.open;
    if (open && open.changes.length === params.length && open.changes.every((c, i) => c.param === params[i])) {
      if (!live) this.open = null;
      return open.changes;
    }
    if (this.savedAt > this.position) this.savedAt = -1;  // the saved state is no longer reachable
    this.steps.length = this.position;
    const step = { changes: params.map((param) => ({ param, before: before(param), after: undefined })) };
    this.steps.push(step);
    this.position = this.steps.length;
    this.open = live ? step : null;
    this.onChange();
    return step.changes;
  }

  // The server's setting after `change`; a drag's later answers replace its earlier ones.
  settled(change, after) { change.after = after; }

  // The server refused `change`: the setting stayed as it was before, and the step does not hold it.
  refused(change) {
    const kept = change.before();
    change.after = kept;  // what a later change of the parameter starts from
    for (let i = this.steps.length - 1; i >= 0; i -= 1) {
      const step = this.steps[i];
      const at = step.changes.indexOf(change);
      if (at < 0) continue;
      step.changes.splice(at, 1);
      if (step.changes.length === 0) {
        this.steps.splice(i, 1);
        if (this.position > i) this.position -= 1;
        if (this.savedAt > i) this.savedAt -= 1;
        if (this.open === step) this.open = null;
      }
      this.onChange();
      return;
    }
  }

  // The settings that undo the last step, [{param, setting}], each `setting`
  // a function to call when the request goes out; null when nothing is done.
  undo() {
    if (!this.canUndo) return null;
    this.open = null;
    this.position -= 1;
    this.onChange();
    return this.steps[this.position].changes.map((c) => ({ param: c.param, setting: () => c.before() }));
  }

  // As undo, the settings after; a setting is undefined for a change the server never answered.
  redo() {
    if (!this.canRedo) return null;
    this.open = null;
    const step = this.steps[this.position];
    this.position += 1;
    this.onChange();
    return step.changes.map((c) => ({ param: c.param, setting: () => c.after }));
  }

  saved() {
    this.open = null;
    this.savedAt = this.position;
    this.onChange();
  }
}
