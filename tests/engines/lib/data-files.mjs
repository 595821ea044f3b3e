// Reads the data files of a folder into what the engine pages check: every sheet of a file
// and every frame, with the sizes as the data file gives them. A data file is a .json file
// in the folder (not in its subfolders) with "frames" (an object keyed by name, or an array
// with "filename") or a multi-atlas "textures" list. One whose meta has "frameTags" is
// Aseprite's form, keyed by place ("0", "1", ...): its frames are named by its tags, a tag
// over several frames through the frame names its .expect gives it.
import fs from 'node:fs';
import path from 'node:path';

const isWhole = (v) => Number.isInteger(v) && v >= 0;

/// The problems of one frame entry, one text each; empty when it can be checked.
function frameProblems(entry) {
  const problems = [];
  const need = (object, where, keys, least) => {
    for (const key of keys) {
      const value = object?.[key];
      if (isWhole(value) && value >= least) continue;
      const shown = JSON.stringify(value);
      problems.push(`${where}.${key} is ${shown}, not a whole number of at least ${least}`);
    }
  };
  need(entry?.frame, 'frame', ['x', 'y'], 0);
  need(entry?.frame, 'frame', ['w', 'h'], 1);
  need(entry?.spriteSourceSize, 'spriteSourceSize', ['x', 'y'], 0);
  need(entry?.spriteSourceSize, 'spriteSourceSize', ['w', 'h'], 1);
  need(entry?.sourceSize, 'sourceSize', ['w', 'h'], 1);
  for (const key of ['rotated', 'trimmed']) {
    if (typeof entry?.[key] === 'boolean') continue;
    problems.push(`${key} is ${JSON.stringify(entry?.[key])}, not true or false`);
  }
  if (problems.length > 0) return problems;

  const { frame, spriteSourceSize: placed, sourceSize: source } = entry;
  if (placed.w !== frame.w || placed.h !== frame.h) {
    problems.push('spriteSourceSize and frame differ in size');
  }
  if (placed.x + placed.w > source.w || placed.y + placed.h > source.h) {
    problems.push('spriteSourceSize reaches beyond sourceSize');
  }
  if (entry.trimmed !== (frame.w !== source.w || frame.h !== source.h)) {
    const sizes = `${frame.w}x${frame.h} of ${source.w}x${source.h}`;
    problems.push(`trimmed is ${entry.trimmed}, but frame is ${sizes}`);
  }
  return problems;
}

/// The sheet's record ({image, width, height}, image relative to the data file's folder),
/// or null when its "image" or "size" is missing.
function sheetOf(texture) {
  const { image, size } = texture ?? {};
  if (typeof image !== 'string' || !isWhole(size?.w) || !isWhole(size?.h)) return null;
  return { image, width: size.w, height: size.h };
}

/// One frame: its name, place in the file (`index`), sheet, problems and sprite, and when it
/// has no problems its rectangle in the sheet (x, y, w, h unturned), whether it is stored
/// turned, and its trim offset and untrimmed size.
function frameOf(entry, name, index, sheet, sheetSize, spriteOf) {
  const problems = frameProblems(entry);
  const frame = { name, index, sheet, problems, sprite: spriteOf(name) };
  if (problems.length > 0) return frame;
  const { x, y, w, h } = entry.frame;
  const [storedW, storedH] = entry.rotated ? [h, w] : [w, h];
  if (x + storedW > sheetSize.width || y + storedH > sheetSize.height) {
    const sheetText = `${sheetSize.width}x${sheetSize.height} sheet`;
    problems.push(`its ${storedW}x${storedH} box at (${x},${y}) reaches beyond its ${sheetText}`);
  }
  return {
    ...frame,
    x,
    y,
    w,
    h,
    rotated: entry.rotated,
    trimmed: entry.trimmed,
    trimX: entry.spriteSourceSize.x,
    trimY: entry.spriteSourceSize.y,
    sourceW: entry.sourceSize.w,
    sourceH: entry.sourceSize.h,
  };
}

/// The frames of one list ("frames" of a file or of one texture), in the file's order;
/// `first` is the place in the file of the list's first frame.
function framesOf(list, sheet, sheetSize, spriteOf, first) {
  const named = Array.isArray(list) ? list.map((e) => [e?.filename, e]) : Object.entries(list);
  return named.map(([name, entry], k) => {
    const index = first + k;
    if (typeof name === 'string') return frameOf(entry, name, index, sheet, sheetSize, spriteOf);
    return { name: `#${index}`, index, sheet, problems: ['has no "filename"'], sprite: null };
  });
}

/// The problem of the file's frames and sheets as a whole, or null.
function formProblem(textures, lists, sheets) {
  if (lists.some((l) => l === null || typeof l !== 'object')) {
    return textures ? 'a texture has no "frames"' : 'has no "frames" object or array';
  }
  if (sheets.some((s) => s === null)) {
    return `a sheet has no "image" or "size" in its ${textures ? 'texture' : 'meta'}`;
  }
  if (textures && lists.some((l) => !Array.isArray(l))) {
    return 'a texture\'s "frames" is not an array';
  }
  return null;
}

/// What the engines must make of `file` beyond its frames, from FILE.expect beside it: per
/// engine ("pixi", "phaser"), the pivot or anchor every frame has and the animations (name ->
/// frame names in order) it finds, and for Phaser's createFromAseprite ("phaser" ->
/// "aseprite") every animation it makes: name -> {frames: frame names in order, durations:
/// each one's milliseconds}; null when there is no such file.
function expectOf(folder, file) {
  const expectFile = path.join(folder, `${file}.expect`);
  return fs.existsSync(expectFile) ? JSON.parse(fs.readFileSync(expectFile, 'utf8')) : null;
}

/// Names the frames of an Aseprite file (keyed by place) by its tags: each frame gets the
/// `label` of the sprite it must show, and that sprite; a one-frame tag names its frame, a
/// longer one names its frames as the .expect lists them. Returns the file's problems: a
/// tag the .expect does not list or that covers another number of frames, a frame in no tag.
function labelAsepriteFrames(tags, frames, expect, spriteOf) {
  const problems = [];
  const wanted = expect?.phaser?.aseprite;
  for (const tag of tags) {
    const count = tag?.to - tag?.from + 1;
    const names = wanted?.[tag?.name]?.frames ?? (count === 1 ? [tag?.name] : null);
    if (!names || names.length !== count || !(tag.from >= 0 && tag.to < frames.length)) {
      const listed = names ? `${names.length} frames` : 'no frames';
      problems.push(`tag ${JSON.stringify(tag)} covers ${count}, its .expect lists ${listed}`);
      continue;
    }
    names.forEach((label, k) => {
      const frame = frames[tag.from + k];
      Object.assign(frame, { label, sprite: spriteOf(label) });
    });
  }
  for (const frame of frames) {
    if (frame.label === undefined) problems.push(`frame "${frame.name}" is in no tag`);
  }
  return problems;
}

/// The animations Phaser's createFromAseprite must make of an Aseprite file, from its
/// .expect: [{name, frames: [{name, sprite, duration}]}], or null when it says none.
function asepriteAnimations(expect, spriteOf) {
  const wanted = expect?.phaser?.aseprite;
  if (!wanted) return null;
  return Object.entries(wanted).map(([name, { frames, durations }]) => ({
    name,
    frames: frames.map((frame, k) => {
      return { name: frame, sprite: spriteOf(frame), duration: durations[k] };
    }),
  }));
}

/// One data file: {file, form: "hash" | "array" | "multi-atlas" | "aseprite", sheets, frames,
/// problems, expect, and for the Aseprite form animations}.
function readDataFile(folder, file, spriteOf) {
  const result = { file, form: null, sheets: [], frames: [], problems: [] };
  result.expect = expectOf(folder, file);
  let data;
  try {
    data = JSON.parse(fs.readFileSync(path.join(folder, file), 'utf8'));
  } catch (error) {
    result.problems.push(`cannot be read: ${error.message}`);
    return result;
  }
  const textures = Array.isArray(data?.textures) ? data.textures : null;
  const lists = textures ? textures.map((t) => t?.frames) : [data?.frames];
  const sheets = textures ? textures.map(sheetOf) : [sheetOf(data?.meta)];
  const problem = formProblem(textures, lists, sheets);
  if (problem) {
    result.problems.push(problem);
    return result;
  }
  const tags = !textures && !Array.isArray(data.frames) ? data.meta?.frameTags : null;
  result.form = textures
    ? 'multi-atlas'
    : Array.isArray(data.frames)
      ? 'array'
      : Array.isArray(tags)
        ? 'aseprite'
        : 'hash';
  result.sheets = sheets;
  for (const [k, list] of lists.entries()) {
    result.frames.push(...framesOf(list, k, sheets[k], spriteOf, result.frames.length));
  }
  if (result.form === 'aseprite') {
    result.problems.push(...labelAsepriteFrames(tags, result.frames, result.expect, spriteOf));
    result.animations = asepriteAnimations(result.expect, spriteOf);
  }
  const seen = new Set();
  for (const frame of result.frames) {
    if (seen.has(frame.name)) frame.problems.push('an earlier frame has the same name');
    seen.add(frame.name);
  }
  return result;
}

/// The data files of `folder` in name order; `spriteFolder` (or null) holds sprites by frame
/// name (<name>.png) that a frame's pixels are checked against, where one is there.
export function readDataFiles(folder, spriteFolder) {
  const spriteOf = (name) => {
    if (!spriteFolder) return null;
    return fs.existsSync(path.join(spriteFolder, `${name}.png`)) ? `${name}.png` : null;
  };
  return fs
    .readdirSync(folder, { withFileTypes: true })
    .filter((entry) => entry.isFile() && entry.name.endsWith('.json'))
    .map((entry) => entry.name)
    .sort()
    .map((file) => readDataFile(folder, file, spriteOf));
}
