// The page around the show: the start overlay (it says the show is loading
// until it can start; the show stands still under it until a click, tap or
// key starts it and lets the page make sounds, and one given while it loads
// starts the show as soon as it can; its switch, on by itself when the
// system asks for reduced motion, makes the explosion gentler), full screen,
// saving the picture, the parameters of a scripted show, messages, and "Dar
// kartą" when the show is over.
//
// Parameters: ?seed=S&keys=T:KEY+T:KEY... (the headless runner's --keys, the
// entries separated by spaces or +), start-time=SECONDS (since midnight, as
// in a key script); any other is ignored.
var VT = VT || {};

VT.texts = {
  loading: 'Įkeliama…',
  loadingStarts: 'Įkeliama… pasirodymas prasidės, kai tik įsikels',
  start: 'Spauskite, kad pradėtumėte',
  fromFile: 'Pasirodymas negali groti iš failo: atverkite puslapį per žiniatinklio serverį (http:// ar https://).',
  noWasm: 'Pasirodymas negali groti: naršyklė ar svetainės saugumo politika neleidžia WebAssembly (\'wasm-unsafe-eval\').',
  notLoaded: 'Pasirodymo nepavyko įkelti: patikrinkite ryšį ir įkelkite puslapį iš naujo.',
  stopped: 'Pasirodymas sustojo dėl klaidos; įkelkite puslapį iš naujo (išsamiau – naršyklės konsolėje).',
};

VT.page = {
  state: 'loading',  // then 'playing', 'ended'; 'failed' when the page cannot play
  phases: [],        // [name, show time in ns]
  keyScript: '',     // the last show's keys, with its seed and start time
  message: '',       // why the last show stopped early, if it did
  running: null,     // the show's promise
  started: null,     // resolved when the viewer starts the show
  letStart: null,    // resolves it
  startedMs: null,   // when they did, on the page's clock
  wanted: false,     // the viewer asked for the show while it was loading
  blockedWasm: false, // the host's policy refused to compile WebAssembly
  longestMessage: 120,

  element(id) {
    return document.getElementById(id);
  },

  // What the page does from the moment its script runs, before the show has loaded.
  init() {
    this.started = new Promise((resolve) => {
      this.letStart = resolve;
    });
    VT.picture.init();
    VT.touch.init();
    VT.touch.onTap = () => this.dismiss();
    VT.touch.onDoubleTap = () => this.toggleFullScreen();
    VT.keys.onPage = (use) => this.onKey(use);
    VT.keys.taking = () => this.state === 'playing';
    addEventListener('keydown', (e) => this.onKeyDown(e));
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
    this.element('save').addEventListener('click', () => VT.save.picture());
    this.element('full').addEventListener('click', () => this.toggleFullScreen());
    this.element('again').addEventListener('click', () => this.again());
    addEventListener('dblclick', (e) => {
      // A touch screen's double tap is VT.touch's.
      if (!VT.touch.onControl(e) && VT.touch.lastPointer === 'mouse') this.toggleFullScreen();
    });
    addEventListener('securitypolicyviolation', (e) => {
      if (e.blockedURI === 'wasm-eval' || /wasm/.test(e.violatedDirective)) this.blockedWasm = true;
    });
    if ('serviceWorker' in navigator && location.protocol !== 'file:') {
      navigator.serviceWorker.register('vantorelisas-sw.js').catch(() => {});
    }
  },

  // The show has loaded.
  start() {
    VT.picture.ready();
    const q = new URLSearchParams(location.search);
    this.element('start').classList.remove('loading');
    if (!this.wanted) this.element('start-text').textContent = VT.texts.start;
    this.play(q.get('seed') || '', q.get('start-time') || '', q.get('keys') || '');
    if (this.wanted) this.dismiss();
  },

  onKeyDown(e) {
    // Under the overlay, Tab reaches the switch and Space turns it: neither starts the show.
    if (!this.element('start').hidden &&
        (e.key === 'Tab' || e.key === ' ' && document.activeElement === this.element('reduce-flashing'))) return;
    if (this.state === 'loading') {
      // Not yet the show's rule of keys: any key but a modifier alone, or one
      // with Ctrl, Alt or Meta, starts the show once it has loaded.
      if (!e.ctrlKey && !e.altKey && !e.metaKey && !/^(Shift|Control|Alt|AltGraph|Meta|OS|F\d+)$/.test(e.key)) {
        this.dismiss();
      }
      return;
    }
    if (this.state !== 'failed') VT.keys.onKeyDown(e);
  },

  play(seed, startTime, keys) {
    this.state = 'playing';
    this.phases = [];
    this.element('again').hidden = true;
    this.say('');
    this.running = Module.ccall('vt_play', null, ['string', 'string', 'string'], [seed, startTime, keys],
                                {async: true});
  },

  // The viewer has just clicked: the new show starts at once.
  async again() {
    this.dismiss();
    VT.sound.unlock();
    await this.running;
    VT.keys.queue = [];
    this.play('', '', '');
  },

  // The overlay goes with the first click, tap or key, which is not the
  // show's: the show starts then, or as soon as it has loaded.
  dismiss() {
    const overlay = this.element('start');
    if (overlay.hidden || this.state === 'failed') return false;
    VT.sound.unlock();
    if (this.state === 'loading') {
      this.wanted = true;
      this.element('start-text').textContent = VT.texts.loadingStarts;
      return true;
    }
    overlay.hidden = true;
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
      VT.save.picture();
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

  // One line of at most longestMessage characters; a longer one is cut with "…".
  say(text) {
    const letters = Array.from(text);
    const line = letters.length > this.longestMessage ? letters.slice(0, this.longestMessage - 1).join('') + '…' : text;
    this.element('message').textContent = line;
    this.element('message').hidden = line === '';
    this.placeControls(VT.picture.area, VT.picture.visible());
  },

  // The message and "Dar kartą" centred above the picture where there is
  // room for them, else over the top of the picture, clear of the closing line.
  placeControls(area, view) {
    const top = this.element('top');
    const height = top.offsetHeight;
    top.style.left = area.left + area.width / 2 + 'px';
    top.style.top = (area.top - view.top >= height + 16 ? area.top - height - 8 : area.top + 8) + 'px';
  },

  // The page cannot play the show: no overlay to click, and a line that says why.
  cannotPlay(what) {
    if (this.state === 'failed') return;
    console.error('The show cannot play here:', what);
    this.element('start').hidden = true;
    this.element('controls').hidden = true;
    const noWasm = typeof WebAssembly !== 'object' || this.blockedWasm || what instanceof WebAssembly.CompileError;
    let text = VT.texts.notLoaded;
    if (location.protocol === 'file:') text = VT.texts.fromFile;
    else if (noWasm) text = VT.texts.noWasm;
    else if (this.state !== 'loading') text = VT.texts.stopped;
    this.state = 'failed';
    this.say(text);
  },

  phase(name, showNs) {
    this.phases.push([name, showNs]);
    document.body.dataset.phase = name;
  },

  ended(keyScript, message) {
    // A show that could not begin (its parameters) leaves no overlay to click.
    this.element('start').hidden = true;
    this.keyScript = keyScript;
    this.message = message;
    this.state = 'ended';
    document.body.dataset.phase = 'ended';
    this.element('again').hidden = false;
    this.say(message);
  },
};

VT.page.init();
Module.onRuntimeInitialized = () => VT.page.start();
// A page that cannot run the show says so, not only in the browser's console:
// a browser without WebAssembly, a host that does not allow it, or a page
// opened as a file, which browsers do not let fetch its .wasm.
Module.onAbort = (what) => VT.page.cannotPlay(what);
// The .wasm, compiled as it arrives when the server says what it is, else read
// whole; a page that cannot have it says why.
Module.instantiateWasm = (imports, receive) => {
  const url = 'vantorelisas.wasm';
  if (typeof WebAssembly !== 'object') {
    VT.page.cannotPlay('no WebAssembly');
    return {};
  }
  WebAssembly.instantiateStreaming(fetch(url), imports)
    .catch(() => fetch(url).then((r) => r.arrayBuffer()).then((bytes) => WebAssembly.instantiate(bytes, imports)))
    .then((result) => receive(result.instance, result.module), (e) => VT.page.cannotPlay(e));
  return {};
};
