// Plays the blocks of samples the program renders, in order; silence when
// the queue runs dry. Tells the page how far it has played, how many of its
// blocks carried sound and how many ran dry once playing had begun (the
// program late with more), every tenth of a second or so.
'use strict';

class Stream extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;  // into the first block
    this.played = 0;
    this.blocks = 0;
    this.loud = 0;
    this.dry = 0;
    this.sinceReport = 0;
    this.reported = 0;
    this.port.onmessage = (m) => {
      if (m.data.clear) {
        this.queue = [];
        this.offset = 0;
      } else {
        this.queue.push(m.data.samples);
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0, peak = 0;
    while (i < out.length && this.queue.length) {
      const block = this.queue[0];
      const n = Math.min(out.length - i, block.length - this.offset);
      for (let k = 0; k < n; k++) {
        const v = block[this.offset + k];
        out[i + k] = v;
        if (v > peak) peak = v;
        else if (-v > peak) peak = -v;
      }
      i += n;
      this.offset += n;
      this.played += n;
      if (this.offset >= block.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    if (i < out.length && this.played > 0) this.dry++;
    out.fill(0, i);
    this.blocks++;
    if (peak > 1 / 256) this.loud++;
    this.sinceReport += out.length;
    // Quiet while there is nothing to play: the page has nothing to do then.
    const moving = this.played !== this.reported;
    if ((moving && this.sinceReport >= sampleRate / 10) || this.sinceReport >= sampleRate * 5) {
      this.reported = this.played;
      this.sinceReport = 0;
      this.port.postMessage({played: this.played, blocks: this.blocks, loud: this.loud, dry: this.dry});
    }
    return true;
  }
}

registerProcessor('ors-stream', Stream);
