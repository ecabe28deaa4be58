// The studio page: one session of the effect on the server, its panel, the
// viewer and the timeline, wired so that every change is seen at once.
import { Session, renderProgress, cancelRender } from './api.js';
import { Panel } from './panel.js';
import { Viewer } from './viewer.js';
import { Timeline } from './timeline.js';
import { Player } from './player.js';
import { SaveDialog } from './save_dialog.js';
import { RenderDialog } from './render_dialog.js';
import { RenderProgress } from './render_progress.js';
import { EditHistory } from './edit_history.js';
import { KeyRows } from './key_rows.js';
import { KeyMenu } from './key_menu.js';
import { DiskWatch } from './disk_watch.js';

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
let rows;
let sceneShown;     // the scene as describeScene last showed it
const settings = new Map();  // each parameter's setting as the server last reported it
const expected = new Map();  // a parameter's setting to come, for one with changes not yet answered
const history = new EditHistory(() => showHistory());
const reloadNote = 'knotwisp-reloaded';  // what a reload for an outside change tells the page it reloads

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

// Changes go to the server one at a time, in order; while a value waits to
// be sent, a newer value for the same history change (a drag) replaces it,
// so a drag sends its latest value. A change by the user carries its history
// change, which its answer settles; an undo or redo carries a function giving
// the setting to send, called when it goes out, once every change before it
// is answered.
const changes = {
  pending: [],
  inFlight: false,
  sent: 0,           // changes sent in this session, which frame requests wait for

  send(request, { change = null, setting = null }) {
    if (change && 'value' in request) {
      const at = this.pending.findIndex((p) => p.change === change && 'value' in p.request);
      if (at >= 0) this.pending.splice(at, 1);
    }
    const item = { request, change, setting, key: settingKey(request.entry, request.param) };
    item.known = change ? () => change.after : setting;
    expected.set(item.key, item.known);
    this.pending.push(item);
    this.pump();
  },

  async pump() {
    if (this.inFlight || this.pending.length === 0) return;
    const item = this.pending.shift();
    let { request } = item;
    if (item.setting) {
      const setting = item.setting();
      if (setting === undefined) {  // a change the server never took: nothing to restore
        this.answered(item);
        this.pump();
        return;
      }
      request = { ...request, setting };
    }
    this.inFlight = true;
    this.sent += 1;
    const reply = session.change({ ...request, frame: timeline.frame });
    // The frame is asked for at once; the server renders it after this change.
    frames.changedAt = frames.changedAt ?? performance.now();
    frames.after = this.sent;
    frames.version += 1;
    frames.want();
    player.changed();
    try {
      const shown = await reply;
      if (request.entry === entry) showPanel(shown);
      else rememberSettings(shown, request.entry);
      if (item.change) history.settled(item.change, settingIn(shown, request.param));
    } catch (e) {
      message.show(e.message);
      if (item.change) history.refused(item.change);
      frames.changedAt = null;
      showPanel(await session.panel(timeline.frame, entry), true);  // back to what the effect holds
    } finally {
      this.answered(item);
      this.inFlight = false;
      this.pump();
    }
  },

  // The settings the server answered are what the page knows from now on.
  answered(item) {
    if (expected.get(item.key) === item.known) expected.delete(item.key);
  },
};

// A parameter of one effect entry, as the history and the settings know it.
function settingKey(of, param) { return `${of}:${param}`; }

// The setting of `key` as the page will know it once the changes already
// sent are answered: a function to call then.
function settingToCome(key) {
  const coming = expected.get(key);
  if (coming) return coming;
  const now = settings.get(key);
  return () => now;
}

// A change the user makes, to the entry the panel edits: one history step for all its requests.
function edit(requests, live = false) {
  const aimed = requests.map((r) => ({ entry, ...r }));
  const made = history.record(aimed.map((r) => settingKey(r.entry, r.param)), settingToCome, live);
  aimed.forEach((request, i) => changes.send(request, { change: made[i] }));
}

// Undo and redo take effect at once, in the order they are asked for,
// whatever the server has answered so far.
function undoOrRedo(redo) {
  const back = redo ? history.redo() : history.undo();
  if (!back) return;
  for (const { param: key, setting } of back) {
    const [of, param] = key.split(':').map(Number);
    changes.send({ entry: of, param }, { setting });
  }
}

function showHistory() {
  $('undo').disabled = !history.canUndo;
  $('redo').disabled = !history.canRedo;
  if (sceneShown) describeScene(sceneShown);
}

function rememberSettings(items, of = entry) {
  for (const item of items) {
    if (item.children) rememberSettings(item.children, of);
    if ('setting' in item) settings.set(settingKey(of, item.index), item.setting);
  }
}

// The setting a panel gives parameter `param` (null for none), or undefined when it has no such parameter.
function settingIn(items, param) {
  for (const item of items) {
    if (item.index === param && 'setting' in item) return item.setting;
    if (item.children) {
      const found = settingIn(item.children, param);
      if (found !== undefined) return found;
    }
  }
  return undefined;
}

function showPanel(shown, force = false) {
  rememberSettings(shown);
  panel.show(shown, timeline.frame, force);
  rows.show(shown);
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
  const letter = e.key.toLowerCase();
  if ((e.ctrlKey || e.metaKey) && !e.altKey && (letter === 'z' || letter === 'y')) {
    if (e.target.closest('dialog, textarea, input[type=text]')) return;
    e.preventDefault();
    // A number being typed is committed first, so that undo takes it back.
    if (document.activeElement && document.activeElement.type === 'number') document.activeElement.blur();
    undoOrRedo(letter === 'y' || e.shiftKey);
    return;
  }
  if (e.target.closest('input, select, textarea, dialog')) return;
  if ((e.key === 'Delete' || e.key === 'Backspace') && rows.remove()) {
    e.preventDefault();
    return;
  }
  if (e.key === 'Escape') rows.clearSelection();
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
  sceneShown = scene;
  $('scene-label').textContent = scene.file ? scene.file : `${scene.label} (not saved yet)`;
  $('scene-label').title = scene.file || 'Save gives the demo a file of its own in the current folder';
  $('scene-label').dataset.unsaved = String(history.dirty);
  document.title = `${history.dirty ? '• ' : ''}${scene.file ? scene.file.split('/').pop() : 'demo'} · Knotwisp studio`;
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
    track: $('track'), span: $('track-span'), ruler: $('ruler'), playhead: $('playhead'), number: $('frame-number'),
    time: $('frame-time'), range: $('frame-range'), play: $('play'),
  }, (frame) => { if (!player.playing) goTo(frame); }, (frame) => rows?.showFrame(frame));
  timeline.setScene(scene.frames[0], scene.frames[1], scene.fps);
  timeline.show(scene.frames[0]);
  player = new Player((frame, signal) => {
    const { after } = frames;
    return session.frame(frame, after, { play: true, signal }).then((shown) => ({ ...shown, after }));
  }, (frame, shown) => {
    timeline.show(frame);
    viewer.draw(shown);
    $('frame').dataset.frame = frame;
  }, () => changes.sent);
  panel = new Panel($('panel'), {
    change: (index, value, live) => edit([{ param: index, value }], live),
    animate: (index, on) => edit([{ param: index, animate: on }]),
  });
  rows = new KeyRows($('key-rows'), timeline, new KeyMenu($('key-menu')), {
    edit: (requests) => edit(requests),
    goTo: (frame) => timeline.go(frame),
  });
  showPanel(scene.panel);
  describeScene(scene);
  describeEntries(scene);
  $('undo').addEventListener('click', () => undoOrRedo(false));
  $('redo').addEventListener('click', () => undoOrRedo(true));

  $('play').addEventListener('click', () => togglePlay());
  document.addEventListener('keydown', onKey);
  new SaveDialog($('save'), $('save-as'), session, {
    saved: (path) => {
      history.saved();
      describeScene({ ...scene, file: path });
      message.show(`Saved ${path}`, false);
    },
    failed: (e) => message.show(e.message),
  }, scene);
  const progress = new RenderProgress($('render'), { renderProgress, cancelRender }, (e) => message.show(e.message),
    (text) => message.show(text, false));
  new RenderDialog($('render'), session, scene, (started, failure) => {
    if (failure) message.show(failure.message);
    else progress.follow(started);
  });
  window.addEventListener('pagehide', () => session.close());

  new DiskWatch(session, (state) => outsideChange(state)).start();
  const reloaded = takeReloadNote();
  if (reloaded) {
    message.show(`Reloaded ${reloaded.file}: it changed on disk`, false);
    if (reloaded.frame !== timeline.frame) timeline.go(reloaded.frame);
  }

  frames.want();
  window.studio.ready = true;
}

// The scene file changed outside the page: load it again, asking first when
// the page has changes of its own that it would replace.
function outsideChange(state) {
  const file = sceneShown.file.split('/').pop();
  if (state.missing) {
    message.show(`${file} is no longer on disk; Save writes it again`);
    return;
  }
  if (history.dirty && !window.confirm(`${file} changed on disk. Load it, replacing the changes made here?`)) {
    message.show(`${file} changed on disk; the page keeps its changes, and Save asks before replacing the file`,
      false);
    return;
  }
  sessionStorage.setItem(reloadNote, JSON.stringify({ file, frame: timeline.frame }));
  window.location.reload();
}

function takeReloadNote() {
  const note = sessionStorage.getItem(reloadNote);
  sessionStorage.removeItem(reloadNote);
  if (!note) return null;
  const reloaded = JSON.parse(note);
  reloaded.frame = Math.min(timeline.last, Math.max(timeline.first, reloaded.frame));
  return reloaded;
}

start();
