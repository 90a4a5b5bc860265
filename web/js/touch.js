// A touch screen: a tap is Space for the show, wherever a key moves it on; a
// double tap switches full screen and is no key; the small buttons "?" and
// "Esc", shown once the page knows it is touched, give those two keys.
// A tap waits for the time of a double tap before it counts as a key.
var VT = VT || {};

VT.touch = {
  doubleTapMs: 300,
  nearPx: 40,        // a second tap this close to the first makes a double tap
  longestTapMs: 600, // a touch held longer, or moved farther, is no tap
  down: new Map(),   // pointerId -> {x, y, atMs}
  lastTap: null,     // {x, y, atMs} of a tap still waiting to count
  pending: null,     // the timer that lets it count
  lastPointer: '',   // the kind of the last pointer that went down
  onTap: null,       // the page's: function () -> true when it took the tap (the start overlay)
  onDoubleTap: null,

  init() {
    addEventListener('pointerdown', (e) => this.pointerDown(e), {passive: true});
    addEventListener('pointerup', (e) => this.pointerUp(e), {passive: true});
    addEventListener('pointercancel', (e) => this.down.delete(e.pointerId), {passive: true});
    if (window.matchMedia && matchMedia('(any-pointer: coarse)').matches) this.showButtons();
    // The buttons keep their keys to themselves: no focus taken from the
    // page, no tap underneath.
    const keys = {question: '?', escape: 'Escape'};
    for (const id of Object.keys(keys)) {
      const button = document.getElementById(id);
      button.addEventListener('pointerdown', (e) => e.preventDefault());
      button.addEventListener('click', () => VT.keys.press(keys[id]));
    }
  },

  showButtons() {
    for (const b of document.querySelectorAll('#controls .touch')) b.hidden = false;
  },

  // Buttons and the page's other controls take their own taps.
  onControl(e) {
    return e.target instanceof Element && e.target.closest('button, input, label, a') !== null;
  },

  pointerDown(e) {
    this.lastPointer = e.pointerType;
    if (e.pointerType !== 'touch' && e.pointerType !== 'pen') return;
    this.showButtons();
    if (!this.onControl(e)) this.down.set(e.pointerId, {x: e.clientX, y: e.clientY, atMs: e.timeStamp});
  },

  pointerUp(e) {
    const start = this.down.get(e.pointerId);
    if (!start) return;
    this.down.delete(e.pointerId);
    if (e.timeStamp - start.atMs > this.longestTapMs ||
        Math.hypot(e.clientX - start.x, e.clientY - start.y) > this.nearPx) return;
    const tap = {x: e.clientX, y: e.clientY, atMs: e.timeStamp};
    const last = this.lastTap;
    if (last && tap.atMs - last.atMs <= this.doubleTapMs && Math.hypot(tap.x - last.x, tap.y - last.y) <= this.nearPx) {
      clearTimeout(this.pending);
      this.lastTap = null;
      if (this.onDoubleTap) this.onDoubleTap();
      return;
    }
    // The start overlay goes at the first tap, which is no key of the show.
    if (this.onTap && this.onTap()) {
      this.lastTap = tap;
      this.pending = setTimeout(() => { this.lastTap = null; }, this.doubleTapMs);
      return;
    }
    this.lastTap = tap;
    this.pending = setTimeout(() => {
      this.lastTap = null;
      VT.keys.press(' ');
    }, this.doubleTapMs);
  },
};
