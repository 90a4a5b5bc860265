// Tones as square waves through Web Audio, one after another as the show
// queues them. The show keeps its own account of the queue in show time; the
// page only makes them heard, once a click or key has let it. Between tones
// the audio is suspended: a running context costs the page processor time
// even in silence.
var VT = VT || {};

VT.sound = {
  context: null,
  unlocked: false,  // a click or key has let the page make sounds
  sounding: [],

  unlock() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!this.context && Context) this.context = new Context();
    if (!this.context) return;
    // Resumed within the viewer's gesture, which is what lets it make sounds at all.
    this.context.resume().then(() => {
      this.unlocked = true;
      this.rest();
    }, () => {});
  },

  play(startIn, hz, seconds) {
    const c = this.context;
    if (!c || !this.unlocked) return;
    // A suspended context's clock stands still: the tone starts `startIn` after it goes on.
    if (c.state === 'suspended') c.resume().catch(() => {});
    const start = c.currentTime + startIn;
    const tone = c.createOscillator();
    const level = c.createGain();
    tone.type = 'square';
    tone.frequency.value = hz;
    level.gain.value = 0.25;
    tone.connect(level).connect(c.destination);
    tone.onended = () => {
      this.sounding = this.sounding.filter((t) => t !== tone);
      this.rest();
    };
    tone.start(start);
    tone.stop(start + seconds);
    this.sounding.push(tone);
  },

  // Suspends the audio when no tone is sounding or waiting to.
  rest() {
    if (this.context && this.sounding.length === 0 && this.context.state === 'running') {
      this.context.suspend().catch(() => {});
    }
  },

  silence() {
    for (const tone of this.sounding) tone.stop();
    this.sounding = [];
    this.rest();
  },
};
