// Checks the Godot 4 SpriteFrames text that tavrolin-pack writes, which no Godot 4 here can
// load, by reading it as the format's documentation describes it (read-tres.mjs): its header
// and load_steps, its resources' ids and types, every reference resolving, and the facts that
// Godot 3 checked in the Godot 3 text of the same run (check_frames.gd): the same animations,
// each frame's sheet, region and margin equal, and each frame's time, which Godot 4 gives as
// its duration over the animation's speed.
//   node check-text.mjs GODOT4.tres GODOT3.tres EXPECT.json FPS
import fs from 'node:fs';
import { readTres } from './read-tres.mjs';

const [file4, file3, expectFile, fpsText] = process.argv.slice(2);
const fps = Number(fpsText);
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'PASS' : 'FAIL'}: ${what}`);
  if (!ok) failures++;
  return ok;
};

// The resource's animations: name -> [{sheet, region, margin, ms}], with the checks of its
// structure that do not depend on the version's spelling.
function framesOf(file, godot4) {
  const sections = readTres(fs.readFileSync(file, 'utf8'));
  const [head] = sections;
  check(head.tag.name === 'gd_resource' && head.tag.attributes.type === 'SpriteFrames',
    `${file}: a SpriteFrames resource`);
  check(head.tag.attributes.format?.number === (godot4 ? 3 : 2), `${file}: format ${godot4 ? 3 : 2}`);
  const ext = new Map(), sub = new Map();
  const idOk = (id) => (godot4 ? typeof id === 'string' : Number.isInteger(id?.number));
  for (const s of sections.slice(1, -1)) {
    const { id, type, path } = s.tag.attributes;
    const table = s.tag.name === 'ext_resource' ? ext : s.tag.name === 'sub_resource' ? sub : null;
    if (!check(table && idOk(id), `${file}: [${s.tag.name}] has an id of its version`)) continue;
    const key = godot4 ? id : id.number;
    check(!table.has(key), `${file}: ${s.tag.name} id ${key} is unique`);
    table.set(key, table === ext ? { type, path } : { type, ...s.properties });
  }
  check(head.tag.attributes.load_steps?.number === ext.size + sub.size + 1,
    `${file}: load_steps ${head.tag.attributes.load_steps?.number} is its ${ext.size + sub.size} resources + 1`);
  const resolve = (ref, type, table) => {
    const key = godot4 ? ref?.args?.[0] : ref?.args?.[0]?.number;
    check(ref?.type === type && table.has(key), `${file}: ${type} ${key} resolves`);
    return table.get(key);
  };
  const rect = (r) => (r?.type === 'Rect2' ? r.args.map((a) => a.number) : null);
  const resource = sections.at(-1);
  check(resource.tag.name === 'resource', `${file}: ends with [resource]`);
  const animations = new Map();
  for (const a of resource.properties.animations ?? []) {
    const name = godot4 ? a.name?.stringName : a.name;
    check(typeof name === 'string', `${file}: '${name}' is a ${godot4 ? 'StringName' : 'string'}`);
    check(a.loop === true && a.speed?.float, `${file}: '${name}' loops, its speed a float`);
    check(!animations.has(name), `${file}: '${name}' is one animation`);
    animations.set(name, a.frames.map((f) => {
      const atlas = resolve(godot4 ? f.texture : f, 'SubResource', sub);
      const sheet = resolve(atlas?.atlas, 'ExtResource', ext);
      check(sheet?.type === (godot4 ? 'Texture2D' : 'Texture') && atlas?.type === 'AtlasTexture',
        `${file}: '${name}' frame is an AtlasTexture of a ${sheet?.type}`);
      const duration = godot4 ? f.duration?.number : 1;
      return { sheet: sheet?.path, region: rect(atlas?.region), margin: rect(atlas?.margin ?? null),
        ms: (1000 * duration) / a.speed.number };
    }));
  }
  return animations;
}

const expected = JSON.parse(fs.readFileSync(expectFile, 'utf8')).animations;
const godot4 = framesOf(file4, true);
const godot3 = framesOf(file3, false);
check([...godot4.keys()].sort().join('|') === expected.map((a) => a.name).sort().join('|'),
  `the animations are those expected: ${[...godot4.keys()].join(', ')}`);
const near = (a, b) => Math.abs(a - b) < 1e-6;
for (const { name, frames, speed, delays } of expected) {
  const made = godot4.get(name) ?? [];
  check(made.length === frames.length, `'${name}' has ${frames.length} frames (has ${made.length})`);
  made.forEach((frame, k) => {
    const same = godot3.get(name)?.[k];
    check(JSON.stringify(frame.sheet) === JSON.stringify(same?.sheet) &&
      JSON.stringify(frame.region) === JSON.stringify(same?.region) &&
      JSON.stringify(frame.margin) === JSON.stringify(same?.margin),
      `'${name}' frame ${k}: sheet, region and margin as in the text Godot 3 loaded`);
    const [w, h] = [frames[k].w, frames[k].h];
    const size = frame.margin ? [frame.region[2] + frame.margin[2], frame.region[3] + frame.margin[3]]
      : frame.region.slice(2);
    check(size[0] === w && size[1] === h, `'${name}' frame ${k} is ${w} x ${h} untrimmed`);
  });
  // Frames with no delay of their own show 1000 / fps ms each; an animation lasts as long
  // as its frames' delays add up to, which is what its Godot 3 speed averages.
  const total = made.reduce((sum, f) => sum + f.ms, 0);
  check(near(total, (1000 * frames.length) / speed), `'${name}' lasts ${total} ms`);
  if (delays) {
    check(made.every((f, k) => near(f.ms, delays[k])), `'${name}' shows each frame for its delay`);
  } else {
    check(made.every((f) => near(f.ms, 1000 / fps)), `'${name}' shows each frame for 1000 / ${fps} ms`);
  }
}
console.log(`${failures} failed`);
process.exit(failures ? 1 : 0);
