// The CSS sprites page's checks: each element drawn by its frame's class, against its sprite.
'use strict';

window.cssChecks = (() => {
  /// The RGBA pixels of the image at `url` (a file or a data: URL): {width, height, data}.
  async function loadImage(url) {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.naturalWidth;
    canvas.height = image.naturalHeight;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0);
    return context.getImageData(0, 0, canvas.width, canvas.height);
  }

  const pixelAt = (image, x, y) => Array.from(image.data.subarray((y * image.width + x) * 4).slice(0, 4));
  const hex = (rgba) => '#' + rgba.map((v) => v.toString(16).padStart(2, '0')).join('');

  /// The frame's untrimmed pixels: its sprite file, or its cell of a grid-cut one.
  function cellOf(sprite, frame) {
    if (frame.cell === null) return { sprite, x0: 0, y0: 0, w: sprite.width, h: sprite.height };
    const across = Math.floor(sprite.width / frame.gridW);
    const x0 = (frame.cell % across) * frame.gridW;
    const y0 = Math.floor(frame.cell / across) * frame.gridH;
    return { sprite, x0, y0, w: frame.gridW, h: frame.gridH };
  }

  /// The box of the cell's pixels whose alpha is above 0, relative to the cell.
  function visibleBox(c) {
    let minX = Infinity, minY = Infinity, maxX = -1, maxY = -1;
    for (let y = 0; y < c.h; y++) {
      for (let x = 0; x < c.w; x++) {
        if (pixelAt(c.sprite, c.x0 + x, c.y0 + y)[3] === 0) continue;
        minX = Math.min(minX, x), minY = Math.min(minY, y);
        maxX = Math.max(maxX, x), maxY = Math.max(maxY, y);
      }
    }
    return { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
  }

  /// What the style sheet gave the element: its size and custom properties.
  function styleOf(element) {
    const style = getComputedStyle(element);
    const custom = (name) => style.getPropertyValue(name).trim();
    return {
      width: element.getBoundingClientRect().width,
      height: element.getBoundingClientRect().height,
      sourceWidth: custom('--source-width'),
      sourceHeight: custom('--source-height'),
      offsetX: custom('--offset-x'),
      offsetY: custom('--offset-y'),
    };
  }

  /// The problems of one frame: its element's style and its screenshot (`shot`, a data: URL)
  /// against the sprite. Opaque and transparent pixels must be exact; the compositor rounds
  /// others through premultiplied alpha, so they are counted, not compared.
  async function checkFrame(frame, style, shot, sprites) {
    const problems = [];
    sprites[frame.sprite] ??= await loadImage(frame.sprite);
    const cell = cellOf(sprites[frame.sprite], frame);
    const box = frame.trimmed ? visibleBox(cell) : { x: 0, y: 0, w: cell.w, h: cell.h };
    if (style.width !== box.w || style.height !== box.h)
      problems.push(`is ${style.width} x ${style.height}, its box ${box.w} x ${box.h}`);
    const trimmed = box.w !== cell.w || box.h !== cell.h;
    const want = trimmed ? [`${cell.w}px`, `${cell.h}px`, `${box.x}px`, `${box.y}px`] : ['', '', '', ''];
    const got = [style.sourceWidth, style.sourceHeight, style.offsetX, style.offsetY];
    if (want.join() !== got.join()) problems.push(`custom properties ${got} are not ${want}`);
    if (problems.length) return { problems, compared: 0, passed: 0 };
    const drawn = await loadImage(shot);
    if (drawn.width !== box.w || drawn.height !== box.h)
      return { problems: [`draws ${drawn.width} x ${drawn.height}`], compared: 0, passed: 0 };
    let compared = 0, passed = 0, first = null;
    for (let y = 0; y < box.h; y++) {
      for (let x = 0; x < box.w; x++) {
        const want = pixelAt(cell.sprite, cell.x0 + box.x + x, cell.y0 + box.y + y);
        if (want[3] !== 0 && want[3] !== 255) {
          passed++;
          continue;
        }
        compared++;
        const got = pixelAt(drawn, x, y);
        const same = want[3] === 0 ? got[3] === 0 : got.every((v, k) => v === want[k]);
        if (!same) first ??= `pixel (${x},${y}) is ${hex(got)}, the sprite's ${hex(want)}`;
      }
    }
    if (first) problems.push(first);
    return { problems, compared, passed };
  }

  return { checkFrame, styleOf };
})();
