// Draws tavrolin-pack's CSS sprites in headless Chromium: packs a sprite folder (fx/spark.png
// cut into 16 x 16 frames) into sheets with a .css data file, trimmed and untrimmed, then
// loads a page with one element for each frame's class and checks each element: its size is
// the frame's visible box, its custom properties the untrimmed size and the box's place in it,
// and its screenshot (taken over no background) the sprite's pixels there, every one exactly.
//
// Usage: node css.mjs TAVROLIN_PACK SPRITES SCRATCH
// Exit status: 0 passed, 1 failed (each fault on a FAIL line), 77 skipped (no Node.js 20, no
// node_modules or no Chromium), with the reason.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium, launchChromium } from './lib/chromium.mjs';
import { decodePng } from './lib/png-reader.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const grids = { 'fx/spark': [16, 16] };
const origin = 'http://tavrolin.test';
const types = { '.css': 'text/css', '.png': 'image/png' };

function skip(reason) {
  console.log(`SKIP: ${reason}`);
  process.exit(77);
}

/// The frames the sprite folder makes: name, the sprite's URL, its grid cell or null.
function framesOf(sprites) {
  const frames = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(path.join(sprites, folder), { withFileTypes: true })) {
      const file = folder ? `${folder}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(file);
      if (!entry.name.endsWith('.png')) continue;
      const stem = file.slice(0, -4);
      const sprite = path.join(sprites, file);
      if (!grids[stem]) {
        frames.push({ name: stem, sprite, cell: null });
        continue;
      }
      for (let cell = 0; cell < 4; cell++) {
        const [gridW, gridH] = grids[stem];
        frames.push({ name: `${stem}_${cell}`, sprite, cell, gridW, gridH });
      }
    }
  };
  walk('');
  return frames;
}

const html = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function pageOf(css, frames, prefix) {
  const elements = frames.map((f) => `<div class="${html(prefix + f.name)}"></div>`).join('\n');
  return `<!doctype html><meta charset="utf-8"><title>CSS sprites</title>
<link rel="stylesheet" href="/out/${css}">
<style>body { margin: 0; } body > div { margin: 3px; }</style>
${elements}
`;
}

/// Serves the page and the scratch folder (/out/).
async function route(context, folders, page) {
  await context.route(`${origin}/**`, async (request) => {
    const url = decodeURIComponent(new URL(request.request().url()).pathname);
    if (url === '/index.html') {
      return request.fulfill({ contentType: 'text/html', body: page.text });
    }
    const prefix = Object.keys(folders).find((p) => url.startsWith(p));
    const root = prefix && path.resolve(folders[prefix]);
    const file = root && path.resolve(root, url.slice(prefix.length));
    const inside = file && file.startsWith(root + path.sep);
    if (!inside || !fs.existsSync(file)) return request.fulfill({ status: 404, body: 'not found' });
    const contentType = types[path.extname(file)] ?? 'application/octet-stream';
    request.fulfill({ contentType, body: fs.readFileSync(file) });
  });
}

/// The frame's untrimmed pixels: its sprite file, or its cell of a grid-cut one, as
/// {image, x0, y0, w, h}.
function cellOf(frame, images) {
  images[frame.sprite] ??= decodePng(fs.readFileSync(frame.sprite));
  const image = images[frame.sprite];
  if (frame.cell === null) return { image, x0: 0, y0: 0, w: image.width, h: image.height };
  const across = Math.floor(image.width / frame.gridW);
  const x0 = (frame.cell % across) * frame.gridW;
  const y0 = Math.floor(frame.cell / across) * frame.gridH;
  return { image, x0, y0, w: frame.gridW, h: frame.gridH };
}

const pixelAt = (image, x, y) => {
  const at = (y * image.width + x) * 4;
  return Array.from(image.data.subarray(at, at + 4));
};
const hex = (rgba) => '#' + rgba.map((v) => v.toString(16).padStart(2, '0')).join('');

/// A colour as the browser shows it: stored premultiplied by its alpha (each channel to the
/// nearest of 0 to 255), then divided back out for the screenshot by multiplying with the
/// alpha's reciprocal in 8.24 fixed point, truncated, and rounding, as Chromium's Skia does. A
/// partly clear pixel's colour moves by that rounding, and exactly by it.
function throughPremultiplied(rgba) {
  const a = rgba[3];
  if (a === 0 || a === 255) return rgba;
  const one = 2 ** 24;
  const reciprocal = Math.floor((255 * one) / a);
  const back = (p) => Math.floor((p * reciprocal + one / 2) / one);
  return [...rgba.slice(0, 3).map((c) => back(Math.round((c * a) / 255))), a];
}

/// The box of the cell's pixels whose alpha is above 0, relative to the cell.
function visibleBox(c) {
  let minX = Infinity, minY = Infinity, maxX = -1, maxY = -1;
  for (let y = 0; y < c.h; y++) {
    for (let x = 0; x < c.w; x++) {
      if (pixelAt(c.image, c.x0 + x, c.y0 + y)[3] === 0) continue;
      [minX, minY] = [Math.min(minX, x), Math.min(minY, y)];
      [maxX, maxY] = [Math.max(maxX, x), Math.max(maxY, y)];
    }
  }
  return { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
}

/// What the style sheet gave an element: its size and custom properties.
function styleOf(element) {
  const style = getComputedStyle(element);
  const box = element.getBoundingClientRect();
  const custom = ['--source-width', '--source-height', '--offset-x', '--offset-y'];
  const values = custom.map((name) => style.getPropertyValue(name).trim());
  return { width: box.width, height: box.height, custom: values };
}

/// The problems of one frame's element: its style and its screenshot against the sprite.
async function checkElement(element, frame, trimmed, images) {
  const cell = cellOf(frame, images);
  const box = trimmed ? visibleBox(cell) : { x: 0, y: 0, w: cell.w, h: cell.h };
  const style = await element.evaluate(styleOf);
  if (style.width !== box.w || style.height !== box.h)
    return [[`is ${style.width} x ${style.height}, its box ${box.w} x ${box.h}`], 0];
  const cut = box.w !== cell.w || box.h !== cell.h;
  const want = cut ? [`${cell.w}px`, `${cell.h}px`, `${box.x}px`, `${box.y}px`] : ['', '', '', ''];
  if (want.join() !== style.custom.join())
    return [[`custom properties ${style.custom} are not ${want}`], 0];
  const drawn = decodePng(await element.screenshot({ omitBackground: true }));
  if (drawn.width !== box.w || drawn.height !== box.h)
    return [[`draws ${drawn.width} x ${drawn.height}`], 0];
  let differing = 0, first = null;
  for (let y = 0; y < box.h; y++) {
    for (let x = 0; x < box.w; x++) {
      const sprite = pixelAt(cell.image, cell.x0 + box.x + x, cell.y0 + box.y + y);
      const want = throughPremultiplied(sprite);
      const got = pixelAt(drawn, x, y);
      // A clear pixel's colour is not drawn: only its alpha counts.
      const same = want[3] === 0 ? got[3] === 0 : got.every((v, k) => v === want[k]);
      if (same) continue;
      differing++;
      first ??= `pixel (${x},${y}) is ${hex(got)}, the sprite's ${hex(sprite)} shows ${hex(want)}`;
    }
  }
  return [first ? [`${first} (${differing} of ${box.w * box.h} differ)`] : [], box.w * box.h];
}

/// The faults of one run's page, and how many pixels it compared.
async function checkRun(context, page, run, frames) {
  const tab = await context.newPage();
  const errors = [];
  tab.on('pageerror', (e) => errors.push(e.message));
  tab.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.text = pageOf(run.css, frames, run.prefix);
  await tab.goto(`${origin}/index.html`);
  const faults = [], images = {};
  let compared = 0;
  const elements = await tab.$$('body > div');
  for (let i = 0; i < frames.length; i++) {
    const [problems, pixels] = await checkElement(elements[i], frames[i], run.trimmed, images);
    for (const problem of problems) faults.push(`${run.name}: ${frames[i].name}: ${problem}`);
    compared += pixels;
  }
  for (const error of errors) faults.push(`${run.name}: the page: ${error}`);
  await tab.close();
  return { faults, compared };
}

async function main() {
  const [pack, sprites, out] = process.argv.slice(2);
  if (!out) {
    console.error('usage: node css.mjs TAVROLIN_PACK SPRITES SCRATCH');
    process.exit(2);
  }
  const major = Number(process.versions.node.split('.')[0]);
  if (major < 20) skip(`Node.js ${process.versions.node} is too old: the test needs 20`);
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
  } catch {
    const modules = path.join(here, 'node_modules');
    skip(`${modules} is missing or incomplete: run scripts/install-engines.sh`);
  }
  const executable = findChromium();
  if (!executable) {
    skip('no chromium on PATH (or in $CHROMIUM): scripts/install-deps.sh browser installs it');
  }

  fs.rmSync(out, { recursive: true, force: true });
  const runs = [
    // Sheets of 64 x 64, so that one style sheet names several; class names as the frames'.
    { name: 'trimmed', trimmed: true, prefix: '', options: ['--trim', '--max-size', '64'] },
    { name: 'whole', trimmed: false, prefix: 'sprite-', options: ['--css-prefix', 'sprite-'] },
  ];
  for (const run of runs) {
    fs.mkdirSync(path.join(out, run.name, 'css'), { recursive: true });
    run.css = `${run.name}/css/sprites.css`;
    const args = ['-q', '--truecolor', '--padding', '1', '--grid', `16x16:${sprites}/fx/spark.png`];
    args.push(...run.options, '--sheet', path.join(out, run.name, 'sheet.png'));
    args.push('--data', path.join(out, run.css), sprites);
    execFileSync(pack, args, { stdio: 'inherit' });
  }
  const sheets = fs.readdirSync(path.join(out, 'trimmed')).filter((f) => f.endsWith('.png'));
  const frames = framesOf(sprites);
  const page = { text: '' };
  const browser = await launchChromium(chromium, executable);
  let faults = sheets.length > 1 ? [] : ['trimmed: one sheet: the run must make several'];
  let compared = 0;
  try {
    await route(browser.context, { '/out/': out }, page);
    for (const run of runs) {
      const result = await checkRun(browser.context, page, run, frames);
      faults = faults.concat(result.faults);
      compared += result.compared;
    }
  } finally {
    await browser.close();
  }
  for (const fault of faults) console.log(`FAIL: ${fault}`);
  if (faults.length) process.exit(1);
  console.log(`PASS: ${frames.length} frames in each of ${runs.length} runs, ${compared} pixels ` +
              `exact, the trimmed run's from ${sheets.length} sheets`);
}

main().catch((error) => {
  console.log(`FAIL: ${error.message}`);
  process.exit(1);
});
