// The effect panel, built once from the server's description and updated in
// place after every change, as the host's panel is after the effect's
// interface update: names, hidden and greyed-out states, values at the
// current frame, and keyframes.

const SEPARATOR = '(-';

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function shownNumber(value, precision) { return Number(value).toFixed(precision); }

// One row: the stopwatch, the name and the control of one parameter.
class ParamRow {
  constructor(item, depth, handlers) {
    this.index = item.index;
    this.handlers = handlers;
    this.root = element('div', 'param');
    this.root.dataset.index = item.index;
    this.root.dataset.path = item.path;
    this.stopwatch = element('button', 'stopwatch');
    this.stopwatch.type = 'button';
    this.stopwatch.title = 'Animate (keyframes): on keeps the value as a keyframe here, off keeps the value here';
    this.stopwatch.setAttribute('aria-label', `Animate ${item.path}`);
    this.stopwatch.addEventListener('click', () => {
      handlers.animate(this.index, this.stopwatch.getAttribute('aria-pressed') !== 'true');
    });
    this.name = element('span', 'name');
    this.name.style.paddingLeft = `${depth * 14}px`;
    this.control = element('div', 'control');
    this.root.append(this.stopwatch, this.name, this.control);
    this.build(item);
  }

  send(value, live) { this.handlers.change(this.index, value, live); }

  build(item) {
    switch (item.kind) {
      case 'slider': return this.buildSlider(item);
      case 'checkbox': {
        this.input = element('input');
        this.input.type = 'checkbox';
        this.input.addEventListener('change', () => this.send(this.input.checked, false));
        this.control.append(this.input);
        return undefined;
      }
      case 'mask':
        if (item.allMasks) {
          // "Mask": "all": every mask draws with these settings, none can be picked here.
          this.control.append(element('span', 'fixed', 'All masks'));
          return undefined;
        }
      // falls through: one mask, chosen in a popup
      case 'popup': {
        this.input = element('select');
        const choices = item.kind === 'popup' ? item.choices
          : ['None', ...Array.from({ length: item.masks }, (_, i) => `Mask ${i + 1}`)];
        choices.forEach((choice, i) => {
          const option = element('option', '', choice === SEPARATOR ? '────────' : choice);
          option.value = String(item.kind === 'popup' ? i + 1 : i);
          // A separator cannot be chosen, and scenes have no way to say "no mask".
          option.disabled = choice === SEPARATOR || (item.kind === 'mask' && i === 0);
          this.input.append(option);
        });
        this.choices = choices;
        this.input.addEventListener('change', () => {
          const n = Number(this.input.value);
          this.send(item.kind === 'popup' ? this.choices[n - 1] : n, false);
        });
        this.control.append(this.input);
        return undefined;
      }
      case 'color': {
        this.input = element('input');
        this.input.type = 'color';
        this.input.addEventListener('input', () => this.send(this.input.value, true));
        this.input.addEventListener('change', () => this.send(this.input.value, false));
        this.control.append(this.input);
        return undefined;
      }
      default:
        this.control.append(element('span', 'info', '(not shown here)'));
        return undefined;
    }
  }

  buildSlider(item) {
    const step = 10 ** -item.precision;
    this.precision = item.precision;
    this.range = element('input');
    this.range.type = 'range';
    this.range.min = item.sliderMin;
    this.range.max = item.sliderMax;
    this.range.step = step;
    this.range.setAttribute('aria-label', item.path);
    // A typed number may leave the slider's travel, up to what the parameter takes.
    this.input = element('input');
    this.input.type = 'number';
    this.input.min = item.validMin;
    this.input.max = item.validMax;
    this.input.step = step;
    this.input.setAttribute('aria-label', `${item.path} value`);
    this.range.addEventListener('input', () => {
      this.input.value = shownNumber(this.range.value, this.precision);
      this.send(Number(this.range.value), true);
    });
    this.range.addEventListener('pointerdown', () => { this.dragging = true; });
    this.range.addEventListener('change', () => {
      this.dragging = false;
      this.send(Number(this.range.value), false);
    });
    this.input.addEventListener('change', () => {
      const typed = this.input.value.trim() === '' ? NaN : Number(this.input.value);
      if (Number.isNaN(typed)) {
        this.show(this.item);
        return;
      }
      this.send(typed, false);
    });
    this.control.append(this.range, this.input);
    if (item.percent) this.control.append(element('span', 'unit', '%'));
  }

  // Shows the parameter as the effect left it; `force` also rewrites a field being typed in.
  show(item, frame, force = false) {
    this.item = item;
    this.root.hidden = item.hidden;
    this.root.classList.toggle('disabled', item.disabled);
    this.root.classList.toggle('at-key', item.keyframes.includes(frame));
    this.name.textContent = item.name;
    this.name.title = item.path;
    const animated = item.keyframes.length > 0;
    this.stopwatch.setAttribute('aria-pressed', String(animated));
    this.stopwatch.disabled = !item.animatable || item.disabled || Boolean(item.allMasks);
    for (const control of [this.input, this.range]) if (control) control.disabled = item.disabled;
    const editing = !force && document.activeElement === this.input;
    switch (item.kind) {
      case 'slider':
        if (!editing) this.input.value = shownNumber(item.value, this.precision);
        if (!this.dragging) this.range.value = item.value;
        break;
      case 'checkbox': this.input.checked = item.value === true; break;
      case 'popup': this.input.value = String(this.choices.indexOf(item.value) + 1); break;
      case 'mask': if (this.input) this.input.value = String(item.value); break;
      case 'color': if (!editing) this.input.value = item.value.slice(0, 7); break;
      default: break;
    }
  }
}

class GroupRow {
  constructor(item, depth) {
    this.root = element('div', 'group');
    this.root.dataset.index = item.index;
    this.root.dataset.path = item.path;
    this.twirl = element('button', 'twirl');
    this.twirl.type = 'button';
    this.twirl.style.paddingLeft = `${4 + depth * 14}px`;
    this.children = element('div', 'children');
    this.root.append(this.twirl, this.children);
    // Twirled as the effect defines the group, then as the user leaves it.
    this.setOpen(!item.collapsed);
    this.twirl.addEventListener('click', () => this.setOpen(!this.open));
  }

  setOpen(open) {
    this.open = open;
    this.root.classList.toggle('open', open);
    this.twirl.setAttribute('aria-expanded', String(open));
  }

  show(item) {
    this.root.hidden = item.hidden;
    this.root.classList.toggle('disabled', item.disabled);
    this.twirl.textContent = item.name;
  }
}

export class Panel {
  // `handlers.change(index, value, live)` and `handlers.animate(index, on)`.
  constructor(root, handlers) {
    this.root = root;
    this.handlers = handlers;
    this.rows = new Map();
  }

  show(panel, frame, force = false) {
    this.update(panel, this.root, 0, frame, force);
  }

  // Forgets the rows, for another entry's panel.
  clear() {
    this.rows.clear();
    this.root.replaceChildren();
  }

  update(items, container, depth, frame, force) {
    for (const item of items) {
      let row = this.rows.get(item.index);
      if (!row) {
        row = item.kind === 'group' ? new GroupRow(item, depth) : new ParamRow(item, depth, this.handlers);
        this.rows.set(item.index, row);
        container.append(row.root);
      }
      row.show(item, frame, force);
      if (item.kind === 'group') this.update(item.children, row.children, depth + 1, frame, force);
    }
  }
}
