// Runs run.mjs over fixtures/broken, whose sheets and data files have one fault each, and
// checks that it exits 1 and prints exactly broken-expected.txt: a check that no longer sees
// its fault would let broken sheets through the engine test unnoticed.
// Usage: node broken.mjs   Exit status: 0 as expected, 1 otherwise, 77 when run.mjs skips.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const broken = path.join(here, 'fixtures', 'broken');
const sprites = path.join(here, 'fixtures', 'sprites');
const run = spawnSync(process.execPath, [path.join(here, 'run.mjs'), broken, sprites], {
  encoding: 'utf8',
});
if (run.status === 77) {
  process.stdout.write(run.stdout);
  process.exit(77);
}
const expected = fs.readFileSync(path.join(here, 'broken-expected.txt'), 'utf8');
if (run.status === 1 && run.stdout === expected) {
  console.log('broken: every fault reported as expected');
  process.exit(0);
}
console.log(`broken: run.mjs exited ${run.status} (expected 1) and printed:`);
process.stdout.write(run.stdout + run.stderr);
const got = run.stdout.split('\n');
const missing = expected.split('\n').filter((line) => !got.includes(line));
if (missing.length) console.log(`broken: lines expected but not printed:\n${missing.join('\n')}`);
process.exit(1);
