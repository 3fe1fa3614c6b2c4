// The browser side of the web backend: the canvas, input as a queue the
// program drains when it polls, sleeps that input cuts short, the sound
// worklet, downloads and the clipboard. The page (web/page.js) sets up
// Module.orsCanvas before the program starts.
mergeInto(LibraryManager.library, {
  $ORS: {
    events: [],   // flat: kind, a, b, c, d per event
    wake: null,   // ends the program's current sleep
    ctx: null,
    image: null,
    imageKey: '',
    audio: null,
    pending: 0,   // events since the canvas was last sized
    notify: function () {
      if (ORS.wake) {
        if (ORS.wakeStats) ORS.wakeStats.byInput++;
        ORS.wake();
      }
    },
    push: function (kind, a, b, c, d) {
      if (kind) Module.orsRestingSince = null;  // the program is to look at it
      ORS.events.push(kind, a || 0, b || 0, c || 0, d || 0);
      ORS.notify();
    },
  },

  // fstat by the open file, not by its name: a file unlinked while open (an
  // anonymous memory file) is still there to be asked, as on the desktop.
  __syscall_fstat64__deps: ['$SYSCALLS'],
  __syscall_fstat64: function (fd, buf) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    var node = stream.node;
    return SYSCALLS.doStat(function () {
      if (!node.node_ops.getattr) throw new FS.ErrnoError({{{ cDefine('EPERM') }}});
      return node.node_ops.getattr(node);
    }, stream.path, buf);
  },

  ors_web_now_us__deps: ['$ORS'],
  ors_web_now_us: function () {
    return performance.now() * 1000;
  },

  // Sleeps up to ms, or until an event arrives; 0 only yields to the browser
  // (it paints and delivers input), through a message rather than a timer,
  // which browsers hold back to 4 ms once nested.
  ors_web_wait__deps: ['$ORS'],
  ors_web_wait: function (ms, resting) {
    // Since when the program has only been waiting for input (null: working);
    // the tests and the benchmark judge a screen finished by it.
    if (!resting) Module.orsRestingSince = null;
    else if (Module.orsRestingSince == null) Module.orsRestingSince = performance.now();
    // Counted for the benchmark: how often the program wakes, and why.
    var stats = Module.orsSleeps || (Module.orsSleeps = {sleeps: 0, yields: 0, byInput: 0, asked: {}, awakeMs: 0});
    if (stats.wokeAt) stats.awakeMs += performance.now() - stats.wokeAt;
    if (ms <= 0) stats.yields++;
    else stats.sleeps++;
    if (ms > 0) stats.asked[ms] = (stats.asked[ms] || 0) + 1;
    return Asyncify.handleSleep(function (wakeUp) {
      var done = false, timer = 0, channel = null;
      function finish() {
        if (done) return;
        done = true;
        ORS.wake = null;
        if (timer) clearTimeout(timer);
        if (channel) channel.port1.onmessage = null;
        stats.wokeAt = performance.now();
        wakeUp();
      }
      if (ORS.events.length && ms > 0) ms = 0;
      ORS.wakeStats = stats;
      if (ms <= 0) {
        channel = new MessageChannel();
        channel.port1.onmessage = finish;
        channel.port2.postMessage(0);
      } else {
        ORS.wake = finish;
        timer = setTimeout(finish, ms);
      }
    });
  },

  // Copies up to max events (5 numbers each) into out; returns how many.
  ors_web_events__deps: ['$ORS'],
  ors_web_events: function (out, max) {
    var n = Math.min(max, ORS.events.length / 5);
    var base = out >> 3;
    for (var i = 0; i < n * 5; i++) HEAPF64[base + i] = ORS.events[i];
    ORS.events.splice(0, n * 5);
    return n;
  },

  // Puts an event back at the front of the queue.
  ors_web_unread__deps: ['$ORS'],
  ors_web_unread: function (e) {
    var b = e >> 3;
    ORS.events.unshift(HEAPF64[b], HEAPF64[b + 1], HEAPF64[b + 2], HEAPF64[b + 3], HEAPF64[b + 4]);
  },

  // The canvas's size: its pixels (the drawable) and its CSS size (the window).
  ors_web_canvas_size__deps: ['$ORS'],
  ors_web_canvas_size: function (out) {
    var c = Module.orsCanvas;
    var base = out >> 2;
    HEAP32[base] = c.width;
    HEAP32[base + 1] = c.height;
    HEAP32[base + 2] = Math.max(1, Math.round(c.clientWidth || c.width));
    HEAP32[base + 3] = Math.max(1, Math.round(c.clientHeight || c.height));
  },

  // How the page shows the picture (Module.orsView): 1 the picture fills the
  // canvas, 2 no host pointer is drawn (a screen with no pointer).
  ors_web_view: function () {
    return Module.orsView ? Module.orsView() : 0;
  },

  // Puts a rectangle of the frame (w x h pixels, RGBA in memory) on the canvas.
  ors_web_put__deps: ['$ORS'],
  ors_web_put: function (pixels, w, h, x, y, rw, rh) {
    var c = Module.orsCanvas;
    if (!ORS.ctx) ORS.ctx = c.getContext('2d', {alpha: false});
    var key = pixels + ':' + w + ':' + h;
    if (!ORS.image || ORS.imageKey !== key || ORS.image.data.buffer !== HEAPU8.buffer) {
      ORS.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4), w, h);
      ORS.imageKey = key;
    }
    ORS.ctx.putImageData(ORS.image, 0, 0, x, y, rw, rh);
  },

  // After each present, with the emulated clock's milliseconds: the page may
  // look (tests and the benchmark do).
  ors_web_presented: function (emulatedMs) {
    if (Module.orsPresented) Module.orsPresented(emulatedMs);
  },

  ors_web_title: function (text) {
    document.title = UTF8ToString(text);
    if (Module.orsTitled) Module.orsTitled(document.title);
  },

  // The program ended, or never started (how: 0 it ran, 1 it found no data,
  // 2 the start was refused): the page says so.
  ors_web_ended: function (status, text, how) {
    if (Module.orsEnded) Module.orsEnded(status, UTF8ToString(text), how);
  },

  // A file for the user: a download of len bytes.
  ors_web_download: function (name, mime, data, len) {
    var blob = new Blob([HEAPU8.slice(data, data + len)], {type: UTF8ToString(mime)});
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = UTF8ToString(name);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
    if (Module.orsDownloaded) Module.orsDownloaded(a.download, len);
  },

  // The PDF printer's part: the page fetches it at the first PDF job
  // (Module.orsPdfPart, a promise); the program waits meanwhile.
  ors_web_pdf_load__deps: ['$ORS'],
  ors_web_pdf_load: function (why, whyLength) {
    return Asyncify.handleSleep(function (wakeUp) {
      var load = Module.orsPdfPart ? Module.orsPdfPart() : Promise.reject(new Error('the page has none'));
      load.then(function (part) {
        ORS.pdf = part;
        wakeUp(1);
      }, function (e) {
        stringToUTF8(String(e && e.message ? e.message : e), why, whyLength);
        wakeUp(0);
      });
    });
  },
  // Draws a job (bytes) in the part; the PDF comes back in memory of ours.
  ors_web_pdf_render__deps: ['$ORS', 'malloc'],
  ors_web_pdf_render: function (job, length, out, outLength, why, whyLength) {
    try {
      var pdf = ORS.pdf.render(HEAPU8.slice(job, job + length));
      var at = _malloc(Math.max(1, pdf.length));
      if (!at) throw new Error('no memory for the PDF');
      HEAPU8.set(pdf, at);
      HEAP32[out >> 2] = at;
      HEAP32[outLength >> 2] = pdf.length;
      return 1;
    } catch (e) {
      stringToUTF8(String(e && e.message ? e.message : e), why, whyLength);
      return 0;
    }
  },

  ors_web_clipboard: function (text) {
    var s = UTF8ToString(text);
    if (Module.orsClipboard) Module.orsClipboard(s);
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(s).catch(function (e) { console.warn('clipboard: ' + e); });
  },

  // What the program shows as text (the copy command's), for the page's text view.
  ors_web_text: function (what, text) {
    if (Module.orsText) Module.orsText(UTF8ToString(what), UTF8ToString(text));
  },

  // What is open, as the --open entry that reaches it (empty: a contents
  // screen), for the page's address.
  ors_web_entry: function (entry) {
    if (Module.orsEntry) Module.orsEntry(UTF8ToString(entry));
  },

  // Writes what changed in persistent storage (the state overlays, drive C:).
  ors_web_persist: function () {
    if (Module.orsPersist) Module.orsPersist();
  },

  // --- Sound: the worklet plays what the program renders (web/sound.js).
  ors_web_audio_open__deps: ['$ORS'],
  ors_web_audio_open: function (rate) {
    if (!Module.orsSound) return 0;
    ORS.audio = Module.orsSound(rate);
    return ORS.audio ? 1 : 0;
  },
  ors_web_audio_close__deps: ['$ORS'],
  ors_web_audio_close: function () {
    if (ORS.audio) ORS.audio.close();
    ORS.audio = null;
  },
  // Frames queued and not yet played; -1 while the sound cannot start yet.
  ors_web_audio_queued__deps: ['$ORS'],
  ors_web_audio_queued: function () {
    return ORS.audio ? ORS.audio.queued() : -1;
  },
  ors_web_audio_push__deps: ['$ORS'],
  ors_web_audio_push: function (samples, frames) {
    if (ORS.audio) ORS.audio.push(HEAP16.slice(samples >> 1, (samples >> 1) + frames));
  },
  ors_web_audio_clear__deps: ['$ORS'],
  ors_web_audio_clear: function () {
    if (ORS.audio) ORS.audio.clear();
  },

  // The page's input handlers queue events through Module.orsInput.
  ors_web_input_start__deps: ['$ORS'],
  ors_web_input_start: function () {
    Module.orsInput = ORS.push;
    if (Module.orsInputReady) Module.orsInputReady();
  },
});
