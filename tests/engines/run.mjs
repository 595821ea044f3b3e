// Checks that real engines read tavrolin-pack's sheets and data files as they are meant to:
// Phaser 3 and PixiJS 8 load every data file of a folder in headless Chromium; every frame
// they made is checked against the data file and drawn alone, and its pixels are compared
// with its sprite when the sprite folder has <frame name>.png, else with the sheet. Phaser
// makes the animations of an Aseprite file with createFromAseprite, each checked against
// its .expect: its frames' sprites in order and their durations. Only a
// sprite shows a frame cut from the wrong place, so give one where you can; the comparison is
// exact, so the sheets must keep the sprites' colours (truecolor, or few colours).
//
// Usage: node run.mjs <folder of sheets and data files> [<folder of sprites>]
// Exit status: 0 when every check passed, 1 when one failed (each on a FAIL line naming the
// engine, the file and the frame), 2 for a wrong command line, 77 when this machine cannot
// run it (no Node.js 20, no node_modules, no Chromium or no WebGL), with the reason.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { findChromium, launchChromium } from './lib/chromium.mjs';
import { readDataFiles } from './lib/data-files.mjs';
import { serve } from './lib/http-server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, 'node_modules');
const timeoutSeconds = 240;

const engines = [
  { name: 'phaser', library: 'phaser/dist/phaser.min.js', check: 'phaser-check.js' },
  { name: 'pixi', library: 'pixi.js/dist/pixi.min.js', check: 'pixi-check.js' },
];

function skip(reason) {
  console.log(`SKIP: ${reason}`);
  process.exit(77);
}

function fail(reason) {
  console.log(`FAIL: ${reason}`);
  process.exit(1);
}

const encodePath = (file) => file.split('/').map(encodeURIComponent).join('/');

/// What the pages get: the files that can be checked, with the URLs of their files, and a
/// canvas size that holds every frame untrimmed.
function planOf(dataFiles) {
  const checkable = (f) => f.form && f.frames.every((frame) => frame.problems.length === 0);
  const spriteUrl = (frame) => ({
    ...frame,
    sprite: frame.sprite && `/sprites/${encodePath(frame.sprite)}`,
  });
  const files = dataFiles.filter(checkable).map((f) => ({
    file: f.file,
    form: f.form,
    expect: f.expect,
    url: `/sheets/${encodePath(f.file)}`,
    folderUrl: '/sheets/',
    sheets: f.sheets.map((s) => ({ ...s, url: `/sheets/${encodePath(s.image)}` })),
    frames: f.frames.map(spriteUrl),
    animations: f.animations?.map((a) => ({ ...a, frames: a.frames.map(spriteUrl) })) ?? null,
  }));
  const frames = files.flatMap((f) => f.frames);
  const width = Math.max(1, ...frames.map((f) => f.sourceW));
  const height = Math.max(1, ...frames.map((f) => f.sourceH));
  return { files, width, height };
}

function pageOf(engine) {
  return `<!doctype html><meta charset="utf-8"><title>${engine.name}</title>
<script src="/modules/${engine.library}"></script>
<script src="/page/frame-checks.js"></script>
<script src="/page/${engine.check}"></script>
`;
}

/// Runs one engine's page over the plan: {files: [{file, problems, frames, note}]}, or
/// {error} when the page itself broke.
async function runEngine(context, url, engine, plan) {
  const page = await context.newPage();
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  try {
    await page.goto(`${url}/${engine.name}.html`);
    return await page.evaluate((p) => window.checkEngine(p), plan);
  } catch (error) {
    return { error: [error.message.split('\n')[0], ...pageErrors].join('; ') };
  } finally {
    await page.close();
  }
}

async function hasWebGl(context) {
  const page = await context.newPage();
  const found = await page.evaluate(() => !!document.createElement('canvas').getContext('webgl2'));
  await page.close();
  return found;
}

const counts = { passed: 0, failed: 0, skipped: 0 };

/// A frame as the FAIL lines name it: its key, and the sprite's name where its key is a place.
const shownName = (frame) =>
  frame.label === undefined ? `"${frame.name}"` : `"${frame.name}" (${frame.label})`;

/// Prints one engine's line for a file and a FAIL line for each of its problems.
function report(engine, file, checked) {
  if (!checked) return;
  const passed = checked.frames.filter((f) => f.status === 'passed').length;
  const skipped = checked.frames.filter((f) => f.status === 'skipped').length;
  const failed = checked.frames.length - passed - skipped + (checked.problems.length ? 1 : 0);
  let line = `  ${engine.name}: ${passed} checked`;
  if (failed) line += `, ${failed} failed`;
  if (skipped) line += `, ${skipped} left out`;
  console.log(line + (checked.note ? ` (${checked.note})` : ''));
  const where = `${engine.name} ${file.file}`;
  for (const problem of checked.problems) console.log(`FAIL ${where}: ${problem}`);
  for (const frame of checked.frames) {
    const name = shownName(file.frames.find((f) => f.name === frame.name) ?? frame);
    for (const problem of frame.problems) console.log(`FAIL ${where} ${name}: ${problem}`);
  }
  counts.passed += passed;
  counts.failed += failed;
  counts.skipped += skipped;
}

/// Prints the file's line and a FAIL line for each problem of the data file itself.
function reportDataFile(file) {
  if (file.form) {
    const withSprite = file.frames.filter((f) => f.sprite).length;
    const sheets = file.sheets.length === 1 ? '1 sheet' : `${file.sheets.length} sheets`;
    const frames = `${file.frames.length} frames (${withSprite} with a sprite)`;
    console.log(`${file.file}: ${file.form}, ${sheets}, ${frames}`);
  } else {
    console.log(`${file.file}: not a data file that can be checked`);
  }
  for (const problem of file.problems) console.log(`FAIL data ${file.file} ${problem}`);
  for (const frame of file.frames) {
    for (const problem of frame.problems) {
      console.log(`FAIL data ${file.file} ${shownName(frame)}: ${problem}`);
    }
  }
  counts.failed += file.problems.length + file.frames.filter((f) => f.problems.length).length;
}

/// The Playwright module and the browser, or a skip when this machine has not got them.
async function browserOrSkip() {
  const major = Number(process.versions.node.split('.')[0]);
  if (major < 20) skip(`Node.js ${process.versions.node} is too old: the engine test needs 20`);
  let chromium;
  try {
    ({ chromium } = await import('playwright-core'));
    for (const engine of engines) fs.accessSync(path.join(modules, engine.library));
  } catch {
    skip(`${modules} is missing or incomplete: run scripts/install-engines.sh`);
  }
  const executable = findChromium();
  if (!executable) {
    skip("no chromium on PATH (or in $CHROMIUM): scripts/install-deps.sh browser installs it");
  }
  return { chromium, executable };
}

async function main(argv) {
  if (argv.length < 1 || argv.length > 2) {
    console.error('usage: node run.mjs <folder of sheets and data files> [<folder of sprites>]');
    process.exit(2);
  }
  const [folder, spriteFolder = null] = argv.map((a) => path.resolve(a));
  for (const f of [folder, spriteFolder]) {
    const isFolder = f && fs.statSync(f, { throwIfNoEntry: false })?.isDirectory();
    if (f && !isFolder) fail(`${f} is not a folder`);
  }
  const { chromium, executable } = await browserOrSkip();
  const dataFiles = readDataFiles(folder, spriteFolder);
  if (dataFiles.length === 0) fail(`${folder} holds no data file (*.json)`);
  const plan = planOf(dataFiles);

  const routes = { '/modules/': modules, '/page/': path.join(here, 'page'), '/sheets/': folder };
  if (spriteFolder) routes['/sprites/'] = spriteFolder;
  const pages = Object.fromEntries(engines.map((e) => [`/${e.name}.html`, pageOf(e)]));
  const server = await serve(routes, pages);
  const browser = await launchChromium(chromium, executable);
  const results = new Map();
  let webGl = false;
  try {
    webGl = await hasWebGl(browser.context);
    for (const engine of webGl ? engines : []) {
      results.set(engine, await runEngine(browser.context, server.url, engine, plan));
    }
  } finally {
    await browser.close();
    await server.close();
  }
  if (!webGl) skip(`${executable} gives no WebGL 2 here`);

  for (const [engine, result] of results) {
    if (!result.error) continue;
    console.log(`FAIL ${engine.name}: its page broke: ${result.error}`);
    counts.failed++;
  }
  for (const file of dataFiles) {
    reportDataFile(file);
    for (const [engine, result] of results) {
      report(engine, file, result.files?.find((f) => f.file === file.file));
    }
  }
  const { passed, failed, skipped } = counts;
  console.log(`engines: ${passed} passed, ${failed} failed, ${skipped} skipped`);
  return counts.failed === 0 ? 0 : 1;
}

setTimeout(() => fail(`not done after ${timeoutSeconds} seconds`), timeoutSeconds * 1000).unref();
main(process.argv.slice(2)).then(
  (status) => process.exit(status),
  (error) => fail(error.stack ?? String(error)),
);
