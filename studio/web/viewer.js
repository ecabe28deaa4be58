// The viewer: the frame over a checkerboard, fitted to the window or at 100 %.
import { framePixels } from './api.js';

export class Viewer {
  constructor({ canvas, stage, fitButton, fullButton, sizeLabel, timeLabel }) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.stage = stage;
    this.fitButton = fitButton;
    this.fullButton = fullButton;
    this.sizeLabel = sizeLabel;
    this.timeLabel = timeLabel;
    fitButton.addEventListener('click', () => this.zoom(true));
    fullButton.addEventListener('click', () => this.zoom(false));
  }

  zoom(fit) {
    this.stage.classList.toggle('fit', fit);
    this.fitButton.setAttribute('aria-pressed', String(fit));
    this.fullButton.setAttribute('aria-pressed', String(!fit));
  }

  describe(scene) {
    this.sizeLabel.textContent = `${scene.width} × ${scene.height} · ${scene.depth} bpc · ${scene.fps} fps`;
  }

  // Draws a frame from the server; `sinceMs` is how long ago the page asked for
  // it. Returns how long its decoding and its drawing took.
  draw(shown, sinceMs) {
    const start = performance.now();
    const pixels = framePixels(shown);
    const decoded = performance.now();
    if (this.canvas.width !== shown.width || this.canvas.height !== shown.height) {
      this.canvas.width = shown.width;
      this.canvas.height = shown.height;
    }
    this.context.putImageData(new ImageData(pixels, shown.width, shown.height), 0, 0);
    const drawn = performance.now();
    const total = sinceMs === undefined ? '' : ` · shown in ${(sinceMs + drawn - start).toFixed(0)} ms`;
    this.timeLabel.textContent = shown.ahead ? 'rendered ahead' : `render ${shown.renderMs.toFixed(1)} ms${total}`;
    return { decode: decoded - start, draw: drawn - decoded };
  }
}
