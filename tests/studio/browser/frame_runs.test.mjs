// The page's decoder of the studio's frame runs, fed its body in pieces split
// anywhere, as a response arrives: every split gives the same pixels, and a
// body short of its pixels or longer than them is refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RunDecoder, IncompleteFrame } from '../../../studio/web/frame_runs.js';

const run = (n, pixel) => [0x80000000 + n, pixel];
const literal = (...pixels) => [pixels.length, ...pixels];
const many = (n, from) => Array.from({ length: n }, (_, i) => from + i);

// Runs and literals long and short (the decoder copies those over 16 words otherwise).
const body = [...run(3, 0x11223344), ...literal(1, 2), ...run(40, 0xff00ff00), ...literal(...many(20, 100)),
  ...run(17, 7), ...literal(9)];
const pixels = [...Array(3).fill(0x11223344), 1, 2, ...Array(40).fill(0xff00ff00), ...many(20, 100),
  ...Array(17).fill(7), 9];

function bytesOf(words) { return new Uint8Array(new Uint32Array(words).buffer); }

function decode(pieces, pixelCount = pixels.length) {
  const decoder = new RunDecoder(new Uint32Array(pixelCount));
  for (const piece of pieces) decoder.push(piece);
  return Array.from(new Uint32Array(decoder.finish().buffer));
}

test('a frame split anywhere, into pieces at any offset, decodes to its pixels', () => {
  const bytes = bytesOf(body);
  assert.deepEqual(decode([bytes]), pixels);
  for (let a = 0; a <= bytes.length; a += 1) {
    for (const b of [a, a + 1, a + 5, a + 13]) {
      if (b > bytes.length) continue;
      // Pieces that start at odd offsets of a larger buffer, as a stream's chunks may.
      const shifted = new Uint8Array(bytes.length + 3);
      shifted.set(bytes, 3);
      const view = shifted.subarray(3);
      assert.deepEqual(decode([view.subarray(0, a), view.subarray(a, b), view.subarray(b)]), pixels, `split at ${a}, ${b}`);
    }
  }
});

test('a body short of its pixels, or with more than them, is incomplete', () => {
  const bytes = bytesOf(body);
  const cases = [
    { name: 'a word short', pieces: [bytes.subarray(0, bytes.length - 4)] },
    { name: 'half a word short', pieces: [bytes.subarray(0, bytes.length - 2)] },
    { name: 'a run without its pixel', pieces: [bytesOf([...body.slice(0, -2), 0x80000001])], count: pixels.length },
    { name: 'a pixel too many', pieces: [bytesOf([...body, 1, 5])] },
    { name: 'a run past the frame', pieces: [bytesOf([...run(pixels.length + 1, 0)])] },
  ];
  for (const c of cases) {
    assert.throws(() => decode(c.pieces, c.count), IncompleteFrame, c.name);
  }
});
