// The picture: the canvas at 640 x 480, shown at the largest whole multiple
// of that which fits the window, centred on black. The test hooks keep the
// pictures the canvas held at given show times, read back from the canvas.
var VT = VT || {};

VT.picture = {
  canvas: null,
  context: null,
  shownNs: -1,          // show time from which the canvas's picture stands
  firstShownMs: null,   // when the first picture went to the canvas
  shownCount: 0,        // pictures put on the canvas
  shotTimes: [],        // show times (ns) still to keep a picture for, in order
  shots: [],            // {atNs, pictureNs, pixels}

  init() {
    this.canvas = document.getElementById('screen');
    // Desynchronized: each picture goes to the screen as it comes, without
    // waiting for the page's own next frame (and costs the page less).
    this.context = this.canvas.getContext('2d', {alpha: false, desynchronized: true});
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, 640, 480);
    addEventListener('resize', () => this.fit());
    this.fit();
  },

  fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(innerWidth * ratio), height = Math.round(innerHeight * ratio);
    let scale = Math.floor(Math.min(width / 640, height / 480));
    // Smaller than the picture: the largest 4:3 size that fits, not whole pixels.
    if (scale < 1) scale = Math.min(width / 640, height / 480);
    const w = Math.round(640 * scale), h = Math.round(480 * scale);
    const style = this.canvas.style;
    style.width = w / ratio + 'px';
    style.height = h / ratio + 'px';
    const left = Math.floor((width - w) / 2) / ratio, top = Math.floor((height - h) / 2) / ratio;
    style.left = left + 'px';
    style.top = top + 'px';
    // "Dar karta" above the picture where there is room, else over its sky,
    // clear of the closing line.
    const again = document.getElementById('again').style;
    again.left = left + w / ratio / 2 + 'px';
    again.top = (top >= 48 ? top - 40 : top + h / ratio * 0.05) + 'px';
  },

  show(rgba, showNs) {
    this.keepShots(showNs);
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    this.context.putImageData(new ImageData(pixels, 640, 480), 0, 0);
    this.shownNs = showNs;
    this.shownCount++;
    if (this.firstShownMs === null) this.firstShownMs = performance.now();
  },

  // The picture on the canvas now, and the show time it stands from.
  capture() {
    return {pictureNs: this.shownNs, pixels: this.context.getImageData(0, 0, 640, 480).data};
  },

  // A picture standing from `nextNs` is about to replace the canvas's: it is
  // the one shown at every show time before that.
  keepShots(nextNs) {
    while (this.shotTimes.length && this.shotTimes[0] < nextNs) {
      const shot = this.capture();
      shot.atNs = this.shotTimes.shift();
      this.shots.push(shot);
    }
  },

  save() {
    this.canvas.toBlob((blob) => {
      const link = document.createElement('a');
      const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, '').replace('T', '-');
      link.href = URL.createObjectURL(blob);
      link.download = 'vantorelisas-' + stamp + '.png';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }, 'image/png');
  },
};
