// The page of one program: prepares the data and the persistent storage,
// starts the program on the canvas and feeds it the page's input. Loaded
// before the program's own script; everything it fetches is same-origin,
// relative to the page, so the site works from any folder of a server.
'use strict';

(function () {
  var page = document.body.dataset;
  var program = page.program;  // "veltmoor" or "leafmere"
  var title = page.title;
  var canvas = document.getElementById('screen');
  // Keys go to an invisible text box over the canvas: only an editable
  // element gets the text of an input method (or of a dead key where the
  // browser composes it), as the desktop's window gets it.
  var keys = document.getElementById('keys');
  var status = document.getElementById('status');
  var query = new URLSearchParams(location.search);

  function say(text) {
    status.textContent = text;
  }

  var Module = (window.Module = {
    orsCanvas: canvas,
    noInitialRun: true,
    print: function (line) {
      console.log(line);
      if (Module.orsTerminal) Module.orsTerminal.push(line);
    },
    printErr: function (line) {
      console.warn(line);
      if (Module.orsTerminal) Module.orsTerminal.push(line);
    },
    orsTerminal: [],
    // Called after every picture the program presents (the tests' probe).
    orsPresented: window.orsOnPresent || null,
    locateFile: function (name) {
      return name;
    },
  });

  // --- Canvas size: the canvas's own pixels follow its CSS size exactly.
  function resized(w, h) {
    if (canvas.width === w && canvas.height === h) return;
    canvas.width = w;
    canvas.height = h;
    if (Module.orsInput) Module.orsInput(7);
  }
  if (window.ResizeObserver) {
    new ResizeObserver(function (entries) {
      var e = entries[0];
      var r = window.devicePixelRatio || 1;
      var w = Math.round(e.contentRect.width * r), h = Math.round(e.contentRect.height * r);
      // The device's own count where the browser has it, unless it plainly
      // is not at this ratio (an emulated device reports its host's).
      var d = e.devicePixelContentBoxSize && e.devicePixelContentBoxSize[0];
      if (d && Math.abs(d.inlineSize - w) <= 2 && Math.abs(d.blockSize - h) <= 2) resized(d.inlineSize, d.blockSize);
      else resized(w, h);
    }).observe(canvas);
  }
  var initial = window.devicePixelRatio || 1;
  canvas.width = Math.max(1, Math.round(canvas.clientWidth * initial));
  canvas.height = Math.max(1, Math.round(canvas.clientHeight * initial));

  // --- Input. Until the program takes input, nothing is queued.
  function input() {
    if (Module.orsInput) Module.orsInput.apply(null, arguments);
  }
  function point(e) {
    var r = canvas.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  }
  var buttonBits = [1, 4, 2];  // DOM: 0 left, 1 middle, 2 right
  var touch = null;  // a finger on the canvas: where it went down, how far it dragged
  var kTouchStep = 12;  // CSS pixels of drag per notch: about a text line at the usual scale
  // The first click or key anywhere on the page lets the sound start.
  document.addEventListener('pointerdown', function () {
    startSound();
  }, true);
  function focusKeys() {
    keys.focus({preventScroll: true});
  }
  canvas.addEventListener('pointerdown', function (e) {
    focusKeys();
    var p = point(e);
    if (e.pointerType === 'touch') {
      if (touch) return;  // one finger drives the mouse
      touch = {id: e.pointerId, x: p[0], y: p[1], lastY: p[1], dragged: false};
      canvas.setPointerCapture(e.pointerId);
      e.preventDefault();
      return;
    }
    canvas.setPointerCapture(e.pointerId);
    input(2, p[0], p[1], buttonBits[e.button] || 0);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', function (e) {
    var p = point(e);
    if (e.pointerType === 'touch') {
      if (!touch || touch.id !== e.pointerId) return;
      // A drag turns the wheel under the place it started: the list or
      // the article there scrolls with the finger.
      var moved = touch.lastY - p[1];
      if (!touch.dragged && Math.abs(p[1] - touch.y) < kTouchStep && Math.abs(p[0] - touch.x) < kTouchStep) return;
      if (!touch.dragged) {
        touch.dragged = true;
        input(1, touch.x, touch.y);
      }
      var notches = moved > 0 ? Math.floor(moved / kTouchStep) : Math.ceil(moved / kTouchStep);
      if (notches !== 0) {
        touch.lastY -= notches * kTouchStep;
        input(4, notches);
      }
      e.preventDefault();
      return;
    }
    input(1, p[0], p[1]);
  });
  function pointerEnd(e) {
    var p = point(e);
    if (e.pointerType === 'touch') {
      if (!touch || touch.id !== e.pointerId) return;
      // A tap is a click where the finger was.
      if (!touch.dragged && e.type === 'pointerup') {
        input(1, touch.x, touch.y);
        input(2, touch.x, touch.y, 1);
        input(3, touch.x, touch.y, 1);
      }
      touch = null;
      e.preventDefault();
      return;
    }
    input(3, p[0], p[1], buttonBits[e.button] || 0);
  }
  canvas.addEventListener('pointerup', pointerEnd);
  canvas.addEventListener('pointercancel', pointerEnd);
  canvas.addEventListener('contextmenu', function (e) {
    e.preventDefault();
  });
  var wheelRest = 0;
  canvas.addEventListener('wheel', function (e) {
    e.preventDefault();
    // A notch is 100 pixels, 3 lines or a page, as the browsers report them.
    var per = e.deltaMode === 1 ? 3 : e.deltaMode === 2 ? 1 : 100;
    wheelRest += e.deltaY / per;
    var notches = wheelRest > 0 ? Math.floor(wheelRest + 1e-6) : Math.ceil(wheelRest - 1e-6);
    if (notches !== 0) {
      wheelRest -= notches;
      var p = point(e);
      input(1, p[0], p[1]);
      input(4, notches);
    }
  }, {passive: false});

  // KeyboardEvent.code names the key's position by its USB usage.
  var usage = {};
  'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('').forEach(function (c, i) {
    usage['Key' + c] = 4 + i;
  });
  '1234567890'.split('').forEach(function (c, i) {
    usage['Digit' + c] = 30 + i;
  });
  var named = ['Enter', 'Escape', 'Backspace', 'Tab', 'Space', 'Minus', 'Equal', 'BracketLeft', 'BracketRight',
               'Backslash', 'IntlHash', 'Semicolon', 'Quote', 'Backquote', 'Comma', 'Period', 'Slash', 'CapsLock'];
  named.forEach(function (n, i) {
    usage[n] = 40 + i;
  });
  for (var f = 1; f <= 12; f++) usage['F' + f] = 57 + f;
  ['PrintScreen', 'ScrollLock', 'Pause', 'Insert', 'Home', 'PageUp', 'Delete', 'End', 'PageDown', 'ArrowRight',
   'ArrowLeft', 'ArrowDown', 'ArrowUp', 'NumLock', 'NumpadDivide', 'NumpadMultiply', 'NumpadSubtract', 'NumpadAdd',
   'NumpadEnter', 'Numpad1', 'Numpad2', 'Numpad3', 'Numpad4', 'Numpad5', 'Numpad6', 'Numpad7', 'Numpad8', 'Numpad9',
   'Numpad0', 'NumpadDecimal', 'IntlBackslash'].forEach(function (n, i) {
    usage[n] = 70 + i;
  });

  function mods(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
           (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0);
  }
  // Keys the browser keeps: full screen and the developer tools.
  function browserKey(e) {
    return e.code === 'F11' || e.code === 'F12' || (e.ctrlKey && e.shiftKey && e.code === 'KeyI');
  }
  var lastUsage = 0;  // the key that typed the text that follows, as the desktop keeps it
  window.addEventListener('keydown', function (e) {
    if (e.target !== keys && e.target !== canvas && e.target !== document.body) return;
    startSound();
    if (browserKey(e)) return;
    // Keys an input method takes (and a dead key waiting for its letter)
    // type nothing themselves: their text comes when composed.
    if (e.isComposing || e.keyCode === 229 || e.key === 'Dead') {
      lastUsage = usage[e.code] || 0;
      return;
    }
    var key = usage[e.code] || 0;
    lastUsage = key;
    var chars = Array.from(e.key || '');
    var altGr = e.getModifierState && e.getModifierState('AltGraph');
    if (e.altKey && e.code === 'Enter') {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    // A character the layout typed (AltGr included) is text; the rest go by position.
    if (chars.length === 1 && e.key !== ' ' && (altGr || (!e.ctrlKey && !e.altKey && !e.metaKey))) {
      input(6, chars[0].codePointAt(0), key);
    } else if (key) {
      input(5, key, mods(e), e.repeat ? 1 : 0);
    } else {
      return;
    }
    e.preventDefault();
  });

  // Composed text (an input method's, a dead key's where the browser
  // composes it) and text put in by other means, as the desktop takes
  // typed text (the program drops what code page 437 lacks, and blanks).
  function typed(text) {
    Array.from(text || '').forEach(function (c) {
      input(6, c.codePointAt(0), lastUsage);
    });
  }
  keys.addEventListener('compositionend', function (e) {
    typed(e.data);
    keys.value = '';
  });
  keys.addEventListener('input', function (e) {
    if (!e.isComposing && e.inputType !== 'insertCompositionText') typed(e.data);
    if (!e.isComposing) keys.value = '';
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (canvas.requestFullscreen) canvas.requestFullscreen().catch(function () {});
  }

  // --- Sound: an audio worklet plays the blocks the program renders.
  var sound = null;  // the one open stream
  function startSound() {
    if (sound && sound.ctx.state === 'suspended') sound.ctx.resume();
  }
  Module.orsSoundStats = {blocks: 0, loud: 0, dry: 0};
  Module.orsSoundState = function () {
    return sound ? sound.ctx.state : 'none';
  };
  Module.orsSound = function (rate) {
    if (!window.AudioContext || !window.AudioWorkletNode) return null;
    var ctx;
    try {
      ctx = new AudioContext({sampleRate: rate, latencyHint: 'playback'});
    } catch (e) {
      console.warn('no sound: ' + e);
      return null;
    }
    var s = {ctx: ctx, node: null, pushed: 0, played: 0, early: []};
    ctx.audioWorklet.addModule('sound-worklet.js').then(function () {
      s.node = new AudioWorkletNode(ctx, 'ors-stream', {numberOfInputs: 0, outputChannelCount: [1]});
      s.node.port.onmessage = function (m) {
        s.played = m.data.played;
        Module.orsSoundStats = {blocks: m.data.blocks, loud: m.data.loud, dry: m.data.dry};
        // The queue ran low: the program renders more when it wakes.
        if (s.pushed - s.played < rate / 5 && s.wokeAt !== s.pushed && Module.orsInput) {
          s.wokeAt = s.pushed;
          Module.orsInput(0);
        }
      };
      s.node.connect(ctx.destination);
      s.early.forEach(function (b) {
        s.node.port.postMessage({samples: b}, [b.buffer]);
      });
      s.early = [];
    }, function (e) {
      console.warn('no sound: ' + e);
    });
    sound = s;
    return {
      queued: function () {
        return ctx.state === 'running' || s.node ? s.pushed - s.played : -1;
      },
      push: function (int16) {
        var f = new Float32Array(int16.length);
        for (var i = 0; i < int16.length; i++) f[i] = int16[i] / 32768;
        s.pushed += f.length;
        if (s.node) s.node.port.postMessage({samples: f}, [f.buffer]);
        else s.early.push(f);
      },
      clear: function () {
        s.early = [];
        if (s.node) s.node.port.postMessage({clear: true});
        s.played = s.pushed;
      },
      close: function () {
        if (s.node) s.node.disconnect();
        ctx.close();
        if (sound === s) sound = null;
      },
    };
  };

  // --- Persistent storage: the state overlays and drive C: survive a reload.
  // Only a change under /persist makes the storage worth writing: every
  // call that changes a file or a folder there marks it.
  var persisting = null, changed = false;
  function watchChanges(FS) {
    function watch(name, pathOf) {
      var original = FS[name];
      FS[name] = function () {
        var p = pathOf.apply(null, arguments);
        if (typeof p === 'string' && p.indexOf('/persist/') === 0) changed = true;
        return original.apply(FS, arguments);
      };
    }
    var plain = function (p) { return p; };
    ['unlink', 'rmdir', 'mkdir', 'rename', 'truncate', 'chmod', 'utime'].forEach(function (n) {
      watch(n, plain);
    });
    watch('write', function (stream) { return stream && stream.path; });
    watch('ftruncate', function (fd) { var s = FS.getStream(fd); return s && s.path; });
  }
  // One write of the storage at a time; a change during one gets another.
  function persistNow() {
    changed = false;
    var run = (persisting || Promise.resolve()).then(function () {
      return new Promise(function (done, failed) {
        Module.FS.syncfs(false, function (err) {
          if (err) failed(err);
          else done();
        });
      });
    });
    persisting = run.catch(function () {});
    return run;
  }
  Module.orsPersist = function () {
    if (changed) persistNow().catch(function (e) { console.warn('could not keep the state: ' + e); });
  };
  window.addEventListener('pagehide', function () {
    if (Module.FS) Module.orsPersist();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module.FS) Module.orsPersist();
  });

  var openHint = 'Open the folder or archive that holds the data with “Open archive…” or “Open folder…”, ' +
                 'or drop it on this page.';
  Module.orsEnded = function (code, text, how) {
    Module.orsExit = code;
    var status = ' (status ' + code + ')';
    if (how === 1) {
      // As the desktop says it: the program's own first line, where it looked, what to do.
      var first = text.split('\n')[0].replace(/[ .!]+$/, '') || 'a file is missing';
      say(title + ' cannot start: ' + first + ' in ' + (Module.orsDataName || 'the data') + status + '. ' + openHint);
    } else if (how === 2) {
      // Refused before the program ran (a damaged archive), named as the user knows it.
      var why = text.split(Module.orsDataDir + '/').join('').replace(/[ .!]+$/, '');
      say(title + ' cannot start: ' + why + status + '. ' + openHint);
    } else {
      say(title + ' ended' + (code ? status : '') + '. Reload the page to start it again.');
    }
    // The text screen it left stays on the canvas; the terminal's copy is in the console.
  };

  // --- Data: the demo, ?data=URL, or what the user opens.
  function safeName(name) {
    return name.replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\.+/, '_').slice(0, 80) || 'data';
  }
  function fetchBytes(url) {
    return fetch(url, {credentials: 'same-origin'}).then(function (r) {
      if (!r.ok) throw new Error(url + ': ' + r.status + ' ' + r.statusText);
      return r.arrayBuffer();
    });
  }
  function mkdirs(FS, path) {
    var at = '';
    path.split('/').filter(Boolean).forEach(function (part) {
      at += '/' + part;
      try {
        FS.mkdir(at);
      } catch (e) {
        if (!FS.analyzePath(at).exists) throw e;
      }
    });
  }
  // An archive is read-only data: the program's files go to its overlay. A
  // folder keeps them beside its files, in the browser's storage too.
  function writeData(FS, dir, files) {
    mkdirs(FS, dir);
    files.forEach(function (f) {
      var parts = f.path.split('/').filter(function (p) {
        return p && p !== '.' && p !== '..';
      });
      if (!parts.length) return;
      var sub = dir + '/' + parts.slice(0, -1).join('/');
      mkdirs(FS, sub);
      FS.writeFile(dir + '/' + parts.join('/'), new Uint8Array(f.data));
    });
  }

  function dataFromQuery() {
    var url = query.get('data');
    if (!url) return null;
    var name = safeName(decodeURIComponent(url.split(/[?#]/)[0].split('/').pop() || 'data'));
    say('Fetching ' + url + ' …');
    return fetchBytes(url).then(function (bytes) {
      return {key: 'url-' + name, files: [{path: name, data: bytes}], open: name};
    });
  }

  function demo() {
    var name = page.demo;
    say('Fetching the demo …');
    return fetchBytes(name).then(function (bytes) {
      return {key: 'demo', files: [{path: name, data: bytes}], open: name};
    });
  }

  // A data set's name: its folder's or archive's, and a digest of every
  // file's path and bytes, so that other data under the same name (or the
  // same data changed) is never taken for one kept before.
  function setKey(label, read) {
    var h = 2166136261 >>> 0;
    function mix(bytes) {
      for (var i = 0; i < bytes.length; i++) h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
    }
    read.forEach(function (f) {
      mix(new TextEncoder().encode(f.path + '\0' + f.size + '\0'));
      mix(new Uint8Array(f.data));
    });
    return safeName(label.slice(0, 60) + '-' + h.toString(16).padStart(8, '0'));
  }

  // Files the user chose (a folder or one archive) become a data set of
  // their own, kept in the persistent storage: the page reloads with it, and
  // a later reload finds it again, with its state. folder: the name of a
  // dropped folder, which may hold no files at all.
  function keepFiles(list, folder) {
    var files = Array.from(list);
    if (!files.length && !folder) {
      say(title + ' cannot start: the folder chosen holds no files. ' + openHint);
      return;
    }
    say('Reading ' + files.length + (files.length === 1 ? ' file' : ' files') + ' …');
    Promise.all(files.map(function (f) {
      return f.arrayBuffer().then(function (data) {
        return {path: f.webkitRelativePath || f.name, data: data, size: f.size};
      });
    })).then(function (read) {
      var single = !folder && read.length === 1 && read[0].path.indexOf('/') < 0;
      var label = safeName(folder || (single ? read[0].path : read[0].path.split('/')[0]));
      var key = setKey(label, read);
      var FS = Module.FS;
      var dir = '/persist/sets/' + key;
      if (!FS.analyzePath(dir).exists) {
        if (!single) mkdirs(FS, dir + '/' + label);
        writeData(FS, dir, read.map(function (f) {
          return {path: single ? label : label + '/' + f.path.split('/').slice(1).join('/'), data: f.data};
        }));
      }
      FS.writeFile('/persist/sets/' + key + '.open', label);
      persistNow().then(function () {
        var q = new URLSearchParams(location.search);
        q.delete('data');
        q.set('set', key);
        location.search = q.toString();
      }, function (err) {
        fail('Could not keep the data in the browser: ' + err);
      });
    }, fail);
  }

  function keptSet() {
    var key = query.get('set');
    if (!key) return null;
    key = safeName(key);
    var FS = Module.FS;
    var marker = '/persist/sets/' + key + '.open';
    if (!FS.analyzePath(marker).exists) return Promise.reject(new Error('No data set ' + key + ' in this browser: open it again.'));
    return Promise.resolve({dir: '/persist/sets/' + key, open: FS.readFile(marker, {encoding: 'utf8'}), key: 'set-' + key});
  }

  function place(set) {
    if (set.dir) return set;
    var dir = '/data/' + set.key;
    writeData(Module.FS, dir, set.files);
    return {dir: dir, open: set.open, key: set.key};
  }

  function start(set) {
    var FS = Module.FS;
    set = place(set);
    var driveC = '/persist/c/' + set.key;
    mkdirs(FS, driveC);
    var args = ['--dir=' + set.dir + '/' + set.open, '--drive-c=' + driveC, '--print-dir=/home/web_user/prints'];
    ['scale', 'speed', 'wheel', 'no-mouse', 'audio', 'printer'].forEach(function (k) {
      if (query.has(k)) args.push('--' + k + (query.get(k) ? '=' + query.get(k) : ''));
    });
    // A phone or tablet has no window to size to the picture, and a whole
    // multiple there leaves most of the screen black: the picture fills the
    // page instead, unless ?scale= says otherwise.
    if (!query.has('scale') && window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
      args.push('--scale=fit');
    }
    var dos = query.get('params');
    if (dos) args.push.apply(args, ['--'].concat(dos.split(' ').filter(Boolean)));
    Module.orsDataName = set.open;
    Module.orsDataDir = set.dir;
    say('');
    focusKeys();
    Module.orsStartedAt = performance.now();
    Module.orsRunning = true;
    Module.callMain(args);
  }

  // --- The PDF printer's part (cairo and its font), fetched at the first
  // PDF job; the program waits for it (library.js ors_web_pdf_load). A
  // failure is the job's: the next job tries again.
  var pdfPart = null;
  var kPartMs = 60000;  // a fetch that never ends fails the job, not the program
  Module.orsPdfPart = function () {
    if (!pdfPart) {
      pdfPart = loadPdfPart().catch(function (e) {
        pdfPart = null;
        throw e;
      });
    }
    return pdfPart;
  };
  function loadPdfPart() {
    var script = new Promise(function (done, failed) {
      if (window.OrsPrintPdf) return done();
      var s = document.createElement('script');
      s.src = 'print-pdf.js';
      s.onload = done;
      s.onerror = function () {
        s.remove();
        failed(new Error('print-pdf.js could not be fetched'));
      };
      document.head.appendChild(s);
    });
    var font = fetch('DejaVuSansMono.ttf').then(function (r) {
      if (!r.ok) throw new Error(r.status);
      return r.arrayBuffer();
    }).catch(function (e) {
      throw new Error('DejaVuSansMono.ttf could not be fetched: ' + (e && e.message ? e.message : e));
    });
    var part = script.then(function () {
      return new Promise(function (done, failed) {
        function started(e) {
          failed(new Error('print-pdf.wasm could not be started: ' + (e && e.message ? e.message : e)));
        }
        window.OrsPrintPdf({
          locateFile: function (name) {
            return name;
          },
          print: console.log,
          printErr: console.warn,
          onAbort: started,
        }).then(done, started);
      });
    });
    var late = new Promise(function (done, failed) {
      setTimeout(function () {
        failed(new Error('no answer in ' + kPartMs / 1000 + ' s'));
      }, kPartMs);
    });
    return Promise.race([Promise.all([part, font]), late]).then(function (got) {
      var m = got[0];
      var bytes = new Uint8Array(got[1]);
      var at = m._malloc(bytes.length);
      m.HEAPU8.set(bytes, at);
      var ok = m._ors_pdf_font(at, bytes.length);
      m._free(at);
      if (!ok) throw new Error(m.UTF8ToString(m._ors_pdf_why()));
      return {
        render: function (job) {
          var at = m._malloc(job.length);
          m.HEAPU8.set(job, at);
          var ok = m._ors_pdf_render(at, job.length);
          m._free(at);
          if (!ok) throw new Error(m.UTF8ToString(m._ors_pdf_why()));
          return m.HEAPU8.slice(m._ors_pdf_output(), m._ors_pdf_output() + m._ors_pdf_output_size());
        },
      };
    });
  }

  function fail(e) {
    say(String(e && e.message ? e.message : e));
    console.error(e);
  }

  document.getElementById('open-file').addEventListener('change', function (e) {
    keepFiles(e.target.files);
  });
  document.getElementById('open-folder').addEventListener('change', function (e) {
    keepFiles(e.target.files);
  });
  document.addEventListener('dragover', function (e) {
    e.preventDefault();
  });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    var items = Array.from(e.dataTransfer.items || []).filter(function (i) {
      return i.kind === 'file';
    });
    var entry = items.length && items[0].webkitGetAsEntry ? items[0].webkitGetAsEntry() : null;
    var count = e.dataTransfer.items ? items.length : e.dataTransfer.files.length;
    if (!count) return;  // text or a link: nothing to open
    if (count > 1) {
      say('Drop one folder or one archive at a time.');
    } else if (entry && entry.isDirectory) {
      readTree(entry).then(function (files) {
        keepFiles(files, entry.name);
      }, fail);
    } else {
      keepFiles(e.dataTransfer.files);
    }
  });
  // A dropped folder, read through the entries API, as File objects with their paths.
  function readTree(root) {
    var out = [];
    function walk(entry, prefix) {
      if (entry.isFile) {
        return new Promise(function (done, failed) {
          entry.file(function (f) {
            Object.defineProperty(f, 'webkitRelativePath', {value: prefix + entry.name});
            out.push(f);
            done();
          }, failed);
        });
      }
      var reader = entry.createReader();
      return new Promise(function (done, failed) {
        var all = [];
        (function more() {
          reader.readEntries(function (batch) {
            if (!batch.length) {
              Promise.all(all.map(function (c) {
                return walk(c, prefix + entry.name + '/');
              })).then(done, failed);
              return;
            }
            all = all.concat(batch);
            more();
          }, failed);
        })();
      });
    }
    return walk(root, '').then(function () {
      return out;
    });
  }

  Module.onRuntimeInitialized = function () {
    var FS = Module.FS;
    mkdirs(FS, '/persist');
    FS.mount(Module.IDBFS, {}, '/persist');
    watchChanges(FS);
    FS.syncfs(true, function (err) {
      if (err) console.warn('no persistent storage: ' + err);
      mkdirs(FS, '/persist/state');
      mkdirs(FS, '/home/web_user/prints');
      mkdirs(FS, '/persist/sets');
      var p = keptSet() || dataFromQuery() || demo();
      p.then(start).catch(fail);
    });
  };
})();
