// Runs in the page before it loads (evaluateOnNewDocument): after every
// present, a hash of the 640x480 picture the canvas shows (read at the
// whole-multiple scale the backend draws at), with the picture itself kept
// for the first frames and the latest. The hash is FNV-1a over the red,
// green and blue bytes, as tools/webref writes them. With each, when (the
// page's clock and the emulated one).

window.orsFrames = [];
// The moment of the latest input, for timing what it leads to.
for (const type of ['pointerdown', 'keydown', 'wheel'])
  window.addEventListener(type, (e) => (window.orsInputAt = e.timeStamp), true);
window.orsOnPresent = function (emulatedMs) {
  const c = document.getElementById('screen');
  const scale = Math.max(1, Math.min(Math.floor(c.width / 640), Math.floor(c.height / 480)));
  const x0 = Math.floor((c.width - 640 * scale) / 2), y0 = Math.floor((c.height - 480 * scale) / 2);
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 2166136261 >>> 0;
  let black = true;
  for (let y = 0; y < 480; y++) {
    let i = ((y0 + y * scale) * c.width + x0) * 4;
    for (let x = 0; x < 640; x++, i += 4 * scale) {
      for (let k = 0; k < 3; k++) {
        h ^= d[i + k];
        h = Math.imul(h, 16777619) >>> 0;
      }
      if (black && (d[i] | d[i + 1] | d[i + 2])) black = false;
    }
  }
  window.orsFrames.push({hash: h.toString(16).padStart(8, '0'), black, at: performance.now(), emu: emulatedMs});
};
