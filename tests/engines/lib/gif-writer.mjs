// Encodes frames of one size as an animated GIF89a, each with its own delay, for the engine
// tests' timing. Colours go into one global table (at most 256, index 0 transparent); the
// image data is LZW that sends every pixel as a literal and clears the table before its codes
// would grow past 9 bits, which every decoder reads.

function lzwLiterals(indexes) {
  const clear = 256, end = 257;
  const bytes = [];
  let buffer = 0, bits = 0;
  const put = (code) => {
    buffer |= code << bits;
    bits += 9;
    while (bits >= 8) {
      bytes.push(buffer & 0xff);
      buffer >>>= 8;
      bits -= 8;
    }
  };
  put(clear);
  indexes.forEach((index, k) => {
    if (k > 0 && k % 250 === 0) put(clear);
    put(index);
  });
  put(end);
  if (bits > 0) bytes.push(buffer & 0xff);
  const blocks = [8];
  for (let k = 0; k < bytes.length; k += 255) {
    const block = bytes.slice(k, k + 255);
    blocks.push(block.length, ...block);
  }
  blocks.push(0);
  return blocks;
}

/// The GIF file of `frames` ([{pixels: Uint8Array of width * height * 4, delayMs}]), all
/// `width` x `height`; a pixel whose alpha is 0 is transparent, others are opaque.
export function encodeGif(width, height, frames) {
  const colours = new Map([['transparent', 0]]);
  const indexOf = (p, k) => {
    if (p[k + 3] === 0) return 0;
    const key = `${p[k]},${p[k + 1]},${p[k + 2]}`;
    if (!colours.has(key)) colours.set(key, colours.size);
    if (colours.size > 256) throw new Error('more than 255 colours');
    return colours.get(key);
  };
  const images = frames.map(({ pixels }) =>
    Array.from({ length: width * height }, (_, n) => indexOf(pixels, n * 4)));
  const table = new Array(256 * 3).fill(0);
  for (const [key, index] of colours) {
    if (key !== 'transparent') key.split(',').forEach((v, c) => (table[index * 3 + c] = +v));
  }
  const out = [...Buffer.from('GIF89a', 'latin1'), width & 0xff, width >> 8, height & 0xff,
    height >> 8, 0xf7, 0, 0, ...table];
  out.push(0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0', 'latin1'), 3, 1, 0, 0, 0);
  frames.forEach(({ delayMs }, f) => {
    const delay = Math.round(delayMs / 10);
    // Graphic control: disposal 2 (restore to background), transparent index 0.
    out.push(0x21, 0xf9, 4, (2 << 2) | 1, delay & 0xff, delay >> 8, 0, 0);
    out.push(0x2c, 0, 0, 0, 0, width & 0xff, width >> 8, height & 0xff, height >> 8, 0);
    out.push(...lzwLiterals(images[f]));
  });
  out.push(0x3b);
  return Buffer.from(out);
}
