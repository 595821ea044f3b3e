// Phaser 3's side: loads every data file with the loader a game uses (load.atlas,
// load.multiatlas for the multi-atlas form, load.aseprite for Aseprite's), then checks each
// frame Phaser made against the data file and draws it alone as an Image to compare its
// pixels. An Aseprite file's animations are made with anims.createFromAseprite and checked
// against its .expect: their keys, each one's frames drawn against the sprites it lists, in
// order, and each frame's duration.
//
// Phaser 3 cannot draw a frame stored turned (it reads "rotated", but its Image draws the
// stored rectangle as it is), so such frames are left out here; PixiJS checks them.
'use strict';

const turnedNote = 'Phaser 3 cannot draw a frame stored turned';

/// Starts a game whose one scene loads every file of the plan (file k as texture "file<k>");
/// resolves to the scene once all are loaded, with the loader's errors.
function startGame(plan) {
  const loadErrors = [];
  return new Promise((resolve) => {
    new Phaser.Game({
      type: Phaser.WEBGL,
      width: plan.width,
      height: plan.height,
      transparent: true,
      banner: false,
      audio: { noAudio: true },
      // Nearest-texel sampling and whole pixels, as pixel-art games draw their sheets, so the
      // drawn pixels are the sheet's exactly.
      render: { preserveDrawingBuffer: true, pixelArt: true, antialias: false, roundPixels: true },
      scene: {
        preload() {
          this.load.on('loaderror', (file) => loadErrors.push(`${file.url} cannot be loaded`));
          plan.files.forEach((file, k) => {
            if (file.form === 'multi-atlas') {
              this.load.multiatlas(`file${k}`, file.url, file.folderUrl);
            } else if (file.form === 'aseprite') {
              this.load.aseprite(`file${k}`, file.sheets[0].url, file.url);
            } else {
              this.load.atlas(`file${k}`, file.sheets[0].url, file.url);
            }
          });
        },
        create() {
          resolve({ scene: this, loadErrors });
        },
      },
    });
  });
}

/// generateFrameNames's config that names `frames` ("hero/walk_0" ... "hero/walk_3"): their
/// shared prefix, first and last number, and the zero padding of the first.
function frameNamesConfig(frames) {
  const prefix = frames[0].replace(/[0-9]+$/, '');
  const numbers = frames.map((name) => name.slice(prefix.length));
  const padded = numbers[0].length > 1 && numbers[0].startsWith('0');
  const [start, end] = [Number(numbers[0]), Number(numbers[numbers.length - 1])];
  return { prefix, start, end, zeroPad: padded ? numbers[0].length : 0 };
}

/// The problems of a file's pivots and animations against what it is expected to give
/// Phaser (file.expect.phaser): every frame's custom pivot, and generateFrameNames finding
/// every frame of each animation, in order.
function expectedProblems(scene, key, file) {
  const want = file.expect?.phaser;
  if (!want) return [];
  const problems = [];
  const texture = scene.textures.get(key);
  for (const frame of want.pivot ? file.frames : []) {
    const f = texture.get(frame.name);
    if (!f.customPivot || f.pivotX !== want.pivot.x || f.pivotY !== want.pivot.y) {
      const got = `customPivot ${f.customPivot}, pivot ${f.pivotX},${f.pivotY}`;
      problems.push(`frame "${frame.name}" has ${got}, not ${want.pivot.x},${want.pivot.y}`);
    }
  }
  for (const [name, frames] of Object.entries(want.animations ?? {})) {
    const found = scene.anims.generateFrameNames(key, frameNamesConfig(frames)).map((f) => f.frame);
    if (found.join('\n') !== frames.join('\n')) {
      problems.push(`generateFrameNames for "${name}" finds [${found.join(', ')}]`);
    }
  }
  return problems;
}

const names = (list) => [...list].sort().join(', ');

/// The problems of one animation that createFromAseprite made against the one the .expect
/// lists (`want`: its frames' names, sprites and durations): its frames in number and
/// order, each drawn as its sprite, and each one's duration. `draw` draws a frame of the
/// file's texture alone.
function animationProblems(anim, want, file, images, draw) {
  if (anim.frames.length !== want.frames.length) {
    return [`animation "${want.name}" has ${anim.frames.length} frames, not ${want.frames.length}`];
  }
  const problems = [];
  anim.frames.forEach((made, k) => {
    const expected = want.frames[k];
    const where = `animation "${want.name}" frame ${k} (${expected.name})`;
    if (made.duration !== expected.duration) {
      problems.push(`${where} lasts ${made.duration} ms, not ${expected.duration}`);
    }
    const frame = file.frames.find((f) => f.name === made.textureFrame);
    if (!frame) {
      problems.push(`${where} is the texture's frame "${made.textureFrame}", which it has not`);
      return;
    }
    if (frame.rotated) return; // Phaser 3 cannot draw it
    const shown = frameChecks.checkDrawn({ ...frame, sprite: expected.sprite }, file, images,
                                         draw(frame));
    if (shown) problems.push(`${where}: ${shown}`);
  });
  return problems;
}

/// The problems of the animations that anims.createFromAseprite makes of an Aseprite file
/// against its .expect; they are removed again, as every file's tags share the one manager.
function asepriteProblems(scene, key, file, images, draw) {
  const made = scene.anims.createFromAseprite(key);
  try {
    if (!file.animations) return [];
    const problems = [];
    const [got, wanted] = [made.map((a) => a.key), file.animations.map((a) => a.name)];
    if (names(got) !== names(wanted)) {
      problems.push(`createFromAseprite made [${names(got)}], not [${names(wanted)}]`);
    }
    for (const want of file.animations) {
      const anim = made.find((a) => a.key === want.name);
      if (anim) problems.push(...animationProblems(anim, want, file, images, draw));
    }
    return problems;
  } finally {
    for (const anim of made) scene.anims.remove(anim.key);
  }
}

window.checkEngine = async function checkPhaser(plan) {
  const images = await frameChecks.loadImages(plan);
  const { scene, loadErrors } = await startGame(plan);
  const game = scene.game;
  game.loop.sleep(); // frames are drawn one at a time below, with game.step()
  const gl = game.renderer.gl;
  const image = scene.add.image(0, 0, '__DEFAULT').setOrigin(0, 0);

  function drawAlone(key, frame) {
    image.setTexture(key, frame.name).setPosition(0, 0).setOrigin(0, 0);
    game.step(performance.now(), 1000 / 60);
    return frameChecks.readCanvas(gl, frame.sourceW, frame.sourceH);
  }

  function checkFrame(file, key, frame) {
    if (frame.rotated) return { name: frame.name, status: 'skipped', problems: [] };
    const texture = scene.textures.get(key);
    if (!texture.has(frame.name)) {
      return { name: frame.name, status: 'failed', problems: ['Phaser has no such frame'] };
    }
    const f = texture.get(frame.name);
    const sheet = file.sheets[frame.sheet];
    const problems = frameChecks.compareFields([
      ['cutX', f.cutX, frame.x],
      ['cutY', f.cutY, frame.y],
      ['cutWidth', f.cutWidth, frame.w],
      ['cutHeight', f.cutHeight, frame.h],
      ['realWidth', f.realWidth, frame.sourceW],
      ['realHeight', f.realHeight, frame.sourceH],
      ['trimmed', f.trimmed, frame.trimmed],
      ['x (trim offset)', f.x, frame.trimX],
      ['y (trim offset)', f.y, frame.trimY],
      ['sourceIndex', f.sourceIndex, frame.sheet],
      ['its texture source width', f.source.width, sheet.width],
      ['its texture source height', f.source.height, sheet.height],
    ]);
    const pixelProblem = frameChecks.checkDrawn(frame, file, images, drawAlone(key, frame));
    if (pixelProblem) problems.push(pixelProblem);
    return { name: frame.name, status: problems.length ? 'failed' : 'passed', problems };
  }

  function checkFile(file, k) {
    const key = `file${k}`;
    const problems = images.problems.get(file.file);
    if (!scene.textures.exists(key)) {
      const errors = loadErrors.length ? `: ${loadErrors.join('; ')}` : '';
      problems.push(`Phaser made no texture of it${errors}`);
      return { file: file.file, problems, frames: [] };
    }
    const count = scene.textures.get(key).getFrameNames().length;
    if (count !== file.frames.length) {
      problems.push(`Phaser has ${count} frames, the data file ${file.frames.length}`);
    }
    problems.push(...expectedProblems(scene, key, file));
    if (file.form === 'aseprite') {
      const draw = (frame) => drawAlone(key, frame);
      problems.push(...asepriteProblems(scene, key, file, images, draw));
    }
    const frames = file.frames.map((frame) => checkFrame(file, key, frame));
    const note = frames.some((f) => f.status === 'skipped') ? turnedNote : '';
    return { file: file.file, problems, frames, note };
  }

  return { files: plan.files.map(checkFile) };
};
