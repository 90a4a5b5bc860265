// Keys for the show. What a key going down means is the show's own rule
// (vt_key_meaning, web/keys.cpp); the keys the show takes wait here,
// each with the moment it was pressed on the clock of performance.now(),
// until the show asks for them. A show waiting for a key sleeps in sleep().
// Taps and the touch buttons (touch.js) give their keys through press().
var VT = VT || {};

VT.keys = {
  // How the show's rule says a key is used: WebKeyUse in web/keys.h.
  use: {show: 0, keyDown: 1, browser: 2, fullScreen: 3, savePicture: 4},
  queue: [],    // {code, atMs}
  wake: null,   // ends the show's sleep when a key comes
  onPage: null, // the page's own keys: function (use) -> true when it took the key
  taking: () => true,  // whether the show takes keys now (not once it is over)

  // `key` and `code` as a KeyboardEvent names them ("ą", "Digit1"; the
  // code says where a character the display lacks was typed).
  meaning(key, code, modifiers) {
    // Not through ccall: while the show sleeps, ccall would take this call
    // for one that sleeps too, and answer with the show's promise.
    const stack = stackSave();
    try {
      const onStack = (text) => {
        const length = lengthBytesUTF8(text) + 1;
        const at = stackAlloc(length);
        stringToUTF8(text, at, length);
        return at;
      };
      return Module['_vt_key_meaning'](onStack(key), onStack(code), modifiers);
    } finally {
      stackRestore(stack);
    }
  },

  onKeyDown(e) {
    const modifiers = (e.ctrlKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.metaKey ? 4 : 0);
    const code = this.meaning(e.key, e.code || '', modifiers);
    const use = Math.floor(code / 1024);
    if (use === this.use.browser) return;
    // The page's own keys act once a press, as the window's do: not again
    // at every repeat of a key held down.
    if (use === this.use.fullScreen || use === this.use.savePicture) {
      e.preventDefault();
      if (!e.repeat && this.onPage) this.onPage(use, e);
      return;
    }
    // A show that is over takes no keys: Tab, Enter and Space are the page's
    // again, for its buttons.
    if (!this.taking()) return;
    if (use !== this.use.keyDown) e.preventDefault();
    if (this.onPage && this.onPage(use, e)) return;
    this.queue.push({code: code, atMs: e.timeStamp});
    if (this.wake) this.wake();
  },

  // A key for the show that is no key of the keyboard's: `key` as a
  // KeyboardEvent names it (" ", "?", "Escape").
  press(key) {
    if (!this.taking()) return;
    this.queue.push({code: this.meaning(key, '', 0), atMs: performance.now()});
    if (this.wake) this.wake();
  },

  // Resolves at untilMs on the page's clock (Infinity: never) or when a key
  // for the show is pressed, at once when one is waiting.
  sleep(untilMs) {
    return new Promise((resolve) => {
      if (this.queue.length) {
        resolve();
        return;
      }
      let timer;
      const done = () => {
        clearTimeout(timer);
        this.wake = null;
        resolve();
      };
      if (isFinite(untilMs)) timer = setTimeout(done, Math.max(0, untilMs - performance.now()));
      this.wake = done;
    });
  },
};
