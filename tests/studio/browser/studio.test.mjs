// The studio in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core. The page is held to the command: its panel to `knotwisp
// panel`, its pixels to `knotwisp render`, its saved file to what the command
// then renders. Latency and playback rate are measured and printed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import {
  copyFileSync, readdirSync, readFileSync, realpathSync, rmSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { join } from 'node:path';
import {
  launchBrowser, openStudio, run, sourceDir, startStudio, tempFolder, waitForFrame,
} from './harness.mjs';
import { readPng } from './png.mjs';

const example = (name) => join(sourceDir, 'examples', name);
let chromium;

before(async () => { chromium = await launchBrowser(); });
after(async () => { await chromium.close(); });

// A studio on a copy of `scene` (a file name under examples/, or a scene
// object written as scene.json), the page open on it; `work` gets them.
async function withStudio(scene, work, viewport) {
  const folder = tempFolder('studio-browser');
  let args = [];
  if (typeof scene === 'string') {
    copyFileSync(example(scene), join(folder, 'scene.json'));
    args = ['scene.json'];
  } else if (scene) {
    writeFileSync(join(folder, 'scene.json'), `${JSON.stringify(scene, null, 2)}\n`);
    args = ['scene.json'];
  }
  const studio = await startStudio(args, folder);
  const { page, errors } = await openStudio(chromium.browser, studio.address, viewport);
  try {
    await work({ page, folder, studio });
    assert.deepEqual(errors, [], 'the page raised errors');
  } finally {
    await page.close();
    await studio.stop();
    rmSync(folder, { recursive: true, force: true });
  }
}

// The panel as the page shows it, in the words `knotwisp panel` prints.
function shownPanel(page) {
  return page.evaluate(() => {
    const lines = [];
    const animated = [];
    const walk = (container, depth) => {
      for (const node of container.children) {
        if (node.hidden) continue;
        const indent = '  '.repeat(depth);
        const greyed = node.classList.contains('disabled') ? '  [greyed out]' : '';
        if (node.classList.contains('group')) {
          const name = node.querySelector(':scope > .twirl').textContent;
          lines.push(`${indent}${name}${node.classList.contains('open') ? '' : ' (collapsed)'}${greyed}`);
          walk(node.querySelector(':scope > .children'), depth + 1);
          continue;
        }
        const name = node.querySelector('.name').textContent;
        const control = node.querySelector('.control');
        const select = control.querySelector('select');
        const checkbox = control.querySelector('input[type=checkbox]');
        const color = control.querySelector('input[type=color]');
        const number = control.querySelector('input[type=number]');
        const fixed = control.querySelector('.fixed');
        let value = '';
        if (fixed) value = fixed.textContent;
        else if (select) value = select.selectedOptions[0].textContent;
        else if (checkbox) value = checkbox.checked ? 'on' : 'off';
        else if (color) value = color.value;
        else if (number) value = number.value + (control.querySelector('.unit') ? ' %' : '');
        lines.push(`${indent}${name}: ${value}${greyed}`);
        if (node.querySelector('.stopwatch').getAttribute('aria-pressed') === 'true') animated.push(name);
      }
    };
    walk(document.getElementById('panel'), 0);
    return { lines, animated };
  });
}

function row(page, path) { return `#panel [data-path="${path}"]`; }

// The frames of a parameter's keys, as its row under the timeline shows them.
function keyFrames(page, path) {
  return page.$$eval(`#key-rows [data-path="${path}"] .key`, (keys) => keys.map((k) => Number(k.dataset.frame)));
}

async function openGroup(page, path) {
  const group = row(page, path);
  if (!(await page.$eval(group, (e) => e.classList.contains('open')))) await page.click(`${group} > .twirl`);
}

// Types a value into a slider's number field, as a person does, and waits for its frame.
async function typeValue(page, path, value) {
  const field = `${row(page, path)} input[type=number]`;
  await page.click(field, { clickCount: 3 });
  await page.keyboard.type(String(value));
  await page.keyboard.press('Enter');
  await waitForFrame(page);
}

async function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('frame');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, rgba: Array.from(data) };
  });
}

// The viewer's pixels against `knotwisp render` of the saved scene.json at
// `frame`, as assertShowsRendered holds them.
async function assertShownAsRendered(page, folder, frame) {
  const out = tempFolder('rendered');
  try {
    run(['render', 'scene.json', '--frames', String(frame), '-o', out, '-q'], folder);
    const rendered = readPng(join(out, readdirSync(out).find((f) => f.endsWith('.png'))));
    return assertShowsRendered(await canvasPixels(page), rendered);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

function checksum(rgba) {
  let h = 2166136261;
  for (let i = 0; i < rgba.length; i += 7) h = Math.imul(h ^ rgba[i], 16777619);
  return h >>> 0;
}

for (const scene of ['closed-mask.json', 'text-layer.json', 'demo.json']) {
  test(`the panel of ${scene} is the panel knotwisp panel prints`, async () => {
    await withStudio(scene, async ({ page, folder }) => {
      // The command's notes for scene writers (key names, notes) are not the panel's.
      const printed = run(['panel', 'scene.json'], folder).trimEnd().split('\n')
        .filter((line) => !/^\s*note: /.test(line)).map((line) => line.replace(/ {2}\(scenes: "[^"]*"\)$/, ''));
      const withoutKeys = printed.map((line) => line.replace(/ \(\d+ keyframes?\)/, ''));
      const animated = printed.filter((l) => / \(\d+ keyframes?\)/.test(l)).map((l) => l.trim().split(':')[0]);
      const shown = await shownPanel(page);
      assert.deepEqual(shown.lines, withoutKeys);
      assert.deepEqual(shown.animated, animated);
    });
  });
}

test('a second Completion keyframe un-greys Stagger, and a Stagger renames the Order Modifier', async () => {
  const scene = JSON.parse(readFileSync(example('closed-mask.json'), 'utf8'));
  scene.effect['Animation > Completion'] = { keyframes: [[0, 40]] };
  await withStudio(scene, async ({ page }) => {
    await openGroup(page, 'Animation');
    const stagger = row(page, 'Animation > Stagger (frames)');
    const order = row(page, 'Animation > Order Modifier');
    assert.ok(await page.$eval(stagger, (e) => e.classList.contains('disabled')), 'one keyframe: Stagger greyed out');
    assert.equal(await page.$eval(`${order} .name`, (e) => e.textContent), 'Order Modifier (Needs Stagger)');

    await page.keyboard.press('End');
    await waitForFrame(page);
    await typeValue(page, 'Animation > Completion', 90);
    await page.waitForFunction((s) => !document.querySelector(s).classList.contains('disabled'), {}, stagger);
    assert.deepEqual(await keyFrames(page, 'Animation > Completion'), [0, 29]);

    await typeValue(page, 'Animation > Stagger (frames)', 2);
    await page.waitForFunction((s) => document.querySelector(`${s} .name`).textContent === 'Order Modifider', {}, order);
    assert.ok(!(await page.$eval(order, (e) => e.classList.contains('disabled'))));

    // A value the parameter does not take: the command's message, and the value the effect holds.
    await typeValue(page, 'Vertices > Size', 250);
    await page.waitForFunction(() => !document.getElementById('message').hidden);
    assert.equal(await page.$eval('#message-text', (e) => e.textContent),
      'scene.json: effect."Vertices > Size": 250 is outside 0 to 100');
    await page.waitForFunction((s) => document.querySelector(s).value === '9.0', {},
      `${row(page, 'Vertices > Size')} input[type=number]`);
  });
});

test('the frame follows the scrubber while it drags', async () => {
  await withStudio('closed-mask.json', async ({ page }) => {
    await page.keyboard.press('End');
    await waitForFrame(page);
    const before = checksum((await canvasPixels(page)).rgba);
    const box = await (await page.$('#track')).boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width - 2, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.5, y, { steps: 8 });
    // Still held: the viewer has already moved on.
    await page.waitForFunction(() => {
      const shown = document.getElementById('frame').dataset.frame;
      return shown !== '29' && shown === document.getElementById('frame-number').textContent;
    }, { timeout: 20000 });
    const during = checksum((await canvasPixels(page)).rgba);
    await page.mouse.up();
    assert.notEqual(during, before, 'a different frame is shown during the drag');
    const frame = Number(await page.$eval('#frame-number', (e) => e.textContent));
    assert.ok(frame > 5 && frame < 25, `the scrubber stopped near the middle, at ${frame}`);
  });
});

// The page's pixels are the command's: alpha exactly, colour exactly where
// opaque and within one premultiplied step at soft edges. Returns how many
// soft-edged pixels were compared.
function assertShowsRendered(shown, rendered) {
  assert.equal(shown.width, rendered.width);
  assert.equal(shown.height, rendered.height);
  let partial = 0;
  let worst = 0;
  for (let i = 0; i < rendered.rgba.length; i += 4) {
    const alpha = rendered.rgba[i + 3];
    assert.equal(shown.rgba[i + 3], alpha, `alpha at pixel ${i / 4}`);
    if (alpha === 0) continue;
    for (let c = 0; c < 3; c += 1) {
      if (alpha === 255) {
        assert.equal(shown.rgba[i + c], rendered.rgba[i + c], `pixel ${i / 4}, channel ${c}`);
      } else {
        // A canvas keeps colour premultiplied: the same within one step of that.
        const step = Math.abs(Math.round((shown.rgba[i + c] * alpha) / 255)
          - Math.round((rendered.rgba[i + c] * alpha) / 255));
        worst = Math.max(worst, step);
      }
    }
    if (alpha !== 255) partial += 1;
  }
  assert.ok(worst <= 1, `premultiplied colour differs by ${worst} steps`);
  return partial;
}

test('keys step, jump and play; the shown pixels are the command\'s, and Save writes what was shown', async () => {
  await withStudio('text-layer.json', async ({ page, folder }) => {
    await openGroup(page, 'Vertices');
    await typeValue(page, 'Vertices > Size', 12.5);
    await page.click(`${row(page, 'Vertices > Style')} select`);
    await page.select(`${row(page, 'Vertices > Style')} select`, '5');  // Square
    await waitForFrame(page);

    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('message-text').textContent.startsWith('Saved'));
    const partial = await assertShownAsRendered(page, folder, 0);
    assert.ok(partial > 100, 'the text\'s soft edges are compared too');

    await page.reload();
    await page.waitForFunction(() => window.studio && window.studio.ready);
    await waitForFrame(page);
    const reopened = await shownPanel(page);
    assert.ok(reopened.lines.includes('  Size: 12.5'), reopened.lines.join('\n'));
    assert.ok(reopened.lines.includes('  Style: Square'));
  });
});

// A logo of three shapes on a transparent layer, drawn as one diagram.
function logoScene(effect) {
  return {
    name: 'logo', width: 200, height: 120, frames: [0, 30],
    layer: {
      type: 'shape',
      masks: [{ path: 'M 20 20 L 90 20 L 90 70 Z' }, { path: 'M 110 30 C 130 0 170 0 185 40' },
        { path: 'M 30 90 L 170 100' }],
    },
    effect,
  };
}

test('a "Mask": "all" scene is one panel; Save keeps "all" and the page shows what the file renders', async () => {
  const effect = {
    Mask: 'all', 'Animation > Enable': true, 'Animation > Completion': { keyframes: [[0, 0], [10, 100]] },
    'Animation > Stagger (frames)': 1,
  };
  await withStudio(logoScene(effect), async ({ page, folder }) => {
    assert.equal(await page.$eval('#effect-name', (e) => e.textContent), 'Knotwisp (all 3 masks)');
    assert.equal(await page.$eval('#effect-entry', (e) => e.hidden), true, 'one entry, no picker');
    const shown = await shownPanel(page);
    assert.ok(shown.lines.includes('Mask: All masks'), shown.lines.join('\n'));
    assert.equal(await page.$(`${row(page, 'Mask')} select`), null, 'a popup could turn "all" into one mask');

    await page.keyboard.press('End');
    await waitForFrame(page);
    await openGroup(page, 'Vertices');
    await typeValue(page, 'Vertices > Size', 9);
    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('message-text').textContent.startsWith('Saved'));
    const saved = JSON.parse(readFileSync(join(folder, 'scene.json'), 'utf8'));
    assert.equal(saved.effect.Mask, 'all');
    assert.equal(saved.effect['Vertices > Size'], 9);

    run(['render', 'scene.json', '--frames', '30', '-o', 'out', '-q'], folder);
    assertShowsRendered(await canvasPixels(page), readPng(join(folder, 'out', 'logo_0030.png')));
  });
});

test('with an effects list the page names the entry it edits and edits any of them', async () => {
  const scene = logoScene(undefined);
  delete scene.effect;
  scene.effects = [{ Mask: 'all' }, { Mask: 2, 'Vertices > Style': 'Square' }];
  await withStudio(scene, async ({ page, folder }) => {
    const options = await page.$$eval('#effect-entry option', (list) => list.map((o) => o.textContent));
    assert.deepEqual(options, ['effects[0]: all 3 masks', 'effects[1]']);
    await page.select('#effect-entry', '1');
    await page.waitForFunction(() => document.getElementById('panel').dataset.entry === '1');
    await page.waitForFunction(() => document.querySelector('#panel [data-path="Mask"] select') !== null);
    await openGroup(page, 'Vertices');
    assert.ok((await shownPanel(page)).lines.includes('  Style: Square'));
    await typeValue(page, 'Vertices > Size', 10);

    await page.select('#effect-entry', '0');
    await page.waitForFunction(() => document.getElementById('panel').dataset.entry === '0');
    await page.waitForFunction(() => document.querySelector('#panel [data-path="Mask"] .fixed') !== null);
    await openGroup(page, 'Vertices');
    await typeValue(page, 'Vertices > Size', 5);

    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('message-text').textContent.startsWith('Saved'));
    const saved = JSON.parse(readFileSync(join(folder, 'scene.json'), 'utf8'));
    assert.deepEqual(saved.effects, [{ Mask: 'all', 'Vertices > Size': 5 },
      { Mask: 2, 'Vertices > Style': 'Square', 'Vertices > Size': 10 }]);
    run(['render', 'scene.json', '--frames', '0', '-o', 'out', '-q'], folder);
    assertShowsRendered(await canvasPixels(page), readPng(join(folder, 'out', 'logo_0000.png')));
  });
});

test('Render writes the sequence with its progress shown', async () => {
  await withStudio('closed-mask.json', async ({ page, folder }) => {
    await renderFromPage(page, {});
    const text = await page.$eval('#progress-text', (e) => e.textContent);
    assert.match(text, /^Rendered 30 frames in .* → .*knotwisp-out\/$/);
    assert.equal(readdirSync(join(folder, 'knotwisp-out')).filter((f) => f.endsWith('.png')).length, 30);
  });
});

// Fills the render dialog as a person does ({format, folder, first, last,
// depth, transparent}; the rest as the dialog has them), renders, and waits
// for the render to end; returns its last progress.
async function renderFromPage(page, settings) {
  await page.click('#render');
  await page.waitForSelector('#render-dialog[open]');
  if (settings.format) await page.select('#render-format', settings.format);
  if (settings.depth) await page.select('#render-depth', String(settings.depth));
  for (const [field, id] of [['folder', '#render-folder'], ['first', '#render-first'], ['last', '#render-last']]) {
    if (settings[field] === undefined) continue;
    await page.click(id, { clickCount: 3 });
    await page.keyboard.type(String(settings[field]));
  }
  if (settings.transparent !== undefined
    && settings.transparent !== await page.$eval('#render-transparent', (e) => e.checked)) {
    await page.click('#render-transparent');
  }
  // The box still shows the last render's end until this one starts.
  await page.$eval('#progress', (box) => { delete box.dataset.state; });
  await page.click('#render-confirm');
  await page.waitForFunction(() => {
    const { state } = document.getElementById('progress').dataset;
    return !document.getElementById('render-problem').hidden || (state && state !== 'running');
  }, { timeout: 120000 });
  return page.evaluate(() => fetch('/api/render').then((r) => r.json()));
}

// The frames of a clip, decoded by ffmpeg as 16-bit RGBA, and their count.
function decodedClip(file) {
  const frames = Number(execFileSync('ffprobe', ['-v', 'error', '-count_frames', '-select_streams', 'v:0',
    '-show_entries', 'stream=nb_read_frames', '-of', 'csv=p=0', file], { encoding: 'utf8' }).trim());
  const pixels = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-f', 'rawvideo', '-pix_fmt', 'rgba64le', '-'],
    { maxBuffer: 1 << 30 });
  return { frames, pixels };
}

test('a render from the page to mov equals knotwisp render --format mov of the saved scene', async () => {
  await withStudio('closed-mask.json', async ({ page, folder }) => {
    await typeValue(page, 'Vertices > Size', 14);
    await page.click('#save');
    await page.waitForFunction(() => document.getElementById('scene-label').dataset.unsaved !== 'true');
    const progress = await renderFromPage(page, { format: 'mov', folder: 'clips/page' });
    assert.equal(progress.state, 'done', JSON.stringify(progress));
    const clip = join(folder, 'clips', 'page', 'closed-mask.mov');
    assert.equal(progress.clip, clip);
    assert.equal(progress.encoded, 30, 'the encoder took every frame');
    assert.match(await page.$eval('#progress-text', (e) => e.textContent), /^Rendered 30 frames in .* → .*closed-mask\.mov$/);

    run(['render', 'scene.json', '--format', 'mov', '-o', 'command', '-q'], folder);
    const fromPage = decodedClip(clip);
    const fromCommand = decodedClip(join(folder, 'command', 'closed-mask.mov'));
    assert.equal(fromPage.frames, 30);
    assert.equal(fromPage.frames, fromCommand.frames);
    assert.ok(fromPage.pixels.equals(fromCommand.pixels), 'the page\'s clip decodes to the command\'s frames');

    // The link downloads the clip the render wrote.
    const link = await page.$eval('#progress-output', (a) => ({ hidden: a.hidden, href: a.getAttribute('href'),
      download: a.getAttribute('download'), text: a.textContent }));
    assert.deepEqual(link, { hidden: false, href: '/api/render/output', download: 'closed-mask.mov',
      text: 'Download closed-mask.mov' });
    const served = await page.evaluate(async (href) => {
      const r = await fetch(href);
      return { status: r.status, type: r.headers.get('Content-Type'),
        bytes: Array.from(new Uint8Array(await r.arrayBuffer())) };
    }, link.href);
    assert.equal(served.status, 200);
    assert.equal(served.type, 'video/quicktime');
    assert.ok(Buffer.from(served.bytes).equals(readFileSync(clip)), 'the link serves the clip as written');
  });
});

test('a PNG range render from the page equals the command\'s frames, and its link lists only them', async () => {
  await withStudio('closed-mask.json', async ({ page, folder }) => {
    const progress = await renderFromPage(page, { format: 'png', folder: 'frames', first: 5, last: 12, depth: 16,
      transparent: true });
    assert.equal(progress.state, 'done', JSON.stringify(progress));
    assert.equal(progress.total, 8);
    run(['render', 'scene.json', '--frames', '5-12', '--depth', '16', '--transparent', '-o', 'command', '-q'], folder);
    const names = readdirSync(join(folder, 'frames')).sort();
    assert.deepEqual(names, readdirSync(join(folder, 'command')).sort());
    assert.equal(names.length, 8);
    for (const name of names) {
      assert.ok(readFileSync(join(folder, 'frames', name)).equals(readFileSync(join(folder, 'command', name))),
        `${name} is the command's`);
    }

    const listing = await chromium.browser.newPage();
    try {
      await listing.goto(new URL(await page.$eval('#progress-output', (a) => a.href)).href);
      const linked = await listing.$$eval('a', (as) => as.map((a) => a.textContent));
      assert.deepEqual(linked, names);
      const frame = await listing.evaluate(async (href) => {
        const r = await fetch(href);
        return { status: r.status, type: r.headers.get('Content-Type'), size: (await r.arrayBuffer()).byteLength };
      }, await listing.$eval('a', (a) => a.href));
      assert.deepEqual(frame, { status: 200, type: 'image/png', size: readFileSync(join(folder, 'frames', names[0])).length });
    } finally {
      await listing.close();
    }
  });
});

test('a folder outside the scene\'s folder is refused with its message shown in the page', async () => {
  await withStudio('closed-mask.json', async ({ page, folder }) => {
    const outside = tempFolder('outside');
    try {
      symlinkSync(outside, join(folder, 'elsewhere'));
      for (const [asked, said] of [['../outside', 'climbs out with ".."'], [outside, 'is an absolute path'],
        ['elsewhere/shots', 'leads outside the scene\'s folder through the symbolic link']]) {
        const progress = await renderFromPage(page, { folder: asked });
        assert.equal(progress.state, 'idle', 'nothing rendered');
        const shown = await page.$eval('#render-problem', (e) => ({ hidden: e.hidden, text: e.textContent }));
        assert.equal(shown.hidden, false);
        assert.ok(shown.text.startsWith(`"folder": "${asked}" ${said}`), shown.text);
        assert.ok(shown.text.includes(`give a folder inside the scene's folder ${realpathSync(folder)}`), shown.text);
        assert.ok(await page.$eval('#render-dialog', (d) => d.open), 'the dialog stays open to correct it');
        await page.click('#render-cancel');
      }
      assert.deepEqual(readdirSync(outside), [], 'nothing was written outside');
      assert.deepEqual(readdirSync(folder).sort(), ['elsewhere', 'scene.json']);
    } finally {
      rmSync(outside, { recursive: true, force: true });
    }
  });
});

test('space plays and pauses, arrows step, Home and End jump', async () => {
  await withStudio(null, async ({ page }) => {
    const frameNumber = () => page.$eval('#frame-number', (e) => Number(e.textContent));
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.equal(await frameNumber(), 2);
    await page.keyboard.press('ArrowLeft');
    assert.equal(await frameNumber(), 1);
    await page.keyboard.press('End');
    assert.equal(await frameNumber(), 47);
    await page.keyboard.press('Home');
    assert.equal(await frameNumber(), 0);
    await waitForFrame(page);

    // Every picture drawn, with the frame number shown as it is drawn.
    await page.evaluate(() => {
      window.drawn = [];
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function putAndNote(image, ...at) {
        let h = 2166136261;
        for (let i = 0; i < image.data.length; i += 101) h = Math.imul(h ^ image.data[i], 16777619);
        window.drawn.push({ frame: Number(document.getElementById('frame-number').textContent), sum: h >>> 0 });
        return put.call(this, image, ...at);
      };
    });
    await page.keyboard.press(' ');
    await new Promise((resolve) => { setTimeout(resolve, 2500); });
    await page.keyboard.press(' ');
    await page.waitForFunction(() => window.studio.playback !== undefined);
    const playback = await page.evaluate(() => window.studio.playback);
    // How many depends on the machine; that it played and stopped does not.
    assert.ok(playback.shown >= 2, `frames were played: ${JSON.stringify(playback)}`);
    const stoppedAt = await page.$eval('#frame-number', (e) => Number(e.textContent));
    await new Promise((resolve) => { setTimeout(resolve, 300); });
    assert.equal(await page.$eval('#frame-number', (e) => Number(e.textContent)), stoppedAt, 'paused');

    // Frames played ahead wait for their time: each must show its own picture, as a step to it does.
    const played = (await page.evaluate(() => window.drawn)).slice(0, playback.shown);
    for (const { frame, sum } of played.slice(1, 6)) {
      await page.keyboard.press('Home');
      for (let i = 0; i < frame; i += 1) await page.keyboard.press('ArrowRight');
      await waitForFrame(page);
      const stepped = await page.evaluate(() => window.drawn[window.drawn.length - 1]);
      assert.deepEqual(stepped, { frame, sum }, `frame ${frame} as played and as stepped to`);
    }

    // Measured, not asserted: the machine decides.
    const started = process.hrtime.bigint();
    const folder = tempFolder('demo-render');
    run(['render', '--jobs', '1', '-o', folder, '-q'], folder);
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    rmSync(folder, { recursive: true, force: true });
    console.log(`# playback of the demo: ${((playback.shown - 1) / playback.seconds).toFixed(1)} frames/s shown `
      + `at 24 fps, ${playback.skipped} skipped and ${playback.late} late of ${playback.shown + playback.skipped} `
      + `in ${playback.seconds.toFixed(1)} s, ${playback.shown - playback.renderMs.length} of them rendered ahead by `
      + `the workers; knotwisp render --jobs 1 renders ${(48 / seconds).toFixed(1)} frames/s`);
  });
});

// A closed mask of `vertices` vertices over a 1920 x 1080 layer.
function thousandVertexScene(vertices = 1000) {
  const points = [];
  for (let i = 0; i < vertices; i += 1) {
    const t = (i / vertices) * 2 * Math.PI;
    const r = 380 + 120 * Math.sin(t * 25);
    points.push([960 + r * Math.cos(t), 540 + r * Math.sin(t)]);
  }
  const path = `M ${points.map(([x, y]) => `${x.toFixed(2)} ${y.toFixed(2)}`).join(' L ')} Z`;
  return {
    name: vertices === 1000 ? 'thousand' : `vertices-${vertices}`, width: 1920, height: 1080, fps: 24, frames: [0, 23],
    layer: { type: 'solid', color: '#1d2433', masks: [{ path }] },
    effect: { Mask: 1, 'Vertices > Size': 4, 'Handles > Length': 100, 'Original Path > Enable': true },
  };
}

test('latency from a change to its frame, beyond the render (measured)', async () => {
  await withStudio(thousandVertexScene(), async ({ page }) => {
    await openGroup(page, 'Vertices');
    await page.evaluate(() => { window.studio.timings.changes.length = 0; });
    for (const size of [5, 6, 7, 8, 9, 10, 11, 12, 13, 14]) await typeValue(page, 'Vertices > Size', size);
    const changes = await page.evaluate(() => window.studio.timings.changes);
    assert.equal(changes.length, 10);
    const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
    const render = median(changes.map((c) => c.renderMs));
    const beyond = median(changes.map((c) => c.sinceChangeMs - c.renderMs));
    const change = median(changes.map((c) => c.changeMs));
    const frame = median(changes.map((c) => c.frameMs - c.renderMs));
    console.log(`# 1,000 vertices at 1920 x 1080: render ${render.toFixed(1)} ms, `
      + `${beyond.toFixed(1)} ms beyond it (${(beyond / render).toFixed(2)} x the render) from change to frame shown: `
      + `${change.toFixed(1)} ms for the change and the panel, ${frame.toFixed(1)} ms for the frame beyond its render`);
    const names = Object.keys(changes[0].parts);
    console.log(`# parts (median ms): ${names.map((n) => `${n} ${median(changes.map((c) => c.parts[n])).toFixed(1)}`).join(', ')}`);
  });
});

// Every picture the viewer draws from now on: its frame, a checksum and when.
function noteDrawn(page) {
  return page.evaluate(() => {
    window.drawn = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function putAndNote(image, ...at) {
      let h = 2166136261;
      for (let i = 0; i < image.data.length; i += 101) h = Math.imul(h ^ image.data[i], 16777619);
      window.drawn.push({ frame: Number(document.getElementById('frame-number').textContent), sum: h >>> 0,
        at: performance.now() });
      return put.call(this, image, ...at);
    };
  });
}

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

async function stepTo(page, frame) {
  await page.evaluate(() => document.activeElement?.blur());  // the keys go to the page, not a field
  await page.keyboard.press('Home');
  for (let i = 0; i < frame; i += 1) await page.keyboard.press('ArrowRight');
  await waitForFrame(page);
  return page.evaluate(() => window.drawn[window.drawn.length - 1]);
}

test('the 10,000-vertex 1080p diagram plays at 24 fps from the workers, and an edit while playing shows at once',
  async () => {
    const scene = thousandVertexScene(10000);
    scene.frames = [0, 47];
    scene.effect['Vertices > Size'] = { keyframes: [[0, 3], [47, 6]] };  // every frame its own, all of them whole
    await withStudio(scene, async ({ page }) => {
      await openGroup(page, 'Vertices');
      const stepped = await page.evaluate(() => window.studio.timings.frames.at(-1).renderMs);
      await noteDrawn(page);
      await page.keyboard.press(' ');
      await page.waitForFunction(() => window.drawn.length > 0, { timeout: 20000 });
      await pause(5400);
      // An edit while playing: typed into the field, which keeps the keys from the player.
      const field = `${row(page, 'Vertices > Size')} input[type=number]`;
      await page.click(field, { clickCount: 3 });
      await page.keyboard.type('9');
      await page.keyboard.press('Enter');
      await pause(1500);
      await page.click('#play');
      await page.waitForFunction(() => window.studio.playback !== undefined);
      const playback = await page.evaluate(() => window.studio.playback);
      const drawn = await page.evaluate(() => window.drawn);

      // Of the frames due in the first 5 s: shown on time, late, or skipped.
      const due = playback.frames.filter((f) => f.due < 5000);
      const shown = due.filter((f) => f.shown !== null);
      const late = shown.filter((f) => f.late);
      const skipped = due.length - shown.length;
      assert.ok(shown.length > 0, `frames were played: ${JSON.stringify(playback).slice(0, 400)}`);
      const inOrder = playback.frames.filter((f) => f.shown !== null).map((f) => f.shown);
      assert.deepEqual(inOrder, [...inOrder].sort((a, b) => a - b), 'the frames were shown in their order');
      assert.equal(playback.edits.length, 1, 'the edit showed while playing');

      // The edit's frames are the edited scene's: the last drawn as it renders when stepped to.
      const edited = drawn.at(-1);
      const again = await stepTo(page, edited.frame);
      assert.deepEqual([again.frame, again.sum], [edited.frame, edited.sum],
        `frame ${edited.frame} as played after the edit and as stepped to`);
      const before = drawn.filter((d) => d.at < drawn.at(-1).at - 2000).at(-1);
      if (before) {
        const now = await stepTo(page, before.frame);
        assert.notEqual(now.sum, before.sum, `frame ${before.frame} played before the edit differs after it`);
      }

      const cores = availableParallelism();
      const edit = playback.edits[0];
      console.log(`# playback of 10,000 vertices at 1920 x 1080: ${shown.length - late.length} shown on time, `
        + `${skipped} skipped and ${late.length} late of the ${due.length} due in 5 s at 24 fps, after `
        + `${playback.prerollMs.toFixed(0)} ms to start; the studio renders one in ${stepped.toFixed(1)} ms; `
        + `an edit while playing showed ${edit.ms.toFixed(0)} ms after it (${(edit.ms / stepped).toFixed(2)} x that render); `
        + `${cores} cores, load ${loadavg()[0].toFixed(1)}`
        + `${cores < 8 ? ' (fewer than the 8 cores the 24 fps goal asks for: its condition did not hold)' : ''}`);
    });
  });

// The closed-mask example with Completion keyed as given.
function closedMaskKeyed(keyframes) {
  const scene = JSON.parse(readFileSync(example('closed-mask.json'), 'utf8'));
  scene.effect['Animation > Completion'] = { keyframes };
  return scene;
}

const completion = 'Animation > Completion';
const keySelector = (path, frame) => `#key-rows [data-path="${path}"] .key[data-frame="${frame}"]`;
const savedSettings = (folder) => JSON.parse(readFileSync(join(folder, 'scene.json'), 'utf8')).effect;
const unsaved = (page) => page.$eval('#scene-label', (e) => e.dataset.unsaved === 'true');

async function goToFrame(page, frame) {
  await page.keyboard.press('Home');
  for (let i = 0; i < frame; i += 1) await page.keyboard.press('ArrowRight');
  await waitForFrame(page);
}

async function waitForKeys(page, path, frames) {
  await page.waitForFunction((selector, want) => JSON.stringify([...document.querySelectorAll(selector)]
    .map((k) => Number(k.dataset.frame))) === want, { timeout: 20000 },
  `#key-rows [data-path="${path}"] .key`, JSON.stringify(frames));
  await waitForFrame(page);
}

async function save(page) {
  // The message of a save before this one must not pass for this one's.
  await page.evaluate(() => { document.getElementById('message-text').textContent = ''; });
  await page.click('#save');
  await page.waitForFunction(() => document.getElementById('message-text').textContent.startsWith('Saved'));
}

async function pressUndo(page, key = 'z') {
  await page.keyboard.down('Control');
  await page.keyboard.press(key);
  await page.keyboard.up('Control');
}

const fieldOf = (path) => `${row(null, path)} input[type=number]`;
const waitForField = (page, path, value) => page.waitForFunction((s, v) => Number(document.querySelector(s).value) === v,
  { timeout: 20000 }, fieldOf(path), value);

// Drags the key of `path` at `from` to where frame `to` lies in its row.
async function dragKey(page, path, from, to, [first, last]) {
  const box = await (await page.$(keySelector(path, from))).boundingBox();
  const lane = await page.$eval(`#key-rows [data-path="${path}"] .lane-inner`, (e) => {
    const b = e.getBoundingClientRect();
    return { x: b.x, width: b.width };
  });
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width / 2, y);
  await page.mouse.down();
  await page.mouse.move(lane.x + (lane.width * (to - first)) / (last - first), y, { steps: 10 });
  await page.mouse.up();
}

async function chooseFromKeyMenu(page, path, frame, label) {
  await page.click(keySelector(path, frame), { button: 'right' });
  const items = await page.$$('#key-menu button');
  for (const item of items) {
    if (await item.evaluate((e) => e.textContent) === label) {
      await item.click();
      return;
    }
  }
  throw new Error(`the key menu has no "${label}"`);
}

test('undo and redo over a slider drag: one step each way, and undo after Save is unsaved again', async () => {
  await withStudio('closed-mask.json', async ({ page, folder }) => {
    await openGroup(page, 'Vertices');
    const field = `${row(page, 'Vertices > Size')} input[type=number]`;
    const fieldValue = () => page.$eval(field, (e) => e.value);
    const before = { value: await fieldValue(), pixels: checksum((await canvasPixels(page)).rgba) };
    assert.equal(before.value, '9.0');

    const slider = await (await page.$(`${row(page, 'Vertices > Size')} input[type=range]`)).boundingBox();
    const y = slider.y + slider.height / 2;
    const updates = Number(await page.$eval('#panel', (e) => e.dataset.updates));
    await page.mouse.move(slider.x + slider.width * 0.45, y);
    await page.mouse.down();
    await page.mouse.move(slider.x + slider.width * 0.85, y, { steps: 12 });
    await page.mouse.up();
    await waitForFrame(page);
    const dragged = { value: await fieldValue(), pixels: checksum((await canvasPixels(page)).rgba) };
    assert.ok(Number(dragged.value) > 15, `dragged to ${dragged.value}`);
    assert.ok(Number(await page.$eval('#panel', (e) => e.dataset.updates)) > updates + 2, 'the drag sent several values');
    assert.ok(await unsaved(page));

    const state = async () => ({ value: await fieldValue(), pixels: checksum((await canvasPixels(page)).rgba) });
    const undoTo = async (keys, want) => {
      await page.keyboard.down('Control');
      if (keys.shift) await page.keyboard.down('Shift');
      await page.keyboard.press(keys.key);
      if (keys.shift) await page.keyboard.up('Shift');
      await page.keyboard.up('Control');
      await page.waitForFunction((s, v) => document.querySelector(s).value === v, { timeout: 20000 }, field, want.value);
      await waitForFrame(page);
      assert.deepEqual(await state(), want, `after Ctrl+${keys.shift ? 'Shift+' : ''}${keys.key}`);
    };
    // The slider keeps the focus after the drag: the keys still reach the page.
    await undoTo({ key: 'z' }, before);
    assert.ok(await page.$eval('#undo', (e) => e.disabled), 'the whole drag was one step');
    assert.ok(!(await unsaved(page)), 'back where the file is');
    await undoTo({ key: 'z', shift: true }, dragged);
    await undoTo({ key: 'z' }, before);
    await undoTo({ key: 'y' }, dragged);

    await save(page);
    assert.equal(savedSettings(folder)['Vertices > Size'], Number(dragged.value));
    assert.ok(!(await unsaved(page)));
    await page.click('#undo');
    await page.waitForFunction((s) => document.querySelector(s).value === '9.0', {}, field);
    assert.ok(await unsaved(page), 'undone past the save: unsaved again');
    await page.click('#redo');
    await page.waitForFunction((s, v) => document.querySelector(s).value === v, {}, field, dragged.value);
    assert.ok(!(await unsaved(page)), 'redone to the save');

    // The stopwatch is a step too: its row comes and goes with it.
    const stopwatch = `${row(page, 'Vertices > Size')} .stopwatch`;
    await page.click(stopwatch);
    await waitForKeys(page, 'Vertices > Size', [0]);
    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    await page.waitForFunction((s) => document.querySelector(s).getAttribute('aria-pressed') === 'false', {}, stopwatch);
    assert.equal(await page.$('#key-rows [data-path="Vertices > Size"]'), null);
  });
});

test('undoing the first change of a setting the file lacks leaves it out of the saved file', async () => {
  // closed-mask.json sets neither Handles > Width nor Vertices > Opacity.
  const cases = [
    {
      path: 'Handles > Width', group: 'Handles', changed: 7,
      change: (page) => typeValue(page, 'Handles > Width', 7),
      undone: (page) => waitForField(page, 'Handles > Width', 3),
    },
    {
      path: 'Vertices > Opacity', group: 'Vertices', changed: { keyframes: [[0, 100]] },
      change: async (page) => {
        await page.click(`${row(page, 'Vertices > Opacity')} .stopwatch`);
        await waitForKeys(page, 'Vertices > Opacity', [0]);
      },
      undone: (page) => page.waitForFunction((s) => !document.querySelector(s), { timeout: 20000 },
        '#key-rows [data-path="Vertices > Opacity"]'),
    },
  ];
  for (const c of cases) {
    await withStudio('closed-mask.json', async ({ page, folder }) => {
      const original = readFileSync(join(folder, 'scene.json'), 'utf8');
      await openGroup(page, c.group);
      await c.change(page);
      await save(page);
      assert.deepEqual(savedSettings(folder)[c.path], c.changed, c.path);

      await pressUndo(page);
      await c.undone(page);
      await waitForFrame(page);
      await save(page);
      assert.equal(readFileSync(join(folder, 'scene.json'), 'utf8'), original, `${c.path} undone: the file as it was`);
      await assertShownAsRendered(page, folder, 0);
    });
  }
});

test('two changes made before the first is answered undo one step at a time', async () => {
  await withStudio('closed-mask.json', async ({ page, folder }) => {
    const size = 'Vertices > Size';
    await openGroup(page, 'Vertices');
    // Every change answered late, so the second is made while the first is on its way.
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (request.url().endsWith('/change')) setTimeout(() => request.continue(), 400);
      else request.continue();
    });
    const typeAtOnce = async (value) => {
      await page.click(fieldOf(size), { clickCount: 3 });
      await page.keyboard.type(String(value));
      await page.keyboard.press('Enter');
    };
    await typeAtOnce(12);
    await typeAtOnce(15);
    await waitForField(page, size, 15);
    await waitForFrame(page);

    const shown = () => page.$eval(fieldOf(size), (e) => Number(e.value));
    await pressUndo(page);
    await waitForFrame(page);
    assert.equal(await shown(), 12, 'one undo takes back the second change alone');
    assert.ok(!(await page.$eval('#undo', (e) => e.disabled)), 'the first change is still there to undo');
    await save(page);
    assert.equal(savedSettings(folder)[size], 12);

    // Undone and redone before any answer comes: still one step each.
    await pressUndo(page);
    await pressUndo(page, 'y');
    await pressUndo(page);
    await waitForFrame(page);
    assert.equal(await shown(), 9);
    assert.ok(await page.$eval('#undo', (e) => e.disabled), 'back where the file was');
    await pressUndo(page, 'y');
    await pressUndo(page, 'y');
    await waitForFrame(page);
    assert.equal(await shown(), 15);
    await save(page);
    assert.equal(savedSettings(folder)[size], 15);
  });
});

test('a keyframe dragged from frame 10 to 20 changes the served frames as knotwisp render of the saved file does',
  async () => {
    await withStudio(closedMaskKeyed([[0, 0], [10, 100]]), async ({ page, folder }) => {
      await goToFrame(page, 15);
      const before = checksum((await canvasPixels(page)).rgba);
      await dragKey(page, completion, 10, 20, [0, 29]);
      await waitForKeys(page, completion, [0, 20]);
      await openGroup(page, 'Animation');
      assert.equal(await page.$eval(`${row(page, completion)} input[type=number]`, (e) => e.value), '75.0');
      assert.notEqual(checksum((await canvasPixels(page)).rgba), before, 'frame 15 is no longer complete');
      assert.ok(await page.$eval(keySelector(completion, 20), (e) => e.classList.contains('selected')),
        'the moved key stays selected');

      await save(page);
      assert.deepEqual(savedSettings(folder)[completion], { keyframes: [[0, 0], [20, 100]] });
      await assertShownAsRendered(page, folder, 15);
    });
  });

test('keys of two rows move as one step, undone together, and copy to the playhead', async () => {
  const scene = closedMaskKeyed([[0, 0], [10, 100]]);
  scene.effect['Vertices > Size'] = { keyframes: [[4, 2], [12, 16]] };
  await withStudio(scene, async ({ page, folder }) => {
    const size = 'Vertices > Size';
    await page.click(keySelector(completion, 10));
    await page.keyboard.down('Shift');
    await page.click(keySelector(size, 4));
    await page.keyboard.up('Shift');
    await dragKey(page, completion, 10, 15, [0, 29]);
    await waitForKeys(page, completion, [0, 15]);
    await waitForKeys(page, size, [9, 12]);

    await page.click('#undo');
    await waitForKeys(page, completion, [0, 10]);
    await waitForKeys(page, size, [4, 12]);
    assert.ok(await page.$eval('#undo', (e) => e.disabled), 'one step for both rows');

    // Copied with their spacing kept, the earliest at the playhead.
    await page.click(keySelector(size, 4));
    await page.keyboard.down('Shift');
    await page.click(keySelector(size, 12));
    await page.keyboard.up('Shift');
    await goToFrame(page, 20);
    await chooseFromKeyMenu(page, size, 12, 'Copy to playhead');
    await waitForKeys(page, size, [4, 12, 20, 28]);
    await save(page);
    assert.deepEqual(savedSettings(folder)[size], { keyframes: [[4, 2], [12, 16], [20, 2], [28, 16]] });
  });
});

test('a deleted keyframe leaves the row, the panel and the saved file; undo brings it back', async () => {
  await withStudio(closedMaskKeyed([[0, 0], [10, 50], [29, 100]]), async ({ page, folder }) => {
    await page.click(keySelector(completion, 10));
    await page.keyboard.press('Delete');
    await waitForKeys(page, completion, [0, 29]);
    await save(page);
    assert.deepEqual(savedSettings(folder)[completion], { keyframes: [[0, 0], [29, 100]] });

    await page.keyboard.down('Control');
    await page.keyboard.press('z');
    await page.keyboard.up('Control');
    await waitForKeys(page, completion, [0, 10, 29]);

    await chooseFromKeyMenu(page, completion, 10, 'Delete keyframe');
    await waitForKeys(page, completion, [0, 29]);

    // The last keys gone: no row, the stopwatch off, and the value where the playhead was.
    await page.click(keySelector(completion, 0));
    await page.keyboard.down('Shift');
    await page.click(keySelector(completion, 29));
    await page.keyboard.up('Shift');
    await page.keyboard.press('Backspace');
    await page.waitForFunction((s) => !document.querySelector(s), {}, `#key-rows [data-path="${completion}"]`);
    await waitForFrame(page);
    assert.equal(await page.$eval(`${row(page, completion)} .stopwatch`, (e) => e.getAttribute('aria-pressed')),
      'false');
    await save(page);
    assert.equal(savedSettings(folder)[completion], 0);
  });
});

test('an eased keyframe chosen in the page is saved in the scene form, and an eased frame is the command\'s',
  async () => {
    await withStudio(closedMaskKeyed([[0, 0], [15, 50], [29, 100]]), async ({ page, folder }) => {
      await openGroup(page, 'Animation');
      await chooseFromKeyMenu(page, completion, 0, 'Ease');
      await page.waitForSelector(`${keySelector(completion, 0)}.ease`);
      await chooseFromKeyMenu(page, completion, 15, 'Hold');
      await page.waitForSelector(`${keySelector(completion, 15)}.hold`);
      // Linear, ease and hold each look their own.
      const looks = await page.$$eval(`#key-rows [data-path="${completion}"] .key`, (keys) => keys.map((k) => [...k.children]
        .map((side) => `${getComputedStyle(side).clipPath} ${getComputedStyle(side).backgroundColor}`).join(' | ')));
      assert.equal(new Set(looks).size, 3, looks.join('\n'));

      await save(page);
      assert.deepEqual(savedSettings(folder)[completion], {
        keyframes: [[0, 0, { interpolation: 'ease' }], [15, 50, { interpolation: 'hold' }], [29, 100]],
      });
      await goToFrame(page, 4);
      const eased = Number(await page.$eval(`${row(page, completion)} input[type=number]`, (e) => e.value));
      assert.ok(eased > 0 && eased < (50 * 4) / 15 - 1, `eased out of the first key: ${eased} % at frame 4`);
      await assertShownAsRendered(page, folder, 4);
      await goToFrame(page, 22);
      assert.equal(await page.$eval(`${row(page, completion)} input[type=number]`, (e) => e.value), '50.0', 'held');

      // Undone, the key is linear again.
      await page.click('#undo');
      await page.waitForSelector(`${keySelector(completion, 15)}.linear`);
    });
  });

test('an outside edit of the scene file is picked up; over unsaved changes the page asks first', async () => {
  await withStudio('closed-mask.json', async ({ page, folder }) => {
    await openGroup(page, 'Vertices');
    const size = `${row(page, 'Vertices > Size')} input[type=number]`;
    const writeSize = (value) => {
      const scene = JSON.parse(readFileSync(join(folder, 'scene.json'), 'utf8'));
      scene.effect['Vertices > Size'] = value;
      writeFileSync(join(folder, 'scene.json'), `${JSON.stringify(scene, null, 2)}\n`);
    };
    const waitForSize = (value) => page.waitForFunction((s, v) => document.querySelector(s)?.value === v,
      { timeout: 20000 }, size, value);
    const notReloaded = () => page.evaluate(() => window.notReloaded === true);
    const seconds = (n) => new Promise((resolve) => { setTimeout(resolve, n * 1000); });

    writeSize(15);
    await page.waitForFunction(() => document.getElementById('message-text').textContent
      === 'Reloaded scene.json: it changed on disk', { timeout: 20000 });
    await openGroup(page, 'Vertices');
    await waitForSize('15.0');

    // The page's own Save is not an outside change.
    await page.evaluate(() => { window.notReloaded = true; });
    await typeValue(page, 'Vertices > Size', 12);
    await save(page);
    await seconds(2.5);
    assert.ok(await notReloaded(), 'Save did not reload the page');

    // Unsaved changes: asked, and kept when the answer is no.
    await typeValue(page, 'Vertices > Size', 13);
    const asked = [];
    const answer = (accept) => page.once('dialog', (dialog) => {
      asked.push(dialog.message());
      return accept ? dialog.accept() : dialog.dismiss();
    });
    answer(false);
    writeSize(5);
    await page.waitForFunction(() => document.getElementById('message-text').textContent.includes('keeps its changes'),
      { timeout: 20000 });
    assert.deepEqual(asked, ['scene.json changed on disk. Load it, replacing the changes made here?']);
    assert.ok(await notReloaded());
    assert.equal(Number(await page.$eval(size, (e) => e.value)), 13);

    answer(true);
    writeSize(6);
    await page.waitForFunction(() => document.getElementById('message-text').textContent
      === 'Reloaded scene.json: it changed on disk' && window.notReloaded === undefined, { timeout: 20000 });
    await openGroup(page, 'Vertices');
    await waitForSize('6.0');
    assert.equal(asked.length, 2);
  });
});

test('screenshot of the studio', async () => {
  const out = process.env.KNOTWISP_STUDIO_SCREENSHOT || join(tempFolder('screenshot'), 'studio.png');
  await withStudio(null, async ({ page }) => {
    await openGroup(page, 'Animation');
    for (let i = 0; i < 18; i += 1) await page.keyboard.press('ArrowRight');
    await waitForFrame(page);
    await page.screenshot({ path: out });
  }, { width: 1440, height: 900 });
  console.log(`# screenshot: ${out}`);
});
