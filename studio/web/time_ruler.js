// The ruler along the top of the timeline: frame numbers below, whole
// seconds above, each as densely as their labels fit the width.

function element(className, text) {
  const e = document.createElement('div');
  e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// The smallest step of `steps` at least `minimum` pixels apart.
function fittingStep(steps, pixelsPerUnit, minimum) {
  return steps.find((s) => s * pixelsPerUnit >= minimum) ?? steps[steps.length - 1];
}

const frameSteps = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000];
const secondSteps = [1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1800, 3600];

function secondsText(s) {
  if (s < 60) return `${s} s`;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

export class TimeRuler {
  constructor(root) {
    this.root = root;
    this.scene = null;
    new ResizeObserver(() => this.draw()).observe(root);
  }

  setScene(first, last, fps) {
    this.scene = { first, last, fps };
    this.draw();
  }

  draw() {
    if (!this.scene) return;
    const { first, last, fps } = this.scene;
    const width = this.root.clientWidth;
    if (width === 0) return;
    const span = Math.max(1, last - first);
    const perFrame = width / span;
    const at = (frame) => `${((frame - first) / span) * 100}%`;
    const marks = [];
    if (perFrame >= 4) {
      for (let f = first; f <= last; f += 1) {
        const tick = element('tick frame-tick');
        tick.style.left = at(f);
        marks.push(tick);
      }
    }
    const frameStep = fittingStep(frameSteps, perFrame, 34);
    for (let f = Math.ceil(first / frameStep) * frameStep; f <= last; f += frameStep) {
      const label = element('frame-label', String(f));
      label.style.left = at(f);
      marks.push(label);
    }
    const secondStep = fittingStep(secondSteps, perFrame * fps, 44);
    const firstSecond = Math.ceil(first / fps / secondStep) * secondStep;
    for (let s = firstSecond; s * fps <= last; s += secondStep) {
      const tick = element('tick second-tick');
      tick.style.left = at(s * fps);
      const label = element('second-label', secondsText(s));
      label.style.left = at(s * fps);
      marks.push(tick, label);
    }
    this.root.replaceChildren(...marks);
  }
}
