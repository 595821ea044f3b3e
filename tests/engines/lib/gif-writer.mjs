// Encodes opaque RGBA frames as an animated GIF with a delay for each frame, for the engine
// test's timing checks. Its LZW data is not compressed: with a minimum code size of 7 every
// code is one byte, and a clear code every 100 pixels keeps the codes from widening.
const tableBits = 7; // 128 colours at most
const clearCode = 1 << tableBits;
const endCode = clearCode + 1;
const pixelsPerClear = 100;

const le16 = (v) => [v & 0xff, (v >> 8) & 0xff];

/// The colours of every frame, as [r, g, b] in their first order, and each colour's index.
function paletteOf(frames) {
  const index = new Map();
  for (const { pixels } of frames) {
    for (let at = 0; at < pixels.length; at += 4) {
      const key = (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
      if (!index.has(key)) index.set(key, index.size);
    }
  }
  if (index.size > clearCode) throw new Error(`${index.size} colours, more than ${clearCode}`);
  return index;
}

/// The frame's LZW data in sub-blocks of at most 255 bytes, ended by an empty one.
function imageData(pixels, index) {
  const codes = [];
  for (let at = 0, n = 0; at < pixels.length; at += 4, n++) {
    if (n % pixelsPerClear === 0) codes.push(clearCode);
    codes.push(index.get((pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2]));
  }
  codes.push(endCode);
  const out = [tableBits];
  for (let at = 0; at < codes.length; at += 255) {
    const block = codes.slice(at, at + 255);
    out.push(block.length, ...block);
  }
  out.push(0);
  return out;
}

/// The GIF file of `frames` ({pixels: Uint8Array of width * height * 4, every alpha 255;
/// delayMs, a multiple of 10}) of a width x height canvas, each frame the whole canvas.
export function encodeGif(width, height, frames) {
  const index = paletteOf(frames);
  const table = new Array(clearCode * 3).fill(0);
  for (const [key, i] of index) table.splice(i * 3, 3, key >> 16, (key >> 8) & 0xff, key & 0xff);
  const bytes = [...Buffer.from('GIF89a'), ...le16(width), ...le16(height)];
  bytes.push(0x80 | (tableBits - 1), 0, 0, ...table); // a global table of 2^7 colours
  for (const frame of frames) {
    // Graphic control: no disposal, the delay in hundredths of a second, no transparency.
    bytes.push(0x21, 0xf9, 4, 0, ...le16(frame.delayMs / 10), 0, 0);
    bytes.push(0x2c, ...le16(0), ...le16(0), ...le16(width), ...le16(height), 0);
    bytes.push(...imageData(frame.pixels, index));
  }
  bytes.push(0x3b);
  return Buffer.from(bytes);
}
