// Shared by the engine pages: the sheets and sprites read through a plain 2D canvas, what a
// frame must look like drawn alone with its untrimmed corner at (0, 0), the comparison with
// what the engine drew there, and the comparison of an engine's numbers with the data file's.
'use strict';

window.frameChecks = (() => {
  /// The RGBA pixels of the image at `url`: {width, height, data}; throws when it cannot load.
  async function loadImage(url) {
    const image = new Image();
    image.src = url;
    try {
      await image.decode();
    } catch {
      throw new Error(`${url} cannot be loaded`);
    }
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, canvas.width, canvas.height);
  }

  function pixelAt(image, x, y) {
    const at = (y * image.width + x) * 4;
    return Array.from(image.data.subarray(at, at + 4));
  }

  /// The colour the frame must have at (sx, sy) of its untrimmed rectangle: its sprite's
  /// when there is one, else the sheet's pixel that the data file says goes there (nothing
  /// outside the trimmed box; a frame stored turned is turned a quarter turn clockwise, so
  /// its box's top row is the stored rectangle's right column).
  function expectedPixels(frame, sheet, sprite) {
    if (sprite) return (sx, sy) => pixelAt(sprite, sx, sy);
    return (sx, sy) => {
      const i = sx - frame.trimX;
      const j = sy - frame.trimY;
      if (i < 0 || j < 0 || i >= frame.w || j >= frame.h) return [0, 0, 0, 0];
      if (frame.rotated) return pixelAt(sheet, frame.x + frame.h - 1 - j, frame.y + i);
      return pixelAt(sheet, frame.x + i, frame.y + j);
    };
  }

  /// The top-left width x height pixels of a WebGL canvas, top row first:
  /// {width, height, data}.
  function readCanvas(gl, width, height) {
    const bottomUp = new Uint8Array(width * height * 4);
    const bottom = gl.drawingBufferHeight - height;
    gl.readPixels(0, bottom, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
    const data = new Uint8Array(bottomUp.length);
    const row = width * 4;
    for (let y = 0; y < height; y++) {
      data.set(bottomUp.subarray((height - 1 - y) * row, (height - y) * row), y * row);
    }
    return { width, height, data };
  }

  const hex = (rgba) => '#' + rgba.map((v) => v.toString(16).padStart(2, '0')).join('');

  /// The problem with what was drawn, or null: every pixel the frame must have opaque is
  /// drawn exactly, and every one it must leave transparent is. (Pixels of other alphas are
  /// passed over: the engines' premultiplied alpha rounds them.)
  function comparePixels(frame, drawn, expected, reference) {
    let compared = 0;
    let differing = 0;
    let first = null;
    for (let sy = 0; sy < frame.sourceH; sy++) {
      for (let sx = 0; sx < frame.sourceW; sx++) {
        const want = expected(sx, sy);
        if (want[3] !== 0 && want[3] !== 255) continue;
        const got = pixelAt(drawn, sx, sy);
        compared++;
        const same = want[3] === 0 ? got[3] === 0 : got.every((v, k) => v === want[k]);
        if (same) continue;
        differing++;
        first ??= `(${sx},${sy}) is ${hex(got)}, ${reference} has ${hex(want)}`;
      }
    }
    return first && `pixel ${first} (${differing} of ${compared} pixels differ)`;
  }

  /// The sheets and sprites of a plan's files (their frames' and animations'), loaded:
  /// {sheets: Map url -> image, sprites: Map url -> image, problems: Map file name -> [text]}
  /// (a sheet or sprite that cannot be loaded, a sheet of another size than its data file
  /// says).
  async function loadImages(plan) {
    const sheets = new Map();
    const sprites = new Map();
    const problems = new Map();
    const load = async (cache, url, fileProblems) => {
      if (!cache.has(url)) {
        cache.set(url, await loadImage(url).catch((e) => (fileProblems.push(e.message), null)));
      }
      return cache.get(url);
    };
    for (const file of plan.files) {
      const fileProblems = [];
      problems.set(file.file, fileProblems);
      for (const sheet of file.sheets) {
        const image = await load(sheets, sheet.url, fileProblems);
        if (!image || (image.width === sheet.width && image.height === sheet.height)) continue;
        const sizes = `${image.width}x${image.height}, the data file says ${sheet.width}x`;
        fileProblems.push(`${sheet.image} is ${sizes}${sheet.height}`);
      }
      const animationFrames = (file.animations ?? []).flatMap((a) => a.frames);
      for (const frame of [...file.frames, ...animationFrames]) {
        if (frame.sprite) await load(sprites, frame.sprite, fileProblems);
      }
    }
    return { sheets, sprites, problems };
  }

  /// The pixel problem of one frame drawn by an engine (`drawn` the canvas read back), or null.
  function checkDrawn(frame, file, images, drawn) {
    const sprite = frame.sprite ? images.sprites.get(frame.sprite) : null;
    const sheet = images.sheets.get(file.sheets[frame.sheet].url);
    if (frame.sprite ? !sprite : !sheet) {
      return `its ${frame.sprite ? 'sprite' : 'sheet'} cannot be loaded`;
    }
    if (sprite && (sprite.width !== frame.sourceW || sprite.height !== frame.sourceH)) {
      const size = `${frame.sourceW}x${frame.sourceH}`;
      return `its sprite is ${sprite.width}x${sprite.height}, sourceSize says ${size}`;
    }
    const expected = expectedPixels(frame, sheet, sprite);
    return comparePixels(frame, drawn, expected, sprite ? 'its sprite' : 'the sheet');
  }

  /// The problems of an engine's values against the data file's: `pairs` holds
  /// [what, engine's value, data file's value]; one text for each that differs.
  function compareFields(pairs) {
    return pairs
      .filter(([, got, want]) => got !== want)
      .map(([what, got, want]) => `${what} is ${got}, the data file says ${want}`);
  }

  return { loadImages, readCanvas, checkDrawn, compareFields };
})();
