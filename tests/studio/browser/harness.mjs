// What the browser tests stand on: a real `knotwisp serve` on a free loopback
// port, the command itself for reference output, and Debian's Chromium in
// headless mode with a fresh profile. Nothing here downloads a browser.
import { spawn, execFileSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const command = process.env.KNOTWISP_COMMAND;
export const sourceDir = process.env.KNOTWISP_SOURCE_DIR;
if (!command || !sourceDir) throw new Error('set KNOTWISP_COMMAND and KNOTWISP_SOURCE_DIR (CTest does)');

export function tempFolder(name) { return mkdtempSync(join(tmpdir(), `knotwisp-${name}-`)); }

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch (_) {
        // not here
      }
    }
  }
  throw new Error(`none of ${names.join(', ')} is on PATH; scripts/install-deps installs chromium`);
}

// Starts the studio in `folder`; it stops when `stop()` closes its input, or
// when this process ends and its input closes with it.
export async function startStudio(args, folder) {
  const child = spawn(command, ['serve', '--port', '0', '--until-input-closes', ...args],
    { cwd: folder, stdio: ['pipe', 'pipe', 'inherit'] });
  const address = await new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const found = seen.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) resolve(found[0]);
    });
    child.on('exit', (code) => reject(new Error(`knotwisp serve ended (${code}) before listening: ${seen}`)));
  });
  return {
    address,
    stop: () => new Promise((resolve) => {
      child.on('exit', resolve);
      child.stdin.end();
    }),
  };
}

export function run(args, folder) {
  return execFileSync(command, args, { cwd: folder, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

export async function launchBrowser() {
  const profile = tempFolder('chromium-profile');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const browser = await puppeteer.launch({
    executablePath: onPath(['chromium', 'chromium-browser']),
    ignoreDefaultArgs: true,
    args,
    pipe: true,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page at the studio, its errors collected and its first frame shown.
export async function openStudio(browser, address, viewport = { width: 1400, height: 860 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.setViewport(viewport);
  await page.goto(address);
  await page.waitForFunction(() => window.studio && window.studio.ready, { timeout: 20000 });
  await waitForFrame(page);
  return { page, errors };
}

// Waits until the viewer shows the current frame with the current settings.
export async function waitForFrame(page) {
  await page.waitForFunction(() => {
    const canvas = document.getElementById('frame');
    return canvas.dataset.frame === document.getElementById('frame-number').textContent;
  }, { timeout: 20000 });
  await page.waitForNetworkIdle({ idleTime: 150, timeout: 20000 });
}
