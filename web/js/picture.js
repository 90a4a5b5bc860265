// The picture on its canvas, laid out in device pixels: the largest whole
// multiple of 640 x 480 that fits the visible area, unless that is less than
// three quarters of the largest size that fits, and then that size. Every
// picture pixel is then ⌊s⌋ or ⌈s⌉ device pixels wide and high, never blended.
//
// Up to twice the picture's size, and at any scale that is not whole, the
// canvas holds the picture at its size on the screen, drawn pixel by pixel,
// so that the browser shows it as it is (and, without a graphics processor,
// composites it by copying instead of scaling it). A larger whole scale is
// left to the browser, on a canvas of 640 x 480.
//
// The picture and the canvas's pixels live in the show's memory once it has
// loaded, where the show's own code copies what changed and draws it at the
// canvas's size (vt_copy_spans, vt_draw_scaled): a loop here would cost the
// page several times as much. Until then the picture is black, as a new
// canvas without alpha is, and nothing needs drawing.
var VT = VT || {};

VT.picture = {
  canvas: null,
  context: null,
  shownNs: -1,          // show time from which the canvas's picture stands
  firstShownMs: null,   // when the first picture went to the canvas
  shownCount: 0,        // pictures put on the canvas
  scale: 1,             // device pixels per picture pixel
  memory: null,         // once the show has loaded: {picture, rows, out, outBytes}, addresses in its memory
  image: null,          // the canvas's pixels there (the picture's at 640 x 480), as an ImageData
  layout: null,         // {columns, rows}: where each picture pixel starts on the canvas, or null at 640 x 480
  area: {left: 0, top: 0, width: 640, height: 480},  // the picture on the page, in CSS pixels
  device: {left: 0, top: 0, width: 640, height: 480},  // and in device pixels

  init() {
    this.canvas = document.getElementById('screen');
    const refit = () => this.fit();
    addEventListener('resize', refit);
    if (window.visualViewport) visualViewport.addEventListener('resize', refit);
    this.watchRatio();
    this.fit();
  },

  // The show has loaded: the picture goes to its memory, black.
  ready() {
    this.memory = {picture: Module['_malloc'](4 * 640 * 480), rows: Module['_malloc'](4 * 960), out: 0, outBytes: 0};
    this.source.fill(0xff000000);
    this.setCanvasSize(this.canvas.width, this.canvas.height, true);
  },

  // The picture as shown, 640 x 480 words of R, G, B, A bytes (a new view
  // each time: the show's memory may have grown since the last one).
  get source() {
    if (!this.memory) return new Uint32Array(640 * 480).fill(0xff000000);
    return new Uint32Array(HEAPU8.buffer, this.memory.picture, 640 * 480);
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
  setCanvasSize(width, height, again) {
    if (this.canvas.width === width && this.canvas.height === height && this.context && !again) return;
    this.canvas.width = width;
    this.canvas.height = height;
    // Desynchronized: each picture goes to the screen as it comes, without
    // waiting for the page's own next frame (and costs the page less).
    this.context = this.canvas.getContext('2d', {alpha: false, desynchronized: true});
    this.layout = width === 640 && height === 480 ? null : {columns: this.starts(640, width), rows: this.starts(480, height)};
    this.image = null;
    const m = this.memory;
    if (!m) return;
    if (this.layout && m.outBytes < 4 * width * height) {
      if (m.out) Module['_free'](m.out);
      m.outBytes = 4 * width * height;
      m.out = Module['_malloc'](m.outBytes);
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

  // The picture in rgba (R, G, B, A bytes, 640 x 480, in the show's memory),
  // changed only in the spans of `rows` (from, to of each row, there too),
  // all inside `box` {left, top, right, bottom}.
  show(rgba, rows, box, showNs) {
    Module['_vt_copy_spans'](rgba.byteOffset, this.memory.picture, rows.byteOffset, box.top, box.bottom);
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

  // The source's spans of `rows` inside `box` to the canvas.
  draw(rows, box) {
    const m = this.memory;
    if (!m) return;
    let at = rows.byteOffset;
    if (rows.buffer !== HEAPU8.buffer) {
      HEAP32.set(rows, m.rows >> 2);
      at = m.rows;
    }
    const width = this.canvas.width, height = this.canvas.height, l = this.layout;
    if (l) Module['_vt_draw_scaled'](m.picture, at, box.top, box.bottom, m.out, width, height);
    if (!this.image || this.image.data.buffer !== HEAPU8.buffer) {
      this.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, l ? m.out : m.picture, 4 * width * height),
                                 width, height);
    }
    const left = l ? l.columns[box.left] : box.left, top = l ? l.rows[box.top] : box.top;
    const right = l ? l.columns[box.right] : box.right, bottom = l ? l.rows[box.bottom] : box.bottom;
    this.context.putImageData(this.image, 0, 0, left, top, right - left, bottom - top);
  },

  // The picture as the canvas shows it, 640 x 480 R, G, B, A bytes (each
  // picture pixel read where it starts), and the show time it stands from.
  capture() {
    const all = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
    if (!this.layout) return {pictureNs: this.shownNs, pixels: all};
    const pixels = new Uint8ClampedArray(640 * 480 * 4);
    const {columns, rows} = this.layout, stride = this.canvas.width;
    for (let y = 0; y < 480; y++) {
      for (let x = 0; x < 640; x++) {
        const from = 4 * (rows[y] * stride + columns[x]), to = 4 * (y * 640 + x);
        for (let c = 0; c < 4; c++) pixels[to + c] = all[from + c];
      }
    }
    return {pictureNs: this.shownNs, pixels: pixels};
  },
};
