// The studio page: one session of the effect on the server, its panel, the
// viewer and the timeline, wired so that every change is seen at once.
import { Session, renderProgress, cancelRender } from './api.js';
import { Panel } from './panel.js';
import { Viewer } from './viewer.js';
import { Timeline, Player } from './timeline.js';
import { SaveDialog } from './save_dialog.js';
import { RenderProgress } from './render_progress.js';

const $ = (id) => document.getElementById(id);

const message = {
  show(text, isError = true) {
    $('message-text').textContent = text;
    $('message').classList.toggle('info', !isError);
    $('message').hidden = false;
  },
  clear() { $('message').hidden = true; },
};
$('message-close').addEventListener('click', () => message.clear());

// What the browser test reads: how long changes and frames took.
const timings = { changes: [], frames: [] };
window.studio = { timings, ready: false };

let session;
let entry = 0;       // which of the scene's effect entries the panel edits
let panel;
let timeline;
let viewer;
let player;

// The frame on screen follows the newest wish: the current frame with the
// current settings. One request is in flight; wishes made meanwhile collapse
// into the next one.
const frames = {
  version: 0,        // bumped by every change of the settings
  after: 0,          // how many changes the server must have handled before rendering
  shown: { frame: -1, version: -1 },
  inFlight: false,
  changedAt: null,   // when the last change was made, for the time to its frame

  want() { this.pump(); },

  async pump() {
    if (this.inFlight || player.playing) return;
    const frame = timeline.frame;
    const { version } = this;
    if (this.shown.frame === frame && this.shown.version === version) return;
    this.inFlight = true;
    const asked = performance.now();
    const since = this.changedAt;
    try {
      const shown = await session.frame(frame, this.after);
      const parts = { ...shown.parts, ...viewer.draw(shown, performance.now() - asked) };
      const drawn = performance.now();
      timings.frames.push({ frame, renderMs: shown.renderMs, totalMs: drawn - asked });
      if (since !== null && version === this.version) {
        timings.changes.push({
          renderMs: shown.renderMs, sinceChangeMs: drawn - since, frameMs: drawn - asked, changeMs: asked - since, parts,
        });
        this.changedAt = null;
      }
      this.shown = { frame, version };
      $('frame').dataset.frame = frame;
      $('frame').dataset.version = version;
    } catch (e) {
      if (e.status !== 409) {
        message.show(e.message);
        this.shown = { frame, version };  // no retry of a frame the effect cannot render
      }
    } finally {
      this.inFlight = false;
      this.pump();
    }
  },
};

// Changes go to the server one at a time; while one is on its way, later
// changes of the same parameter replace each other, so a drag sends its latest value.
const changes = {
  pending: new Map(),
  inFlight: false,
  sent: 0,           // changes sent in this session, which frame requests wait for

  send(request) {
    const key = `${request.entry}:${request.param}`;
    this.pending.delete(key);
    this.pending.set(key, request);
    this.pump();
  },

  async pump() {
    if (this.inFlight || this.pending.size === 0) return;
    const [key, request] = this.pending.entries().next().value;
    this.pending.delete(key);
    this.inFlight = true;
    this.sent += 1;
    const reply = session.change({ ...request, frame: timeline.frame });
    // The frame is asked for at once; the server renders it after this change.
    frames.changedAt = frames.changedAt ?? performance.now();
    frames.after = this.sent;
    frames.version += 1;
    frames.want();
    try {
      const shown = await reply;
      if (request.entry === entry) showPanel(shown);
    } catch (e) {
      message.show(e.message);
      frames.changedAt = null;
      showPanel(await session.panel(timeline.frame, entry), true);  // back to what the effect holds
    } finally {
      this.inFlight = false;
      this.pump();
    }
  },
};

function showPanel(shown, force = false) {
  panel.show(shown, timeline.frame, force);
  timeline.setMarkers(Panel.keyframes(shown));
  $('panel').dataset.updates = String(Number($('panel').dataset.updates || 0) + 1);
}

async function goTo(frame) {
  frames.want();
  try {
    showPanel(await session.panel(frame, entry));
  } catch (e) {
    message.show(e.message);
  }
}

function togglePlay() {
  if (player.playing) {
    player.pause();
    return;
  }
  timeline.setPlaying(true);
  player.play(timeline).catch((e) => message.show(e.message)).finally(() => {
    timeline.setPlaying(false);
    window.studio.playback = { ...player.stats };
    goTo(timeline.frame);
  });
}

function onKey(e) {
  if (e.target.closest('input, select, textarea, dialog')) return;
  const keys = {
    ' ': () => togglePlay(),
    ArrowLeft: () => timeline.go(timeline.frame - 1),
    ArrowRight: () => timeline.go(timeline.frame + 1),
    Home: () => timeline.go(timeline.first),
    End: () => timeline.go(timeline.last),
  };
  const action = keys[e.key];
  if (!action) return;
  e.preventDefault();
  if (player.playing && e.key !== ' ') player.pause();
  action();
}

function describeScene(scene) {
  $('scene-label').textContent = scene.file ? scene.file : `${scene.label} (not saved yet)`;
  $('scene-label').title = scene.file || 'Save gives the demo a file of its own in the current folder';
  document.title = `${scene.file ? scene.file.split('/').pop() : 'demo'} · Knotwisp studio`;
}

function entryName(e) { return e.masks ? `${e.path}: all ${e.masks} masks` : e.path; }

// The panel edits one of the scene's effect entries; with several, the user picks which.
function describeEntries(scene) {
  const { entries } = scene;
  const picker = $('effect-entry');
  if (entries.length === 1) {
    picker.hidden = true;
    $('effect-name').textContent = entries[0].masks ? `Knotwisp (all ${entries[0].masks} masks)` : 'Knotwisp';
    return;
  }
  $('effect-name').textContent = `Knotwisp, ${entries.length} entries:`;
  entries.forEach((e, i) => {
    const option = document.createElement('option');
    option.value = String(i);
    option.textContent = entryName(e);
    picker.append(option);
  });
  picker.hidden = false;
  picker.addEventListener('change', async () => {
    entry = Number(picker.value);
    $('panel').dataset.entry = String(entry);
    try {
      const shown = await session.panel(timeline.frame, entry);
      panel.clear();
      showPanel(shown, true);
    } catch (e) {
      message.show(e.message);
    }
  });
}

async function start() {
  try {
    session = await Session.open();
  } catch (e) {
    message.show(e.message);
    return;
  }
  const { scene } = session;
  viewer = new Viewer({
    canvas: $('frame'), stage: $('stage'), fitButton: $('zoom-fit'), fullButton: $('zoom-100'),
    sizeLabel: $('frame-size'), timeLabel: $('render-time'),
  });
  viewer.describe(scene);
  timeline = new Timeline({
    track: $('track'), playhead: $('playhead'), markers: $('markers'), number: $('frame-number'),
    time: $('frame-time'), range: $('frame-range'), play: $('play'),
  }, (frame) => { if (!player.playing) goTo(frame); });
  timeline.setScene(scene.frames[0], scene.frames[1], scene.fps);
  timeline.show(scene.frames[0]);
  player = new Player((frame) => session.frame(frame, frames.after), (frame, shown) => {
    timeline.show(frame);
    viewer.draw(shown);
    $('frame').dataset.frame = frame;
  });
  panel = new Panel($('panel'), {
    change: (index, value) => changes.send({ entry, param: index, value }),
    animate: (index, on) => changes.send({ entry, param: index, animate: on }),
  });
  showPanel(scene.panel);
  describeScene(scene);
  describeEntries(scene);

  $('play').addEventListener('click', () => togglePlay());
  document.addEventListener('keydown', onKey);
  new SaveDialog($('save'), $('save-as'), session, {
    saved: (path) => {
      describeScene({ ...scene, file: path });
      message.show(`Saved ${path}`, false);
    },
    failed: (e) => message.show(e.message),
  }, scene);
  new RenderProgress($('render'), session, { renderProgress, cancelRender }, (e) => message.show(e.message));
  window.addEventListener('pagehide', () => session.close());

  frames.want();
  window.studio.ready = true;
}

start();
