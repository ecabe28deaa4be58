// A frame's pixels from their runs (see encodedFrame in the server): 32-bit
// headers, a set top bit a run of one pixel, else that many pixels as they
// are. Whole pixels are copied as 32-bit words, which keeps their bytes; short
// runs and literals by hand, since a call costs more than a few words. The
// words may come in pieces as they arrive, split anywhere, so that a frame is
// decoded while the rest of it is still on its way.

const shortest = 16;

export class IncompleteFrame extends Error {}

export class RunDecoder {
  // Decodes into `out`, a Uint32Array of the frame's pixel count.
  constructor(out) {
    this.out = out;
    this.at = 0;          // pixels written
    this.literal = 0;     // pixels of a literal still to come
    this.run = -1;        // the length of a run whose pixel is still to come
    this.carry = new Uint8Array(4);
    this.carried = 0;     // bytes of a word split across pieces
  }

  // The next piece of the body, of any length and at any offset.
  push(bytes) {
    let start = 0;
    if (this.carried > 0) {
      start = Math.min(4 - this.carried, bytes.length);
      this.carry.set(bytes.subarray(0, start), this.carried);
      this.carried += start;
      if (this.carried < 4) return;
      this.words(new Uint32Array(this.carry.buffer));
      this.carried = 0;
    }
    const whole = (bytes.length - start) & ~3;
    if (whole > 0) {
      const offset = bytes.byteOffset + start;
      this.words(offset % 4 === 0 ? new Uint32Array(bytes.buffer, offset, whole / 4)
        : new Uint32Array(bytes.slice(start, start + whole).buffer));
    }
    const rest = bytes.length - start - whole;
    this.carry.set(bytes.subarray(bytes.length - rest), 0);
    this.carried = rest;
  }

  words(words) {
    const { out } = this;
    const end = words.length;
    const room = out.length;
    let { at: o, literal, run } = this;
    let i = 0;
    while (i < end) {
      if (literal > 0) {
        const n = Math.min(literal, end - i);
        if (o + n > room) throw new IncompleteFrame();
        if (n > shortest) {
          out.set(words.subarray(i, i + n), o);
          i += n;
          o += n;
        } else {
          for (const stop = i + n; i < stop; i += 1, o += 1) out[o] = words[i];
        }
        literal -= n;
      } else if (run >= 0) {
        const pixel = words[i];
        i += 1;
        if (o + run > room) throw new IncompleteFrame();
        if (run > shortest) {
          out.fill(pixel, o, o + run);
          o += run;
        } else {
          for (const stop = o + run; o < stop; o += 1) out[o] = pixel;
        }
        run = -1;
      } else {
        const header = words[i];
        i += 1;
        if (header & 0x80000000) run = header & 0x7fffffff;
        else literal = header;
      }
    }
    Object.assign(this, { at: o, literal, run });
  }

  // The pixels as straight RGBA bytes; throws IncompleteFrame unless every
  // pixel came and nothing after them.
  finish() {
    if (this.at !== this.out.length || this.literal > 0 || this.run >= 0 || this.carried > 0) {
      throw new IncompleteFrame();
    }
    return new Uint8ClampedArray(this.out.buffer, this.out.byteOffset, this.out.length * 4);
  }
}
