// The menu a keyframe opens (right click): its interpolation, copy to the
// playhead and delete, for every selected key. Closes on a choice, a click
// elsewhere or Escape.

export class KeyMenu {
  constructor(root) {
    this.root = root;
    document.addEventListener('pointerdown', (e) => { if (!root.hidden && !root.contains(e.target)) this.close(); });
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && !root.hidden) {
        e.stopPropagation();
        this.close();
      }
    }, true);
  }

  // `items`: [{label, action, checked, disabled}] or null for a separator.
  show(x, y, items) {
    this.root.replaceChildren(...items.map((item) => {
      if (!item) {
        const line = document.createElement('div');
        line.className = 'menu-separator';
        return line;
      }
      const button = document.createElement('button');
      button.type = 'button';
      button.setAttribute('role', item.checked === undefined ? 'menuitem' : 'menuitemradio');
      if (item.checked !== undefined) button.setAttribute('aria-checked', String(item.checked));
      button.textContent = item.label;
      button.disabled = Boolean(item.disabled);
      button.addEventListener('click', () => {
        this.close();
        item.action();
      });
      return button;
    }));
    this.root.hidden = false;
    // Inside the window, beside the pointer.
    const box = this.root.getBoundingClientRect();
    this.root.style.left = `${Math.min(x, window.innerWidth - box.width - 4)}px`;
    this.root.style.top = `${Math.min(y, window.innerHeight - box.height - 4)}px`;
  }

  close() { this.root.hidden = true; }
}
