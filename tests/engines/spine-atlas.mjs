// Checks that the Spine runtime reads tavrolin-pack's .atlas as it is meant to: spine-core's
// own TextureAtlas parses the file, and every region is drawn as spine-core's RegionAttachment
// draws it (its corners and texture coordinates, so a turned region is turned the runtime's
// way) and compared pixel for pixel with its sprite file. The regions must be exactly the
// sprites' frames, named and indexed as libGDX's findRegions reads animations (or, with
// --no-animations, by their full names, which a Spine sequence then finds frame by frame),
// and the pages must be the sheets beside the .atlas, of their size.
//
// Usage: node spine-atlas.mjs ATLAS SPRITES [--grid NAME=WxH]... [--no-animations]
//                             [--min-pages N]
//   NAME=WxH: the sprite NAME (its path under SPRITES without ".png") was cut into W x H cells,
//   named NAME_0, NAME_1, ... row by row, as tavrolin-pack's --grid cuts it.
// Exit status: 0 when every check passed, 1 when one failed (each on a FAIL line naming the
// region), 2 for a wrong command line, 77 when node_modules lacks spine-core or pngjs.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, 'node_modules');

function skip(reason) {
  console.log(`SKIP: ${reason}`);
  process.exit(77);
}

function usage(reason) {
  console.error(`spine-atlas.mjs: ${reason}`);
  process.exit(2);
}

async function load(name, file) {
  const at = path.join(modules, name, file);
  if (!fs.existsSync(at)) skip(`${name} is not installed (scripts/install-engines.sh)`);
  return import(at);
}

function parseArgs(argv) {
  const options = { grids: new Map(), animations: true, minPages: 1, files: [] };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === '--no-animations') options.animations = false;
    else if (arg === '--grid' || arg === '--min-pages') {
      const value = argv[++i];
      if (value === undefined) usage(`${arg} needs a value`);
      if (arg === '--min-pages') options.minPages = Number(value);
      else {
        const m = /^(.+)=(\d+)x(\d+)$/.exec(value);
        if (!m) usage(`--grid ${value} is not NAME=WxH`);
        options.grids.set(m[1], { w: Number(m[2]), h: Number(m[3]) });
      }
    } else options.files.push(arg);
  }
  if (options.files.length !== 2) usage('give ATLAS and SPRITES');
  return options;
}

/// Every .png under `folder`, by its path relative to it without ".png", sorted.
function spriteNames(folder, under = '') {
  const names = [];
  for (const entry of fs.readdirSync(path.join(folder, under), { withFileTypes: true })) {
    const relative = under ? `${under}/${entry.name}` : entry.name;
    if (entry.isDirectory()) names.push(...spriteNames(folder, relative));
    else if (entry.name.endsWith('.png')) names.push(relative.slice(0, -4));
  }
  return names.sort();
}

function cut(image, x, y, w, h) {
  const data = Buffer.alloc(w * h * 4);
  for (let row = 0; row < h; row++) {
    image.data.copy(data, row * w * 4, ((y + row) * image.width + x) * 4,
      ((y + row) * image.width + x + w) * 4);
  }
  return { width: w, height: h, data };
}

const isEmpty = (image) => image.data.every((_, i) => i % 4 !== 3 || image.data[i] === 0);

/// The frames the sprites make: { name, image }, a grid's cells row by row, empty cells left
/// out as the packer leaves them out.
function expectedFrames(folder, grids, PNG) {
  const frames = [];
  for (const name of spriteNames(folder)) {
    const image = PNG.sync.read(fs.readFileSync(path.join(folder, `${name}.png`)));
    const grid = grids.get(name);
    if (!grid) {
      frames.push({ name, image });
      continue;
    }
    const columns = Math.floor(image.width / grid.w), rows = Math.floor(image.height / grid.h);
    for (let k = 0; k < columns * rows; k++) {
      const cell = cut(image, (k % columns) * grid.w, Math.floor(k / columns) * grid.h, grid.w,
        grid.h);
      if (!isEmpty(cell)) frames.push({ name: `${name}_${k}`, image: cell });
    }
  }
  return frames;
}

/// Sets each frame's region name and index (null for none): an animation (two or more frames
/// named a stem and a number, "_" or "-" between them dropped) names its frames by the stem,
/// indexed by their number. Returns the animations: name -> frame names by number.
function nameRegions(frames, animations) {
  const groups = new Map();
  for (const frame of frames) {
    frame.region = frame.name;
    frame.index = null;
    const m = /^(.*?)(\d+)$/.exec(frame.name);
    if (!m) continue;
    const stem = m[1].replace(/[_-]$/, '');
    if (stem === '' || stem.endsWith('/')) continue;
    if (!groups.has(stem)) groups.set(stem, []);
    groups.get(stem).push({ frame, number: Number(m[2]) });
  }
  const found = new Map();
  if (!animations) return found;
  for (const [stem, members] of groups) {
    if (members.length < 2) continue;
    for (const { frame, number } of members) {
      frame.region = stem;
      frame.index = number;
    }
    members.sort((a, b) => a.number - b.number);
    found.set(stem, members.map((m) => m.frame.name));
  }
  return found;
}

const pixelAt = (image, x, y) => image.data.subarray((y * image.width + x) * 4,
  (y * image.width + x) * 4 + 4);
const samePixel = (a, b) => (a[3] === 0 && b[3] === 0) || a.every((v, i) => v === b[i]);
const shown = (p) => `(${Array.from(p).join(',')})`;

/// The problems of drawing `region` as a RegionAttachment of its original size, compared with
/// the frame's sprite: each pixel inside the drawn quad samples the page where the
/// attachment's texture coordinates say; each one outside must be transparent in the sprite.
function drawProblems(region, page, sprite, RegionAttachment) {
  const attachment = new RegionAttachment(region.name, region.name);
  attachment.region = region;
  attachment.width = region.originalWidth;
  attachment.height = region.originalHeight;
  attachment.updateRegion();
  const { offset: o, uvs } = attachment;
  // Corners: 0 bottom-left, 1 top-left, 3 bottom-right, in the attachment's y-up space.
  const W = sprite.width, H = sprite.height;
  for (let py = 0; py < H; py++) {
    for (let px = 0; px < W; px++) {
      const lx = -W / 2 + px + 0.5, ly = H / 2 - py - 0.5;
      const s = (lx - o[0]) / (o[6] - o[0]), t = (ly - o[1]) / (o[3] - o[1]);
      const want = pixelAt(sprite, px, py);
      if (s < 0 || s > 1 || t < 0 || t > 1) {
        if (want[3] !== 0) return [`sprite pixel (${px},${py}) ${shown(want)} is not drawn`];
        continue;
      }
      const u = uvs[0] + s * (uvs[6] - uvs[0]) + t * (uvs[2] - uvs[0]);
      const v = uvs[1] + s * (uvs[7] - uvs[1]) + t * (uvs[3] - uvs[1]);
      const tx = Math.floor(u * page.width), ty = Math.floor(v * page.height);
      if (tx < 0 || ty < 0 || tx >= page.width || ty >= page.height) {
        return [`pixel (${px},${py}) samples (${tx},${ty}), outside its page`];
      }
      const got = pixelAt(page, tx, ty);
      if (!samePixel(got, want)) {
        return [`pixel (${px},${py}) is ${shown(got)} from page (${tx},${ty}), its sprite's ` +
          `is ${shown(want)}`];
      }
    }
  }
  return [];
}

/// The problems of the pages: each a PNG beside the atlas, of the size the page gives, with
/// the filter and wrap the writer means.
function pageProblems(atlas, folder, spine, PNG, options) {
  const problems = [];
  const images = new Map();
  if (atlas.pages.length < options.minPages) {
    problems.push(`${atlas.pages.length} pages, fewer than ${options.minPages}`);
  }
  for (const page of atlas.pages) {
    const file = path.join(folder, page.name);
    if (!fs.existsSync(file)) {
      problems.push(`page ${page.name}: no such file beside the atlas`);
      continue;
    }
    const image = PNG.sync.read(fs.readFileSync(file));
    images.set(page, image);
    if (page.width !== image.width || page.height !== image.height) {
      problems.push(`page ${page.name}: size ${page.width}x${page.height}, the PNG is ` +
        `${image.width}x${image.height}`);
    }
    const { Nearest } = spine.TextureFilter, { ClampToEdge } = spine.TextureWrap;
    if (page.minFilter !== Nearest || page.magFilter !== Nearest) {
      problems.push(`page ${page.name}: filter ${page.minFilter},${page.magFilter}, not Nearest`);
    }
    if (page.uWrap !== ClampToEdge || page.vWrap !== ClampToEdge) {
      problems.push(`page ${page.name}: it repeats`);
    }
    if (page.pma) problems.push(`page ${page.name}: pma, though the sheets are not premultiplied`);
  }
  return { problems, images };
}

/// The problems of the regions: each one frame's, named, indexed, sized and drawn as that
/// frame, every frame once.
function regionProblems(atlas, frames, images, spine) {
  const problems = [];
  const unseen = new Set(frames);
  for (const region of atlas.regions) {
    const key = `${region.name} index ${region.index}`;
    // spine-core reads a region without "index" as index 0.
    const frame = frames.find((f) => unseen.has(f) && f.region === region.name &&
      (f.index ?? 0) === region.index);
    if (!frame) {
      problems.push(`region ${key}: no frame of the sprites is named so, or two regions are`);
      continue;
    }
    unseen.delete(frame);
    const where = `region ${key} (${frame.name})`;
    const { width, height } = frame.image;
    if (region.originalWidth !== width || region.originalHeight !== height) {
      problems.push(`${where}: original size ${region.originalWidth}x${region.originalHeight}, ` +
        `its sprite is ${width}x${height}`);
      continue;
    }
    if (region.degrees !== 0 && region.degrees !== 90) {
      problems.push(`${where}: rotate ${region.degrees}, which a region attachment cannot draw`);
      continue;
    }
    const page = images.get(region.page);
    if (!page) continue;
    for (const p of drawProblems(region, page, frame.image, spine.RegionAttachment)) {
      problems.push(`${where}: ${p}`);
    }
  }
  for (const frame of unseen) problems.push(`frame ${frame.name}: no region`);
  return problems;
}

/// The problems of the animations: the regions of each name, by index as libGDX's findRegions
/// orders them, are the animation's frames in order. Without animations, a Spine sequence of
/// each (its path the stem, its frames numbered from the first) finds those frames' regions.
function animationProblems(atlas, frames, animations, spine, Sequence, options) {
  const problems = [];
  const regionOf = (name) => frames.find((f) => f.name === name);
  for (const [stem, names] of animations) {
    const found = atlas.regions.filter((r) => r.name === stem).sort((a, b) => a.index - b.index);
    const want = names.map((n) => regionOf(n).index);
    const got = found.map((r) => r.index);
    if (JSON.stringify(got) !== JSON.stringify(want)) {
      const [gotText, wantText] = [got, want].map((list) => JSON.stringify(list));
      problems.push(`animation ${stem}: indexes ${gotText}, not ${wantText}`);
    }
  }
  if (!options.animations) problems.push(...sequenceProblems(atlas, frames, spine, Sequence));
  return problems;
}

// Loads every run of full names NAME_0, NAME_1, ... as a Spine sequence through the runtime's
// AtlasAttachmentLoader and checks that it finds each frame's region; counts them in
// sequencesLoaded.
let sequencesLoaded = 0;
function sequenceProblems(atlas, frames, spine, Sequence) {
  const problems = [];
  const starts = frames.filter((f) => /_0$/.test(f.name));
  for (const first of starts) {
    const base = first.name.slice(0, -1);
    let count = 0;
    while (frames.some((f) => f.name === `${base}${count}`)) count++;
    if (count < 2) continue;
    const sequence = new Sequence(count);
    const loader = new spine.AtlasAttachmentLoader(atlas);
    try {
      loader.newRegionAttachment(null, base, base, sequence);
    } catch (error) {
      problems.push(`sequence ${base}: ${error.message}`);
      continue;
    }
    sequencesLoaded++;
    sequence.regions.forEach((region, i) => {
      if (region.name === `${base}${i}`) return;
      problems.push(`sequence ${base}: frame ${i} is ${region.name}`);
    });
  }
  return problems;
}

const options = parseArgs(process.argv.slice(2));
const spine = await load('@esotericsoftware/spine-core', 'dist/index.js');
// The runtime's index leaves Sequence out; its module is the one the loader uses.
const { Sequence } = await load('@esotericsoftware/spine-core', 'dist/attachments/Sequence.js');
const { PNG } = (await load('pngjs', 'lib/png.js')).default;
const [atlasFile, spritesFolder] = options.files;
const atlas = new spine.TextureAtlas(fs.readFileSync(atlasFile, 'utf8'));
const frames = expectedFrames(spritesFolder, options.grids, PNG);
const animations = nameRegions(frames, options.animations);
const pages = pageProblems(atlas, path.dirname(atlasFile), spine, PNG, options);
const problems = [
  ...pages.problems,
  ...regionProblems(atlas, frames, pages.images, spine),
  ...animationProblems(atlas, frames, animations, spine, Sequence, options),
];
for (const problem of problems) console.log(`FAIL: ${atlasFile}: ${problem}`);
if (problems.length > 0) process.exit(1);
const turned = atlas.regions.filter((r) => r.degrees === 90).length;
const grouped = options.animations ? `${animations.size} animations by index`
  : `${sequencesLoaded} sequences by full name`;
console.log(`PASS: ${atlasFile}: spine-core read ${atlas.regions.length} regions (${turned} ` +
  `turned) on ${atlas.pages.length} page(s), ${grouped}, every pixel as drawn`);
