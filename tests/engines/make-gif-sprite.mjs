// Writes an animated GIF whose frames have differing delays, for the engine test's timing
// checks, and each of its frames as the PNG sprite that the frame must show.
//   node make-gif-sprite.mjs GIF SPRITE_STEM   (writes GIF, and SPRITE_STEM_0.png, _1, _2)
// The delays are 50, 120 and 300 ms: say so in the .expect of a data file made of it.
import fs from 'node:fs';
import path from 'node:path';
import { encodeGif } from './lib/gif-writer.mjs';
import { encodePng } from './lib/png-writer.mjs';

const [gifFile, spriteStem] = process.argv.slice(2);
if (!gifFile || !spriteStem) {
  console.error('usage: node make-gif-sprite.mjs GIF SPRITE_STEM');
  process.exit(2);
}
const width = 6;
const height = 5;
const delays = [50, 120, 300];

// Every pixel of every frame a colour of its own, so a frame cut from the wrong place, or
// the frames in the wrong order, shows.
const frames = delays.map((delayMs, k) => {
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      pixels.set([40 + x * 40, 30 + y * 50, 60 + k * 90, 255], (y * width + x) * 4);
    }
  }
  return { pixels, delayMs };
});

for (const file of [gifFile, `${spriteStem}_0.png`]) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
}
fs.writeFileSync(gifFile, encodeGif(width, height, frames));
frames.forEach(({ pixels }, k) => {
  fs.writeFileSync(`${spriteStem}_${k}.png`, encodePng({ width, height, pixels }));
});
