// Tones as square waves through Web Audio, one after another as the show
// queues them. The show keeps its own account of the queue in show time; the
// page only makes them heard, once a click or key has let it.
var VT = VT || {};

VT.sound = {
  context: null,
  sounding: [],

  unlock() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!this.context && Context) this.context = new Context();
    if (this.context && this.context.state === 'suspended') this.context.resume();
  },

  play(startIn, hz, seconds) {
    const c = this.context;
    if (!c || c.state !== 'running') return;
    const start = c.currentTime + startIn;
    const tone = c.createOscillator();
    const level = c.createGain();
    tone.type = 'square';
    tone.frequency.value = hz;
    level.gain.value = 0.25;
    tone.connect(level).connect(c.destination);
    tone.onended = () => {
      this.sounding = this.sounding.filter((t) => t !== tone);
    };
    tone.start(start);
    tone.stop(start + seconds);
    this.sounding.push(tone);
  },

  silence() {
    for (const tone of this.sounding) tone.stop();
    this.sounding = [];
  },
};
