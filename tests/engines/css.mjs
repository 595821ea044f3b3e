// Draws tavrolin-pack's CSS sprites in headless Chromium: packs a sprite folder (fx/spark.png
// cut into 16 x 16 frames) into sheets with a .css data file, trimmed and untrimmed, then
// loads a page with one element for each frame's class and checks each element: its size is
// the frame's visible box, its custom properties the untrimmed size and the box's place in it,
// and its screenshot the sprite's pixels there.
//
// Usage: node css.mjs TAVROLIN_PACK SPRITES SCRATCH
// Exit status: 0 passed, 1 failed (each fault on a FAIL line), 77 skipped (no Node.js 20, no
// node_modules or no Chromium), with the reason.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium, launchChromium } from './lib/chromium.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const grids = { 'fx/spark': [16, 16] };
const origin = 'http://tavrolin.test';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };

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
      const sprite = `/sprites/${file.split('/').map(encodeURIComponent).join('/')}`;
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
<script src="/page/css-check.js"></script>
${elements}
`;
}

/// Serves the page, the scratch folder (/out/), the sprites (/sprites/) and css-page (/page/).
async function route(context, folders, page) {
  await context.route(`${origin}/**`, async (request) => {
    const url = decodeURIComponent(new URL(request.request().url()).pathname);
    if (url === '/index.html') return request.fulfill({ contentType: 'text/html', body: page.text });
    const prefix = Object.keys(folders).find((p) => url.startsWith(p));
    const file = prefix && path.join(folders[prefix], url.slice(prefix.length));
    if (!file || !fs.existsSync(file)) return request.fulfill({ status: 404, body: 'not found' });
    request.fulfill({ contentType: types[path.extname(file)] ?? 'application/octet-stream', body: fs.readFileSync(file) });
  });
}

/// The faults of one run's page, and how many frames and pixels it checked.
async function checkRun(context, page, run, frames) {
  const tab = await context.newPage();
  const errors = [];
  tab.on('pageerror', (e) => errors.push(e.message));
  tab.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.text = pageOf(run.css, frames, run.prefix);
  await tab.goto(`${origin}/index.html`);
  await tab.waitForLoadState('load');
  const faults = [], sprites = {};
  let compared = 0, passed = 0;
  const elements = await tab.$$('body > div');
  for (let i = 0; i < frames.length; i++) {
    const frame = { ...frames[i], trimmed: run.trimmed };
    const label = `${run.name}: ${frame.name}`;
    const style = await elements[i].evaluate((e) => window.cssChecks.styleOf(e));
    let shot = null;
    if (style.width > 0 && style.height > 0) {
      const png = await elements[i].screenshot({ omitBackground: true, animations: 'disabled' });
      shot = `data:image/png;base64,${png.toString('base64')}`;
    }
    const result = await tab.evaluate(
      async ([f, s, p]) => window.cssChecks.checkFrame(f, s, p, (window.sprites ??= {})),
      [frame, style, shot],
    );
    for (const problem of result.problems) faults.push(`${label}: ${problem}`);
    compared += result.compared, passed += result.passed;
  }
  for (const error of errors) faults.push(`${run.name}: the page: ${error}`);
  await tab.close();
  return { faults, compared, passed, sprites };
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
    skip(`${path.join(here, 'node_modules')} is missing or incomplete: run scripts/install-engines.sh`);
  }
  const executable = findChromium();
  if (!executable) skip('no chromium on PATH (or in $CHROMIUM): scripts/install-deps.sh browser installs it');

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
  let compared = 0, passed = 0;
  try {
    await route(browser.context, { '/out/': out, '/sprites/': sprites, '/page/': path.join(here, 'css-page') }, page);
    for (const run of runs) {
      const result = await checkRun(browser.context, page, run, frames);
      faults = faults.concat(result.faults);
      compared += result.compared, passed += result.passed;
    }
  } finally {
    await browser.close();
  }
  for (const fault of faults) console.log(`FAIL: ${fault}`);
  if (faults.length) process.exit(1);
  console.log(`PASS: ${frames.length} frames in ${runs.length} runs, ${compared} pixels exact ` +
              `(${passed} partly transparent ones passed over), from ${sheets.length} sheets`);
}

main().catch((error) => {
  console.log(`FAIL: ${error.message}`);
  process.exit(1);
});
