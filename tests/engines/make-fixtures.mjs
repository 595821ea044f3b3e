// Writes the engine test's fixtures: the sprites under fixtures/sprites, and under
// fixtures/sheets the sheets and data files made of them in every form the packer writes
// (hash, array, multi-atlas, a hash sheet with frames stored turned, and Aseprite's form with
// an animation, its .expect beside it). fixtures/broken
// holds sheets and data files with one fault each, which run.mjs must report (broken.mjs).
// Usage: node make-fixtures.mjs   (rewrites the fixtures in place)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodePng } from './lib/png-writer.mjs';

const root = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
const padding = 1;

// Every pixel of every sprite has a colour of its own (red from x, green from y, blue from
// the sprite), so a frame drawn one pixel off, mirrored or turned the wrong way shows. `box`
// is the rectangle with pixels in it (the rest is transparent), which trimming keeps.
const sprites = [
  { name: 'knight', w: 12, h: 10, box: { x: 2, y: 1, w: 8, h: 8 }, halfAlpha: [5, 4] },
  { name: 'coin', w: 6, h: 6 },
  { name: 'flag', w: 10, h: 4 },
  { name: 'torch', w: 7, h: 12, box: { x: 1, y: 2, w: 4, h: 10 } },
  { name: 'ui/leaf', w: 5, h: 7, box: { x: 1, y: 0, w: 4, h: 7 } },
].map((s) => ({ ...s, box: s.box ?? { x: 0, y: 0, w: s.w, h: s.h } }));

function newImage(width, height) {
  return { width, height, pixels: new Uint8Array(width * height * 4) };
}

function setPixel(image, x, y, rgba) {
  image.pixels.set(rgba, (y * image.width + x) * 4);
}

function getPixel(image, x, y) {
  const at = (y * image.width + x) * 4;
  return image.pixels.subarray(at, at + 4);
}

function drawSprite(sprite, index) {
  const image = newImage(sprite.w, sprite.h);
  const { box } = sprite;
  for (let y = box.y; y < box.y + box.h; y++) {
    for (let x = box.x; x < box.x + box.w; x++) {
      const half = sprite.halfAlpha && sprite.halfAlpha[0] === x && sprite.halfAlpha[1] === y;
      setPixel(image, x, y, [24 + 17 * x, 24 + 17 * y, 40 + 50 * index, half ? 128 : 255]);
    }
  }
  return image;
}

const spriteImages = new Map(sprites.map((s, i) => [s.name, drawSprite(s, i)]));
const byName = new Map(sprites.map((s) => [s.name, s]));

// Where a box pixel (i, j) lands in the sheet, relative to the placed corner: a frame stored
// turned is turned a quarter turn clockwise, so the box's top row becomes its right column.
const storing = {
  none: (i, j) => [i, j],
  clockwise: (i, j, box) => [box.h - 1 - j, i],
  counterclockwise: (i, j, box) => [j, box.w - 1 - i],
};

/// Places the named frames in rows from the top left, `padding` apart, in a sheet `width`
/// wide; `turned` names the frames stored turned, `turn` how they are turned.
function layOut(names, width, turned = [], turn = 'clockwise') {
  const frames = [];
  let x = 0, y = 0, rowHeight = 0, right = 0;
  for (const name of names) {
    const { box } = byName.get(name);
    const rotated = turned.includes(name);
    const [w, h] = rotated ? [box.h, box.w] : [box.w, box.h];
    if (x > 0 && x + w > width) [x, y, rowHeight] = [0, y + rowHeight + padding, 0];
    frames.push({ name, x, y, rotated, store: rotated ? storing[turn] : storing.none });
    right = Math.max(right, x + w);
    rowHeight = Math.max(rowHeight, h);
    x += w + padding;
  }
  return { frames, width: right, height: y + rowHeight };
}

function drawSheet(layout) {
  const sheet = newImage(layout.width, layout.height);
  for (const f of layout.frames) {
    const { box } = byName.get(f.name);
    const sprite = spriteImages.get(f.name);
    for (let j = 0; j < box.h; j++) {
      for (let i = 0; i < box.w; i++) {
        const [dx, dy] = f.store(i, j, box);
        setPixel(sheet, f.x + dx, f.y + dy, getPixel(sprite, box.x + i, box.y + j));
      }
    }
  }
  return sheet;
}

function frameData(f) {
  const s = byName.get(f.name);
  return {
    frame: { x: f.x, y: f.y, w: s.box.w, h: s.box.h },
    rotated: f.rotated,
    trimmed: s.box.w !== s.w || s.box.h !== s.h,
    spriteSourceSize: { ...s.box },
    sourceSize: { w: s.w, h: s.h },
  };
}

const app = { app: 'tavrolin engine test fixtures', version: '1' };

function textureMeta(image, layout) {
  return { image, format: 'RGBA8888', size: { w: layout.width, h: layout.height }, scale: '1' };
}

function hashFile(image, layout) {
  const frames = Object.fromEntries(layout.frames.map((f) => [f.name, frameData(f)]));
  return { frames, meta: { ...app, ...textureMeta(image, layout) } };
}

function arrayFrames(layout) {
  return layout.frames.map((f) => ({ filename: f.name, ...frameData(f) }));
}

// Aseprite's form: the layout's frames keyed by place, in `order` (names), each lasting
// `durations[name]` ms; a tag `animation` = [name, from, to] over some of them, and a
// one-frame tag named by each other frame.
function asepriteFile(image, layout, order, durations, animation) {
  const placed = new Map(layout.frames.map((f) => [f.name, f]));
  const record = (name) => ({ ...frameData(placed.get(name)), duration: durations[name] });
  const frames = Object.fromEntries(order.map((name, k) => [String(k), record(name)]));
  const [tagName, from, to] = animation;
  const tag = (name, first, last) => ({ name, from: first, to: last, direction: 'forward' });
  const frameTags = [tag(tagName, from, to)];
  order.forEach((name, k) => {
    if (k < from || k > to) frameTags.push(tag(name, k, k));
  });
  return { frames, meta: { ...app, ...textureMeta(image, layout), frameTags } };
}

function writeFile(folder, name, content) {
  fs.mkdirSync(path.join(root, folder, path.dirname(name)), { recursive: true });
  const bytes = typeof content === 'string' ? content : encodePng(content);
  fs.writeFileSync(path.join(root, folder, name), bytes);
}

function writeJson(folder, name, data) {
  writeFile(folder, name, JSON.stringify(data, null, 2) + '\n');
}

fs.rmSync(root, { recursive: true, force: true });
for (const s of sprites) writeFile('sprites', `${s.name}.png`, spriteImages.get(s.name));

const all = sprites.map((s) => s.name);
const hash = layOut(all, 24);
writeFile('sheets', 'hash.png', drawSheet(hash));
writeJson('sheets', 'hash.json', hashFile('hash.png', hash));

const array = layOut([...all].reverse(), 20);
writeFile('sheets', 'array.png', drawSheet(array));
writeJson('sheets', 'array.json', {
  frames: arrayFrames(array),
  meta: { ...app, ...textureMeta('array.png', array) },
});

const multi = [layOut(all.slice(0, 3), 20), layOut(all.slice(3), 20)];
multi.forEach((layout, k) => writeFile('sheets', `multi-${k}.png`, drawSheet(layout)));
writeJson('sheets', 'multi.json', {
  textures: multi.map((layout, k) => ({
    ...textureMeta(`multi-${k}.png`, layout),
    frames: arrayFrames(layout),
  })),
  meta: { ...app, scale: '1' },
});

const turned = ['flag', 'torch', 'knight'];
const rotated = layOut(all, 24, turned);
writeFile('sheets', 'rotated.png', drawSheet(rotated));
writeJson('sheets', 'rotated.json', hashFile('rotated.png', rotated));

// "march" plays knight then torch, for 80 and 150 ms.
const asepriteOrder = ['knight', 'torch', 'coin', 'flag', 'ui/leaf'];
const durations = { knight: 80, torch: 150, coin: 100, flag: 100, 'ui/leaf': 100 };
const march = ['march', 0, 1];
writeFile('sheets', 'aseprite.png', drawSheet(hash));
const aseprite = asepriteFile('aseprite.png', hash, asepriteOrder, durations, march);
writeJson('sheets', 'aseprite.json', aseprite);
const asepriteExpect = {
  phaser: {
    aseprite: {
      march: { frames: ['knight', 'torch'], durations: [80, 150] },
      ...Object.fromEntries(
        asepriteOrder.slice(2).map((name) => [name, { frames: [name], durations: [100] }]),
      ),
    },
  },
};
writeJson('sheets', 'aseprite.json.expect', asepriteExpect);

// One fault each: a frame one pixel off, a turned frame said to be unturned, a sheet that
// stores a frame turned the other way, a frame two pixels too wide, which takes in the
// padding and its neighbour's first column, and a data file with a number written as text.
const wrongX = hashFile('wrong-x.png', hash);
wrongX.frames.coin.frame.x += 1;
writeFile('broken', 'wrong-x.png', drawSheet(hash));
writeJson('broken', 'wrong-x.json', wrongX);

const wrongRotation = hashFile('wrong-rotation.png', rotated);
wrongRotation.frames.knight.rotated = false;
writeFile('broken', 'wrong-rotation.png', drawSheet(rotated));
writeJson('broken', 'wrong-rotation.json', wrongRotation);

const turnedBack = layOut(all, 24, ['torch'], 'counterclockwise');
writeFile('broken', 'turned-back.png', drawSheet(turnedBack));
writeJson('broken', 'turned-back.json', hashFile('turned-back.png', turnedBack));

const tooWide = hashFile('too-wide.png', hash);
tooWide.frames.knight.frame.w += 2;
tooWide.frames.knight.spriteSourceSize.w += 2;
writeFile('broken', 'too-wide.png', drawSheet(hash));
writeJson('broken', 'too-wide.json', tooWide);

const textNumber = hashFile('wrong-x.png', hash);
textNumber.frames.flag.frame.y = String(textNumber.frames.flag.frame.y);
writeJson('broken', 'text-number.json', textNumber);

// Aseprite's form with the animation's frames in the wrong order, and with a frame lasting
// longer than the .expect says.
const swapped = ['torch', 'knight', ...asepriteOrder.slice(2)];
const wrongOrder = asepriteFile('wrong-x.png', hash, swapped, durations, march);
writeJson('broken', 'aseprite-order.json', wrongOrder);
writeJson('broken', 'aseprite-order.json.expect', asepriteExpect);
const longer = { ...durations, torch: 160 };
const wrongDuration = asepriteFile('wrong-x.png', hash, asepriteOrder, longer, march);
writeJson('broken', 'aseprite-duration.json', wrongDuration);
writeJson('broken', 'aseprite-duration.json.expect', asepriteExpect);
