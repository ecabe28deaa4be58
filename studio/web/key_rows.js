// The keyframe rows under the timeline: one row per animated parameter of the
// instance the panel edits, named and grouped as the panel names and groups
// it. Keys are selected (click, shift-click for several), dragged in whole
// frames, deleted, copied to the playhead and given an interpolation; each
// edit goes to the page as change requests, one history step for them all.

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

const keyId = (param, frame) => `${param}:${frame}`;
const dragThreshold = 3;  // pixels a press moves before it is a drag, not a click

// What a key's shape says, as one word: hold when it leaves holding, ease when either side eases.
export function keyInterpolation(key) {
  if (key.out === 'hold') return 'hold';
  if (key.in === 'ease' || key.out === 'ease') return 'ease';
  return 'linear';
}

export class KeyRows {
  // `timeline` maps frames to places; `handlers.edit(requests)` sends
  // [{param, move|copy|delete|interpolation}], `handlers.goTo(frame)` moves the playhead.
  constructor(root, timeline, menu, handlers) {
    Object.assign(this, { root, timeline, menu, handlers });
    this.selected = new Set();
    this.present = new Set();  // the keys shown, by id
    this.items = new Map();   // param index -> its panel item
    this.panel = [];
    this.drag = null;
    this.playhead = element('div', 'rows-playhead');
    root.addEventListener('pointerdown', (e) => this.press(e));
    root.addEventListener('pointermove', (e) => this.dragTo(e));
    root.addEventListener('pointerup', (e) => this.release(e));
    root.addEventListener('pointercancel', () => this.cancelDrag());
    root.addEventListener('contextmenu', (e) => this.openMenu(e));
  }

  show(panel) {
    this.panel = panel;
    if (!this.drag) this.build();
  }

  showFrame(frame) { this.playhead.style.setProperty('--at', this.fraction(frame)); }

  fraction(frame) {
    const { first, last } = this.timeline;
    return String((frame - first) / Math.max(1, last - first));
  }

  build() {
    const rows = [];
    const present = new Set();
    this.items.clear();
    const walk = (items, depth) => {
      for (const item of items) {
        if (item.hidden) continue;
        if (item.children) {
          // A group heads its animated parameters; one with none has no row.
          const before = rows.length;
          walk(item.children, depth + 1);
          if (rows.length > before) {
            const group = element('div', 'key-group');
            group.dataset.path = item.path;
            const name = element('span', 'row-name', item.name);
            name.style.paddingLeft = `${8 + depth * 14}px`;
            group.append(name, element('div', 'lane'));
            rows.splice(before, 0, group);
          }
          continue;
        }
        if (!item.keys || item.keys.length === 0) continue;
        this.items.set(item.index, item);
        rows.push(this.row(item, depth, present));
      }
    };
    walk(this.panel, 0);
    this.present = present;
    this.root.replaceChildren(...rows, this.playhead);
    this.root.classList.toggle('empty', rows.length === 0);
    this.showFrame(this.timeline.frame);
  }

  row(item, depth, present) {
    const row = element('div', 'key-row');
    row.dataset.index = item.index;
    row.dataset.path = item.path;
    const name = element('span', 'row-name', item.name);
    name.style.paddingLeft = `${8 + depth * 14}px`;
    name.title = item.path;
    const lane = element('div', 'lane');
    const inner = element('div', 'lane-inner');
    const { first, last } = this.timeline;
    for (const key of item.keys) {
      if (key.frame < first || key.frame > last) continue;
      const id = keyId(item.index, key.frame);
      present.add(id);
      const shape = element('div', `key ${keyInterpolation(key)}`);
      shape.dataset.index = item.index;
      shape.dataset.frame = key.frame;
      shape.dataset.interpolation = keyInterpolation(key);
      shape.style.setProperty('--at', this.fraction(key.frame));
      shape.title = `${item.name}, frame ${key.frame}: ${key.in} in, ${key.out} out`;
      shape.classList.toggle('selected', this.selected.has(id));
      shape.append(element('span', `side in ${key.in}`), element('span', `side out ${key.out}`));
      inner.append(shape);
    }
    lane.append(inner);
    row.append(name, lane);
    return row;
  }

  // The selected keys the rows show; a selection may name keys still on their way (moved, not yet answered).
  selectedKeys() {
    return [...this.selected].filter((id) => this.present.has(id)).map((id) => {
      const [param, frame] = id.split(':').map(Number);
      return { param, frame };
    });
  }

  // Selected keys by parameter, in frame order: [{param, frames}].
  byParam(keys = this.selectedKeys()) {
    const groups = new Map();
    for (const { param, frame } of keys) {
      if (!groups.has(param)) groups.set(param, []);
      groups.get(param).push(frame);
    }
    return [...groups.entries()].map(([param, frames]) => ({ param, frames: frames.sort((a, b) => a - b) }));
  }

  refreshSelection() {
    for (const shape of this.root.querySelectorAll('.key')) {
      shape.classList.toggle('selected', this.selected.has(keyId(shape.dataset.index, shape.dataset.frame)));
    }
  }

  // A press on a key selects it (shift adds or removes it) and may start a
  // drag of every selected key; a press beside the keys clears the selection.
  press(e) {
    if (e.button !== 0) return;
    const shape = e.target.closest('.key');
    if (!shape) {
      const lane = e.target.closest('.lane');
      if (!e.shiftKey) this.selected.clear();
      this.refreshSelection();
      if (lane) this.handlers.goTo(this.frameAt(lane, e.clientX));
      return;
    }
    e.preventDefault();
    const id = keyId(shape.dataset.index, shape.dataset.frame);
    let toggledOff = false;
    if (e.shiftKey) {
      if (this.selected.has(id)) {
        this.selected.delete(id);
        toggledOff = true;
      } else {
        this.selected.add(id);
      }
    } else if (!this.selected.has(id)) {
      this.selected.clear();
      this.selected.add(id);
    }
    this.refreshSelection();
    if (toggledOff) return;
    const lane = shape.closest('.lane-inner');
    this.root.setPointerCapture(e.pointerId);
    this.drag = {
      id, startX: e.clientX, moved: false, by: 0, alone: !e.shiftKey,
      perFrame: lane.clientWidth / Math.max(1, this.timeline.last - this.timeline.first),
      keys: this.selectedKeys(),
    };
  }

  frameAt(lane, clientX) {
    const inner = lane.querySelector('.lane-inner') || lane;
    const box = inner.getBoundingClientRect();
    const t = Math.min(1, Math.max(0, (clientX - box.left) / Math.max(1, box.width)));
    return this.timeline.first + Math.round(t * (this.timeline.last - this.timeline.first));
  }

  dragTo(e) {
    const { drag } = this;
    if (!drag) return;
    const dx = e.clientX - drag.startX;
    if (!drag.moved && Math.abs(dx) < dragThreshold) return;
    drag.moved = true;
    // Whole frames, and every selected key stays inside the scene.
    const frames = drag.keys.map((k) => k.frame);
    const low = this.timeline.first - Math.min(...frames);
    const high = this.timeline.last - Math.max(...frames);
    drag.by = Math.min(high, Math.max(low, Math.round(dx / drag.perFrame)));
    for (const shape of this.root.querySelectorAll('.key.selected')) {
      shape.style.setProperty('--at', this.fraction(Number(shape.dataset.frame) + drag.by));
    }
    this.root.dataset.dragBy = String(drag.by);
  }

  release() {
    const { drag } = this;
    if (!drag) return;
    this.drag = null;
    delete this.root.dataset.dragBy;
    if (!drag.moved) {
      // A click on one of several selected keys selects it alone.
      if (drag.alone && this.selected.size > 1) {
        this.selected = new Set([drag.id]);
        this.refreshSelection();
      }
      this.build();
      return;
    }
    if (drag.by === 0) {
      this.build();
      return;
    }
    const groups = this.byParam(drag.keys);
    this.selected = new Set(drag.keys.map((k) => keyId(k.param, k.frame + drag.by)));
    // The keys stay where they were dropped until the server's panel redraws the rows.
    this.handlers.edit(groups.map(({ param, frames }) => ({
      param, move: { from: frames, to: frames.map((f) => f + drag.by) },
    })));
  }

  cancelDrag() {
    this.drag = null;
    this.build();
  }

  openMenu(e) {
    const shape = e.target.closest('.key');
    if (!shape) return;
    e.preventDefault();
    const id = keyId(shape.dataset.index, shape.dataset.frame);
    if (!this.selected.has(id)) {
      this.selected = new Set([id]);
      this.refreshSelection();
    }
    const keys = this.selectedKeys();
    const kinds = new Set(keys.map((k) => {
      const key = this.items.get(k.param)?.keys.find((x) => x.frame === k.frame);
      return key ? keyInterpolation(key) : '';
    }));
    // Popups, checkboxes and masks hold whatever is asked: only sliders and colours ease.
    const easable = keys.every((k) => ['slider', 'color'].includes(this.items.get(k.param)?.kind));
    const interpolation = (to) => ({
      label: to[0].toUpperCase() + to.slice(1),
      checked: kinds.size === 1 && kinds.has(to),
      disabled: to !== 'hold' && !easable,
      action: () => this.interpolate(to),
    });
    this.menu.show(e.clientX, e.clientY, [
      interpolation('linear'), interpolation('ease'), interpolation('hold'), null,
      { label: 'Copy to playhead', action: () => this.copyToPlayhead() },
      { label: keys.length > 1 ? `Delete ${keys.length} keyframes` : 'Delete keyframe', action: () => this.remove() },
    ]);
  }

  interpolate(to) {
    const groups = this.byParam();
    if (groups.length) this.handlers.edit(groups.map(({ param, frames }) => ({ param, interpolation: { at: frames, to } })));
  }

  // The selected keys, their spacing kept, with the earliest at the playhead.
  copyToPlayhead() {
    const keys = this.selectedKeys();
    if (!keys.length) return;
    const by = this.timeline.frame - Math.min(...keys.map((k) => k.frame));
    if (by === 0) return;
    this.handlers.edit(this.byParam(keys).map(({ param, frames }) => ({
      param, copy: { from: frames, to: frames.map((f) => f + by) },
    })));
  }

  // Deletes the selected keys; false when none is selected.
  remove() {
    const groups = this.byParam();
    if (!groups.length) return false;
    this.selected.clear();
    this.handlers.edit(groups.map(({ param, frames }) => ({ param, delete: frames })));
    return true;
  }

  clearSelection() {
    this.selected.clear();
    this.refreshSelection();
  }
}
