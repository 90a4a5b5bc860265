// The picture on its canvas, laid out in device pixels: the largest whole
// multiple of 640 x 480 that fits the visible area, unless that is less than
// three quarters of the largest size that fits, and then that size. Every
// picture pixel is then ⌊s⌋ or ⌈s⌉ device pixels wide and high, never blended.
//
// Up to twice the picture's size, and at any scale that is not whole, the
// canvas holds the picture at its size on the screen, drawn here pixel by
// pixel, so that the browser shows it as it is (and, without a graphics
// processor, composites it by copying instead of scaling it). A larger whole
// scale is left to the browser, on a canvas of 640 x 480.
var VT = VT || {};

VT.picture = {
  canvas: null,
  context: null,
  shownNs: -1,          // show time from which the canvas's picture stands
  firstShownMs: null,   // when the first picture went to the canvas
  shownCount: 0,        // pictures put on the canvas
  source: new Uint32Array(640 * 480),  // the picture as shown, as R, G, B, A bytes
  scale: 1,             // device pixels per picture pixel
  drawn: null,          // the canvas's own pixels, or null at 640 x 480
  area: {left: 0, top: 0, width: 640, height: 480},  // the picture on the page, in CSS pixels
  device: {left: 0, top: 0, width: 640, height: 480},  // and in device pixels

  init() {
    this.canvas = document.getElementById('screen');
    const refit = () => this.fit();
    addEventListener('resize', refit);
    if (window.visualViewport) visualViewport.addEventListener('resize', refit);
    this.watchRatio();
    this.source.fill(0xff000000);
    this.fit();
  },

  // A new device pixel ratio (the browser's zoom, another screen) fires no
  // resize everywhere: a query for the present ratio says when it changes.
  watchRatio() {
    if (!window.matchMedia) return;
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const changed = () => {
      query.removeEventListener('change', changed);
      this.fit();
      this.watchRatio();
    };
    query.addEventListener('change', changed);
  },

  // The visible area in CSS pixels: the visual viewport where there is one.
  visible() {
    const v = window.visualViewport;
    if (v) return {left: v.offsetLeft, top: v.offsetTop, width: v.width, height: v.height};
    return {left: 0, top: 0, width: document.documentElement.clientWidth, height: document.documentElement.clientHeight};
  },

  // The scale for a visible area of width x height device pixels.
  chooseScale(width, height) {
    const largest = Math.min(width / 640, height / 480);
    const whole = Math.floor(largest);
    return whole >= 1 && whole >= 0.75 * largest ? whole : largest;
  },

  fit() {
    const ratio = window.devicePixelRatio || 1;
    const view = this.visible();
    const deviceWidth = Math.round(view.width * ratio), deviceHeight = Math.round(view.height * ratio);
    const scale = this.chooseScale(deviceWidth, deviceHeight);
    const width = Math.min(Math.round(640 * scale), deviceWidth);
    const height = Math.min(Math.round(480 * scale), deviceHeight);
    // Whole device pixels from the visible area's corner.
    const left = Math.round(view.left * ratio) + Math.floor((deviceWidth - width) / 2);
    const top = Math.round(view.top * ratio) + Math.floor((deviceHeight - height) / 2);
    this.scale = scale;
    this.setCanvasSize(Number.isInteger(scale) && scale > 2 ? 640 : width, Number.isInteger(scale) && scale > 2 ? 480 : height);
    // Laid out in whole numbers, one CSS pixel for each device pixel, and
    // shrunk back by the ratio: a place or size in CSS pixels that is no
    // whole number of device pixels would be rounded by the browser, and the
    // picture moved or squeezed by a pixel.
    const style = this.canvas.style;
    style.width = width + 'px';
    style.height = height + 'px';
    style.transform = `scale(${1 / ratio}) translate(${left}px, ${top}px)`;
    this.area = {left: left / ratio, top: top / ratio, width: width / ratio, height: height / ratio};
    this.device = {left: left, top: top, width: width, height: height};
    if (VT.page && VT.page.placeControls) VT.page.placeControls(this.area, view);
  },

  // The canvas's own size; a new one clears it, so the picture is drawn again whole.
  setCanvasSize(width, height) {
    if (this.canvas.width === width && this.canvas.height === height && this.context) return;
    this.canvas.width = width;
    this.canvas.height = height;
    // Desynchronized: each picture goes to the screen as it comes, without
    // waiting for the page's own next frame (and costs the page less).
    this.context = this.canvas.getContext('2d', {alpha: false, desynchronized: true});
    if (width === 640 && height === 480) {
      this.drawn = null;
    } else {
      const image = new ImageData(width, height);
      const columns = this.starts(640, width);
      const pictureColumn = new Int32Array(width);  // the picture's column each device column shows
      for (let i = 0; i < 640; i++) pictureColumn.fill(i, columns[i], columns[i + 1]);
      this.drawn = {
        image: image,
        words: new Uint32Array(image.data.buffer),
        columns: columns,
        rows: this.starts(480, height),
        pictureColumn: pictureColumn,
        double: width === 1280,
      };
    }
    this.draw(this.wholeRows, {left: 0, top: 0, right: 640, bottom: 480});
  },

  // Where each of `count` picture pixels starts among `size` device pixels,
  // and one more: the end.
  starts(count, size) {
    const at = new Int32Array(count + 1);
    for (let i = 0; i <= count; i++) at[i] = Math.floor(i * size / count);
    return at;
  },

  // The picture in rgba (R, G, B, A bytes, 640 x 480), changed only in the
  // spans of `rows` (from, to of each row), all inside `box` {left, top,
  // right, bottom}.
  show(rgba, rows, box, showNs) {
    const words = new Uint32Array(rgba.buffer, rgba.byteOffset, 640 * 480);
    for (let y = box.top; y < box.bottom; y++) {
      const from = y * 640 + rows[2 * y], to = y * 640 + rows[2 * y + 1];
      if (from < to) this.source.set(words.subarray(from, to), from);
    }
    this.draw(rows, box);
    this.shownNs = showNs;
    this.shownCount++;
    if (this.firstShownMs === null) this.firstShownMs = performance.now();
  },

  // Every row whole.
  wholeRows: (() => {
    const rows = new Int32Array(960);
    for (let y = 0; y < 480; y++) rows[2 * y + 1] = 640;
    return rows;
  })(),

  draw(rows, box) {
    const d = this.drawn;
    if (!d) {
      const image = new ImageData(new Uint8ClampedArray(this.source.buffer), 640, 480);
      this.context.putImageData(image, 0, 0, box.left, box.top, box.right - box.left, box.bottom - box.top);
      return;
    }
    const out = d.words, source = this.source, of = d.pictureColumn, columns = d.columns, stride = d.image.width;
    for (let y = box.top; y < box.bottom; y++) {
      const x = rows[2 * y], end = rows[2 * y + 1];
      const top = d.rows[y], bottom = d.rows[y + 1];
      if (x === end || top === bottom) continue;
      const line = top * stride, src = y * 640, from = columns[x], to = columns[end];
      if (d.double) {
        // Twice the picture: each pixel twice, without looking up where.
        for (let i = src + x, o = line + from; i < src + end; i++, o += 2) {
          const colour = source[i];
          out[o] = colour;
          out[o + 1] = colour;
        }
      } else {
        for (let c = from; c < to; c++) out[line + c] = source[src + of[c]];
      }
      for (let r = top + 1; r < bottom; r++) out.copyWithin(r * stride + from, line + from, line + to);
    }
    const left = columns[box.left], top = d.rows[box.top];
    this.context.putImageData(d.image, 0, 0, left, top, columns[box.right] - left, d.rows[box.bottom] - top);
  },

  // The picture as the canvas shows it, 640 x 480 R, G, B, A bytes (each
  // picture pixel read where it starts), and the show time it stands from.
  capture() {
    const all = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
    if (!this.drawn) return {pictureNs: this.shownNs, pixels: all};
    const pixels = new Uint8ClampedArray(640 * 480 * 4);
    const {columns, rows} = this.drawn, stride = this.canvas.width;
    for (let y = 0; y < 480; y++) {
      for (let x = 0; x < 640; x++) {
        const from = 4 * (rows[y] * stride + columns[x]), to = 4 * (y * 640 + x);
        for (let c = 0; c < 4; c++) pixels[to + c] = all[from + c];
      }
    }
    return {pictureNs: this.shownNs, pixels: pixels};
  },
};
