// PixiJS 8's side: loads every hash or array data file with Assets.load (its Spritesheet
// parser), checks each frame's texture (frame, orig, trim, rotate) against the data file and
// draws it alone as a Sprite to compare its pixels. PixiJS draws a frame stored turned turned
// back, so its pixels show whether PixiJS and the data file agree on the turn.
//
// PixiJS 8's loader reads no multi-atlas file (its own multi-pack form is a list of other
// data files), so each texture of one is given to new Spritesheet() as a game would.
'use strict';

const notes = {
  hash: '',
  array: 'PixiJS 8 names an array file\'s frames by their place in it, not by "filename"',
  'multi-atlas':
    'each texture through new Spritesheet(): PixiJS 8\'s loader reads no multi-atlas file',
  aseprite: 'PixiJS 8 keys Aseprite\'s frames by their place, as the file does, and reads no tags',
};

/// The Spritesheets of a data file, one per sheet.
async function spritesheetsOf(file) {
  if (file.form !== 'multi-atlas') return [await PIXI.Assets.load(file.url)];
  const data = await (await fetch(file.url)).json();
  const sheetOf = async (entry, k) => {
    const texture = await PIXI.Assets.load(file.sheets[k].url);
    const frames = Object.fromEntries(entry.frames.map((f) => [f.filename, f]));
    const meta = { scale: entry.scale ?? data.meta?.scale };
    const spritesheet = new PIXI.Spritesheet(texture, { frames, meta });
    await spritesheet.parse();
    return spritesheet;
  };
  return Promise.all(data.textures.map(sheetOf));
}

// PixiJS keys an array file's frames by their place in it (Object.keys of the array).
const keyOf = (file, frame) => (file.form === 'array' ? String(frame.index) : frame.name);

/// The problems of a frame's texture against the data file (PixiJS divides every size by
/// the resolution that the sheet's scale gives).
function textureProblems(texture, frame, sheet, resolution) {
  const [storedW, storedH] = frame.rotated ? [frame.h, frame.w] : [frame.w, frame.h];
  const trim = texture.trim ?? { x: 0, y: 0, width: frame.sourceW, height: frame.sourceH };
  const problems = frameChecks.compareFields([
    ['frame.x', texture.frame.x * resolution, frame.x],
    ['frame.y', texture.frame.y * resolution, frame.y],
    ['frame.width', texture.frame.width * resolution, storedW],
    ['frame.height', texture.frame.height * resolution, storedH],
    ['orig.width', texture.orig.width * resolution, frame.sourceW],
    ['orig.height', texture.orig.height * resolution, frame.sourceH],
    ['trim.x', trim.x * resolution, frame.trimX],
    ['trim.y', trim.y * resolution, frame.trimY],
    ['trim.width', trim.width * resolution, frame.w],
    ['trim.height', trim.height * resolution, frame.h],
    ['rotate', texture.rotate, frame.rotated ? PIXI.groupD8.S : PIXI.groupD8.E],
    ['its source width', texture.source.pixelWidth, sheet.width],
    ['its source height', texture.source.pixelHeight, sheet.height],
  ]);
  if (frame.trimmed && !texture.trim) problems.push('PixiJS made no trim for it');
  return problems;
}

const shown = (value) => JSON.stringify(value) ?? String(value);

/// The problems of a one-sheet file's animations and anchors against what the file is
/// expected to give PixiJS (file.expect.pixi): each animation's textures in order, no others,
/// and every texture's defaultAnchor.
function expectedProblems(file, spritesheets) {
  const want = file.expect?.pixi;
  if (!want) return [];
  const [sheet] = spritesheets;
  const problems = [];
  const animations = want.animations ?? {};
  const names = (object) => Object.keys(object ?? {}).sort().join(', ');
  if (names(sheet.animations) !== names(animations)) {
    problems.push(`PixiJS has animations [${names(sheet.animations)}], not [${names(animations)}]`);
  }
  for (const [name, frames] of Object.entries(animations)) {
    const got = sheet.animations?.[name] ?? [];
    const inOrder =
      got.length === frames.length && got.every((t, k) => t === sheet.textures[frames[k]]);
    if (!inOrder) {
      problems.push(`PixiJS's animation "${name}" is not ${frames.join(', ')} in order`);
    }
  }
  if (!want.anchor) return problems;
  for (const [key, texture] of Object.entries(sheet.textures)) {
    const anchor = texture.defaultAnchor;
    if (anchor?.x !== want.anchor.x || anchor?.y !== want.anchor.y) {
      const wanted = shown(want.anchor);
      problems.push(`texture "${key}" has defaultAnchor ${shown(anchor)}, not ${wanted}`);
    }
  }
  return problems;
}

window.checkEngine = async function checkPixi(plan) {
  const images = await frameChecks.loadImages(plan);
  const app = new PIXI.Application();
  await app.init({
    width: plan.width,
    height: plan.height,
    backgroundAlpha: 0,
    preference: 'webgl',
    antialias: false,
    preserveDrawingBuffer: true,
    autoStart: false,
    resolution: 1,
    roundPixels: true,
  });
  const gl = app.renderer.gl;

  function drawAlone(texture, frame) {
    // Nearest-texel sampling, as pixel-art games draw their sheets, so the drawn pixels are
    // the sheet's exactly.
    texture.source.scaleMode = 'nearest';
    const sprite = new PIXI.Sprite(texture);
    // The untrimmed frame's corner at the canvas's, whatever anchor the data file gave.
    sprite.anchor.set(0, 0);
    sprite.position.set(0, 0);
    app.stage.addChild(sprite);
    app.renderer.render(app.stage);
    const drawn = frameChecks.readCanvas(gl, frame.sourceW, frame.sourceH);
    app.stage.removeChild(sprite);
    sprite.destroy();
    return drawn;
  }

  function checkFrame(file, spritesheets, frame) {
    const key = keyOf(file, frame);
    const texture = spritesheets[frame.sheet]?.textures[key];
    if (!texture) {
      return { name: frame.name, status: 'failed', problems: [`PixiJS has no texture "${key}"`] };
    }
    const { resolution } = spritesheets[frame.sheet];
    const problems = textureProblems(texture, frame, file.sheets[frame.sheet], resolution);
    if (resolution !== 1) {
      problems.push(`pixels not compared: the sheet's scale gives PixiJS resolution ${resolution}`);
    } else {
      const pixelProblem = frameChecks.checkDrawn(frame, file, images, drawAlone(texture, frame));
      if (pixelProblem) problems.push(pixelProblem);
    }
    return { name: frame.name, status: problems.length ? 'failed' : 'passed', problems };
  }

  async function checkFile(file) {
    const problems = images.problems.get(file.file);
    let spritesheets;
    try {
      spritesheets = await spritesheetsOf(file);
    } catch (error) {
      problems.push(`PixiJS cannot load it: ${error.message}`);
      return { file: file.file, problems, frames: [] };
    }
    if (!spritesheets.every((s) => s instanceof PIXI.Spritesheet)) {
      problems.push('PixiJS did not read it as a spritesheet');
      return { file: file.file, problems, frames: [] };
    }
    const count = spritesheets.reduce((n, s) => n + Object.keys(s.textures).length, 0);
    if (count !== file.frames.length) {
      problems.push(`PixiJS has ${count} textures, the data file ${file.frames.length} frames`);
    }
    problems.push(...expectedProblems(file, spritesheets));
    const frames = file.frames.map((frame) => checkFrame(file, spritesheets, frame));
    return { file: file.file, problems, frames, note: notes[file.form] };
  }

  const files = [];
  for (const file of plan.files) files.push(await checkFile(file));
  return { files };
};
