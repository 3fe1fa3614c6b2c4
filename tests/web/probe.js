// Runs in the page before it loads (evaluateOnNewDocument): after every
// present, a hash of the 640x480 picture the canvas shows (read at the
// whole-multiple scale the backend draws at), with the picture itself kept
// for the first frames and the latest. The hash is FNV-1a over the red,
// green and blue bytes, as tools/webref writes them. With each, when (the
// page's clock and the emulated one).
//
// For the responsiveness cases (tests/web/responsive.js) the probe also
// watches regions of the picture: at every present, a hash of each (FNV-1a
// over the RGBA words of its spans, the masked rectangles left out). Node
// loads this file too, for the same hash of the harness's screens.

// The spans (start and end offsets into a 640x480 picture of words) of a
// rectangle (x1, y1, x2, y2 inclusive; null: all of it) less the masks.
function orsSpans(rect, masks) {
  const [x1, y1, x2, y2] = rect || [0, 0, 639, 479];
  const out = [];
  for (let y = Math.max(0, y1); y <= Math.min(479, y2); y++) {
    let spans = [[Math.max(0, x1), Math.min(639, x2)]];
    for (const [mx1, my1, mx2, my2] of masks || []) {
      if (y < my1 || y > my2) continue;
      spans = spans.flatMap(([a, b]) => [[a, Math.min(b, mx1 - 1)], [Math.max(a, mx2 + 1), b]])
                  .filter(([a, b]) => a <= b);
    }
    for (const [a, b] of spans) out.push(y * 640 + a, y * 640 + b + 1);
  }
  return Int32Array.from(out);
}

function orsHash(words, spans) {
  let h = 2166136261 | 0;
  for (let i = 0; i < spans.length; i += 2)
    for (let j = spans[i], e = spans[i + 1]; j < e; j++) h = Math.imul(h ^ words[j], 16777619);
  return (h >>> 0).toString(16).padStart(8, '0');
}

if (typeof module !== 'undefined') {
  module.exports = {orsSpans, orsHash};
} else {
  window.orsFrames = [];
  // The moment of the latest input, for timing what it leads to; and every
  // press, release, key and notch as the page had it.
  window.orsInputs = [];
  for (const type of ['pointerdown', 'pointerup', 'keydown', 'wheel'])
    window.addEventListener(type, (e) => {
      window.orsInputAt = e.timeStamp;
      window.orsInputs.push({type, at: e.timeStamp, handled: performance.now()});
    }, true);
  // What the probe itself costs the page's thread, the program's too.
  window.orsProbeCost = {presents: 0, ms: 0};
  let watch = null;

  // The picture the canvas shows now, as 640x480 RGBA words (null: no
  // picture at scale 1 yet).
  const grab = () => {
    const c = document.getElementById('screen');
    if (!c || c.width < 640 || c.height < 480 || Math.min(Math.floor(c.width / 640), Math.floor(c.height / 480)) !== 1)
      return null;
    const x0 = Math.floor((c.width - 640) / 2), y0 = Math.floor((c.height - 480) / 2);
    return new Uint32Array(c.getContext('2d').getImageData(x0, y0, 640, 480).data.buffer);
  };
  // Hashed later, once the program rests (or too many wait): a present
  // costs the program's thread only the copy.
  const hashPending = (all) => {
    if (!watch) return;
    const resting = window.Module && Module.orsRestingSince != null;
    if (!all && !watch.eager && !resting && watch.pending.length < 40) return;
    for (const r of watch.pending.splice(0)) {
      r.parts = r.words && watch.spans.map((s) => orsHash(r.words, s));
      delete r.words;
    }
  };
  const record = (at, emu) => {
    const r = {at, emu, parts: null, words: grab()};
    watch.records.push(r);
    watch.pending.push(r);
    // When the browser next paints, after the present.
    requestAnimationFrame((t) => (r.painted = t));
  };
  // Watches regions ([rect, masks] each) from now on (null: stops); the
  // first record is the picture as it stands. Eager: hashed at once (the
  // next input is to follow the screen as soon as it shows).
  window.orsWatch = (regions, eager = false) => {
    watch = regions && {spans: regions.map(([rect, masks]) => orsSpans(rect, masks)), records: [], pending: [], eager};
    if (watch) {
      record(performance.now(), null);
      hashPending(true);
    }
  };
  // The records from the index given on that are hashed (all of them but
  // while the program works, until the page's clock passes lastAt).
  window.orsWatched = (from, lastAt = Infinity) => {
    if (!watch) return [];
    hashPending(performance.now() > lastAt);
    const done = watch.pending.length ? watch.records.indexOf(watch.pending[0]) : watch.records.length;
    return watch.records.slice(from, Math.max(from, done));
  };
  // Set by the responsiveness runner: only the watch, no hash of the whole picture.
  window.orsProbeLean = false;

  window.orsOnPresent = function (emulatedMs) {
    const t0 = performance.now();
    if (window.orsProbeLean) {
      window.orsFrames.push({at: t0, emu: emulatedMs});
    } else {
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
      window.orsFrames.push({hash: h.toString(16).padStart(8, '0'), black, at: t0, emu: emulatedMs});
    }
    if (watch) record(t0, emulatedMs);
    window.orsProbeCost.presents++;
    window.orsProbeCost.ms += performance.now() - t0;
  };
}
