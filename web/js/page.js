// The page around the show: the start overlay (the show stands still under
// it until a click or a key starts it and lets the page make sounds; its
// switch, on by itself when the system asks for reduced motion, makes the
// explosion gentler), full screen, saving the picture, the parameters of a
// scripted show, and "Dar karta" when the show is over.
//
// Parameters: ?seed=S&keys=T:KEY+T:KEY... (the headless runner's --keys, the
// entries separated by spaces or +), start-time=SECONDS (since midnight, as in
// a key script); a test may add shots=T,T,... (show seconds) to keep the
// pictures the canvas held at those times.
var VT = VT || {};

VT.ready = false;

VT.page = {
  state: 'loading',  // then 'playing', 'ended'
  phases: [],        // [name, show time in ns]
  keyScript: '',     // the last show's keys, with its seed and start time
  message: '',       // why the last show stopped early, if it did
  running: null,     // the show's promise
  started: null,     // resolved when the viewer starts the show
  letStart: null,    // resolves it
  startedMs: null,   // when they did, on the page's clock

  element(id) {
    return document.getElementById(id);
  },

  // Show seconds as exact nanoseconds: "12.5" -> 12500000000.
  nanos(text) {
    const m = /^(\d+)(?:\.(\d{0,9}))?$/.exec(text.trim());
    if (!m) return NaN;
    return Number(m[1]) * 1e9 + Number((m[2] || '').padEnd(9, '0'));
  },

  start() {
    const q = new URLSearchParams(location.search);
    VT.picture.init();
    VT.keys.init();
    VT.keys.onPage = (use) => this.onKey(use);
    VT.picture.shotTimes = (q.get('shots') || '').split(',').filter((t) => t !== '')
      .map((t) => this.nanos(t)).sort((a, b) => a - b);
    // The switch is the viewer's to set before the show starts: a click on it starts nothing.
    const gentle = this.element('reduce-flashing');
    const reducedMotion = matchMedia('(prefers-reduced-motion: reduce)');
    gentle.checked = reducedMotion.matches;
    reducedMotion.addEventListener('change', (e) => {
      if (!this.element('start').hidden) gentle.checked = e.matches;
    });
    this.element('start').addEventListener('click', (e) => {
      if (!e.target.closest('#gentle')) this.dismiss();
    });
    this.element('save').addEventListener('click', () => VT.picture.save());
    this.element('again').addEventListener('click', () => this.again());
    addEventListener('dblclick', (e) => {
      if (e.target.tagName !== 'BUTTON') this.toggleFullScreen();
    });
    this.started = new Promise((resolve) => {
      this.letStart = resolve;
    });
    VT.ready = true;
    this.play(q.get('seed') || '', q.get('start-time') || '', q.get('keys') || '');
  },

  play(seed, startTime, keys) {
    this.state = 'playing';
    this.phases = [];
    this.element('again').hidden = true;
    this.element('message').hidden = true;
    this.running = Module.ccall('vt_play', null, ['string', 'string', 'string'], [seed, startTime, keys],
                                {async: true});
  },

  // The viewer has just clicked: the new show starts at once.
  async again() {
    this.dismiss();
    await this.running;
    VT.keys.queue = [];
    this.play('', '', '');
  },

  // The overlay goes with the first click or key, which is not the show's:
  // the show starts then.
  dismiss() {
    const overlay = this.element('start');
    if (overlay.hidden) return false;
    overlay.hidden = true;
    VT.sound.unlock();
    this.startedMs = performance.now();
    this.letStart();
    return true;
  },

  // Read by the show when the viewer starts it (vt_play).
  reducesFlashing() {
    return this.element('reduce-flashing').checked;
  },

  onKey(use) {
    if (use === VT.keys.use.fullScreen) {
      this.toggleFullScreen();
      return true;
    }
    if (use === VT.keys.use.savePicture) {
      VT.picture.save();
      return true;
    }
    return this.dismiss();
  },

  toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  },

  phase(name, showNs) {
    this.phases.push([name, showNs]);
    document.body.dataset.phase = name;
  },

  ended(keyScript, message) {
    VT.picture.keepShots(Infinity);
    this.keyScript = keyScript;
    this.message = message;
    this.state = 'ended';
    document.body.dataset.phase = 'ended';
    if (message) {
      this.element('message').textContent = message;
      this.element('message').hidden = false;
    }
    this.element('again').hidden = false;
  },
};

Module.onRuntimeInitialized = () => VT.page.start();
// A page that cannot run the show says so, not only in the browser's console:
// a browser without WebAssembly, or a page opened as a file, which browsers
// do not let fetch its .wasm.
VT.cannotPlay = (what) => {
  const message = document.getElementById('message');
  message.textContent = 'The show cannot play here: ' + what +
      (location.protocol === 'file:' ? ' (the page must come from a web server)' : '');
  message.hidden = false;
};
Module.onAbort = VT.cannotPlay;
// The .wasm, compiled as it arrives when the server says what it is, else read
// whole; a page that cannot have it says why.
Module.instantiateWasm = (imports, receive) => {
  const url = 'vantorelisas.wasm';
  WebAssembly.instantiateStreaming(fetch(url), imports)
    .catch(() => fetch(url).then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.instantiate(bytes, imports)))
    .then((result) => receive(result.instance, result.module), VT.cannotPlay);
  return {};
};
