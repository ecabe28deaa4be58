// The studio's HTTP API, as the page uses it. Every failure arrives as an
// ApiError carrying the server's own message.

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function incompleteFrame() {
  return new ApiError(0, 'a frame arrived incomplete; the connection to the studio broke');
}

async function failure(response) {
  let message = `the studio answered HTTP ${response.status}`;
  try {
    const body = await response.json();
    if (body && body.error) message = body.error;
  } catch (_) {
    // not JSON: keep the status
  }
  return new ApiError(response.status, message);
}

async function call(method, path, body) {
  let response;
  try {
    response = await fetch(path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch (e) {
    throw new ApiError(0, 'the studio does not answer; is knotwisp serve still running?');
  }
  if (!response.ok) throw await failure(response);
  return response.json();
}

// The frame's pixels from their runs (see encodedFrame in the server):
// 32-bit headers, a set top bit a run of one pixel, else that many pixels as
// they are. Whole pixels are copied as 32-bit words, which keeps their bytes;
// short runs and literals by hand, since a call costs more than a few words.
let decoded = new Uint32Array(0);  // reused while frames keep their size
const shortest = 16;

// A frame's pixels as straight RGBA bytes, in a buffer the next call reuses:
// frames are decoded as they are drawn, so one waiting to be shown keeps its own.
export function framePixels(shown) { return decodeRuns(shown.runs, shown.width * shown.height); }

function decodeRuns(words, pixelCount) {
  if (decoded.length !== pixelCount) decoded = new Uint32Array(pixelCount);
  const out = decoded;
  const end = words.length;
  let i = 0;
  let o = 0;
  while (i < end && o <= pixelCount) {
    const header = words[i];
    i += 1;
    if (header & 0x80000000) {
      const n = header & 0x7fffffff;
      const pixel = words[i];
      i += 1;
      if (n > shortest) {
        out.fill(pixel, o, o + n);
        o += n;
      } else {
        for (const stop = o + n; o < stop; o += 1) out[o] = pixel;
      }
    } else if (header > shortest) {
      out.set(words.subarray(i, i + header), o);
      i += header;
      o += header;
    } else {
      for (const stop = i + header; i < stop; i += 1, o += 1) out[o] = words[i];
    }
  }
  if (o !== pixelCount || i !== end) {
    throw incompleteFrame();
  }
  return new Uint8ClampedArray(out.buffer);
}

// A frame's body as 32-bit words, taken as soon as its last byte is in (its
// length says when) rather than when the end of the stream is reported.
async function bodyWords(response) {
  const declared = response.headers.get('Content-Length');
  const length = declared === null || !response.body ? null : Number(declared);
  if (length === null) {
    const whole = await response.arrayBuffer();
    if (whole.byteLength % 4 !== 0) throw incompleteFrame();
    return new Uint32Array(whole);
  }
  if (!Number.isInteger(length) || length % 4 !== 0) throw incompleteFrame();
  const reader = response.body.getReader();
  const chunks = [];
  let received = 0;
  while (received < length) {
    const { value, done } = await reader.read();
    if (done) break;
    chunks.push(value);
    received += value.length;
  }
  reader.releaseLock();
  if (received !== length) throw incompleteFrame();
  let bytes = chunks[0];
  if (chunks.length !== 1 || bytes.byteOffset % 4 !== 0) {
    bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
  }
  return new Uint32Array(bytes.buffer, bytes.byteOffset, length / 4);
}

// {name: ms} from a Server-Timing header.
function serverTiming(header) {
  const parts = {};
  for (const m of (header || '').matchAll(/([a-z]+);dur=([0-9.]+)/g)) parts[m[1]] = Number(m[2]);
  return parts;
}

export function renderProgress() { return call('GET', '/api/render'); }
export function cancelRender() { return call('POST', '/api/render/cancel', {}); }

export class Session {
  static async open() {
    const opened = await call('POST', '/api/sessions', {});
    return new Session(opened);
  }

  constructor(opened) {
    this.id = opened.session;
    this.scene = opened;
    this.base = `/api/sessions/${this.id}`;
  }

  panel(frame, entry = 0) {
    return call('GET', `${this.base}/panel?frame=${frame}&entry=${entry}`).then((r) => r.panel);
  }
  change(request) { return call('POST', `${this.base}/change`, request).then((r) => r.panel); }
  save(options) { return call('POST', `${this.base}/save`, options); }
  // Renders as `knotwisp render` does, with {format, folder, frames, transparent, depth}.
  render(settings) { return call('POST', `${this.base}/render`, settings); }
  // Whether the scene file changed outside this page: {changed, missing, stamp}.
  disk() { return call('GET', `${this.base}/disk`); }

  // The frame, its runs as received and the host's render time, once the
  // server has handled the first `after` changes this page sent. framePixels
  // turns it into RGBA when it is shown. With `play`, the studio's workers
  // render it ahead (`ahead` says whether they did, or the studio itself).
  async frame(frame, after = 0, { play = false, signal } = {}) {
    const asked = performance.now();
    let response;
    try {
      response = await fetch(`${this.base}/frame?frame=${frame}&after=${after}${play ? '&play=1' : ''}`, { signal });
    } catch (e) {
      throw new ApiError(0, 'the studio does not answer; is knotwisp serve still running?');
    }
    if (!response.ok) throw await failure(response);
    const width = Number(response.headers.get('X-Frame-Width'));
    const height = Number(response.headers.get('X-Frame-Height'));
    const renderMs = Number(response.headers.get('X-Render-Ms'));
    const answered = performance.now();
    const body = await bodyWords(response).catch((e) => { throw e instanceof ApiError ? e : incompleteFrame(); });
    const server = serverTiming(response.headers.get('Server-Timing'));
    const parts = { ...server, answered: answered - asked, received: performance.now() - answered };
    const ahead = response.headers.has('X-Rendered-Ahead');
    return { frame, width, height, renderMs, ahead, runs: body, parts };
  }

  close() {
    fetch(`${this.base}/close`, {
      method: 'POST', keepalive: true, headers: { 'Content-Type': 'application/json' }, body: '{}',
    }).catch(() => {});
  }
}
