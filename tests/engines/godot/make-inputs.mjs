// Lays out the inputs of the Godot engine test and says what Godot must find in the
// SpriteFrames that tavrolin-pack makes of them, written from the inputs alone (not read back
// from the data file), so that a writer that misnames, misorders or mistimes a frame fails.
//   node make-inputs.mjs SPRITES INPUTS EXPECT.json FPS
// INPUTS gets a copy of SPRITES, a sprite whose name needs escaping, and anim/blink.gif: three
// frames with delays of their own, each also written as anim-frames/blink_K.png for Godot to
// compare with (Godot reads no GIF).
import fs from 'node:fs';
import path from 'node:path';
import { encodeGif } from '../lib/gif-writer.mjs';
import { encodePng } from '../lib/png-writer.mjs';

const [sprites, inputs, expectFile, fpsText] = process.argv.slice(2);
fs.cpSync(sprites, inputs, { recursive: true });
const oddName = 'items/say "hi" \u00e9';
fs.copyFileSync(path.join(inputs, 'items/key.png'), path.join(inputs, `${oddName}.png`));

// The GIF: a square that moves and changes colour, on a transparent 12 x 10 canvas. Its
// delays average 10 frames a second, which the run's frame rate (FPS, not 10) is not: an
// animation timed by the frame rate rather than by the delays fails.
const [width, height] = [12, 10];
const delays = [50, 150, 100];
const gifFrames = delays.map((delayMs, f) => {
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 2 + f; y < 6 + f; y++) {
    for (let x = 1 + 3 * f; x < 5 + 3 * f; x++) pixels.set([200, 40 * f, 90, 255], (y * width + x) * 4);
  }
  return { pixels, delayMs };
});
fs.mkdirSync(path.join(inputs, 'anim'));
fs.writeFileSync(path.join(inputs, 'anim/blink.gif'), encodeGif(width, height, gifFrames));
const gifPngs = path.join(path.dirname(inputs), 'anim-frames');
fs.mkdirSync(gifPngs, { recursive: true });
gifFrames.forEach(({ pixels }, f) =>
  fs.writeFileSync(path.join(gifPngs, `blink_${f}.png`), encodePng({ width, height, pixels })));

const pngSize = (file) => {
  const bytes = fs.readFileSync(file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
};
const whole = (file) => {
  const [w, h] = pngSize(file);
  return { png: file, x: 0, y: 0, w, h };
};
const at = (name) => path.join(inputs, `${name}.png`);
const fps = Number(fpsText);
const animations = [
  { name: 'hero/walk', speed: fps, frames: [0, 1, 2, 3].map((k) => whole(at(`hero/walk_${k}`))) },
  // The 64 x 16 spark cut into 16 x 16 cells by --grid.
  { name: 'fx/spark', speed: fps,
    frames: [0, 1, 2, 3].map((k) => ({ png: at('fx/spark'), x: 16 * k, y: 0, w: 16, h: 16 })) },
  { name: 'anim/blink', speed: (1000 * delays.length) / delays.reduce((a, b) => a + b), delays,
    frames: delays.map((_, f) => whole(path.join(gifPngs, `blink_${f}.png`))) },
];
for (const name of ['items/coin', 'items/coin-copy', 'items/gem', 'items/key', 'items/potion',
  oddName, 'props/sign', 'props/tree'])
  animations.push({ name, speed: fps, frames: [whole(at(name))] });
fs.writeFileSync(expectFile, JSON.stringify({ animations }, null, 2) + '\n');
