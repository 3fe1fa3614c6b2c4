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
  var loading = document.getElementById('loading');
  var progress = document.getElementById('progress');
  var progressText = document.getElementById('progress-text');
  var query = new URLSearchParams(location.search);
  // A file of the site by its plain name: the build gives most of them their
  // content's hash in their names (scripts/web_site.py).
  function asset(name) {
    return (window.orsFiles && window.orsFiles[name]) || name;
  }

  // A word for the reader in the banner over the picture (empty: none).
  function say(text) {
    status.textContent = text;
  }

  // --- Progress: what arrives, in bytes, while the program and the data load.
  function size(n) {
    return n >= 1e6 ? (n / 1e6).toFixed(1) + ' MB' : Math.max(1, Math.round(n / 1e3)) + ' kB';
  }
  function showProgress(what, got, total) {
    loading.hidden = false;
    if (total > 0) {
      progress.max = total;
      progress.value = Math.min(got, total);
    } else {
      progress.removeAttribute('value');
    }
    progressText.textContent = what + ': ' + size(got) + (total > 0 ? ' of ' + size(total) : '') + ' …';
  }
  function doneLoading() {
    loading.hidden = true;
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    doneLoading();
    say(title + ' runs in this page as a WebAssembly program, and this browser has no WebAssembly (or has it ' +
        'turned off). A current Firefox, Chrome, Edge or Safari runs it.');
    window.Module = {noInitialRun: true, orsNoWasm: true};
    return;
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
      return asset(name);
    },
    // The program's code, compiled as it arrives, its bytes counted.
    instantiateWasm: function (imports, receive) {
      var name = program + '.wasm';
      var total = Number(page.wasmBytes) || 0;
      fetchBytes(Module.locateFile(name), 'Fetching ' + title, total, 'application/wasm').then(function (response) {
        if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(response, imports);
        return response.arrayBuffer().then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        });
      }).then(function (got) {
        receive(got.instance, got.module);
      }, function (e) {
        fail(e);
      });
      return {};
    },
    onAbort: function (what) {
      fail(title + ' stopped: ' + what);
    },
  });

  // --- How the picture is shown. Auto: the largest whole multiple when it is
  // at least 2, else the sharp fit (the backend's rule, shared with the
  // desktop's window); 1x and 2x: the canvas at that many CSS pixels per
  // pixel (the page scrolls where it is larger); fit: the canvas fills the
  // page. ?scale= wins over the choice kept from the last visit.
  var sizeControl = document.getElementById('size');
  var view = document.getElementById('view');
  var sizing = 'auto';
  var asked = query.get('scale');
  if (asked === 'fit' || /^[1-9][0-9]?$/.test(asked || '')) {
    sizing = asked;
  } else if (!asked) {
    try {
      sizing = localStorage.getItem('ors.size') || 'auto';
    } catch (e) {}
  }
  function setSizing(value) {
    if (!Array.from(sizeControl.options).some(function (o) { return o.value === value; })) {
      if (!/^[0-9]+$/.test(value)) value = 'auto';
      else sizeControl.add(new Option(value + 'x', value));
    }
    sizing = value;
    sizeControl.value = value;
    var n = Number(value);
    canvas.style.width = n ? 640 * n + 'px' : '';
    canvas.style.height = n ? 480 * n + 'px' : '';
    if (Module.orsInput) Module.orsInput(7);
  }
  sizeControl.addEventListener('change', function () {
    setSizing(sizeControl.value);
    try {
      localStorage.setItem('ors.size', sizing);
    } catch (e) {}
  });
  // A touch screen with no mouse or touchpad shows no pointer until a mouse
  // moves; ?pointer=always draws it all the same.
  var touchOnly = window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches &&
                  !window.matchMedia('(any-pointer: fine)').matches;
  var pointerSeen = query.get('pointer') === 'always' || !touchOnly;
  Module.orsView = function () {
    return (sizing === 'auto' ? 0 : 1) | (pointerSeen ? 0 : 2);
  };
  setSizing(sizing);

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
    // With the text view up the keys stay the browser's (find, scroll, copy).
    if (textShown) textView.focus({preventScroll: true});
    else keys.focus({preventScroll: true});
  }
  function pointerKind(e) {
    if (e.pointerType === 'mouse' && !pointerSeen) {
      pointerSeen = true;
      input(7);
    }
  }
  canvas.addEventListener('pointerdown', function (e) {
    focusKeys();
    pointerKind(e);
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
    pointerKind(e);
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
    // Out of the picture (a click on the bar, the browser's Tab into the
    // page) Tab goes through the page's controls.
    if (e.target === document.body && e.code === 'Tab') return;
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

  // Full screen: the picture's part of the page, at the size chosen.
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (view.requestFullscreen) view.requestFullscreen().catch(function (e) {
      say('The browser refused full screen: ' + (e && e.message ? e.message : e));
    });
  }
  var fullButton = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled) fullButton.hidden = true;
  fullButton.addEventListener('click', function () {
    toggleFullscreen();
    focusKeys();
  });

  // --- The text view: what the program shows as text (the article or the
  // chapter open, as the copy command takes it), as selectable, findable
  // text over the picture. Offered first on a narrow portrait screen; the
  // same escaping as the export's pages (control pictures for the controls
  // left, C1 controls and non-characters as U+FFFD, then & < > ").
  var textView = document.getElementById('text');
  var textBody = textView.querySelector('pre');
  var textButton = document.getElementById('text-button');
  var textShown = false;
  function escapeText(text) {
    var out = '';
    Array.from(text).forEach(function (c) {
      var u = c.codePointAt(0);
      if (c === '\n') {
        out += c;
        return;
      }
      if (u < 0x20) c = String.fromCodePoint(0x2400 + u);
      else if (u === 0x7f) c = '\u2421';
      else if ((u >= 0x80 && u <= 0x9f) || (u >= 0xfdd0 && u <= 0xfdef) || (u & 0xfffe) === 0xfffe) c = '\ufffd';
      out += c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : c === '"' ? '&quot;' : c;
    });
    return out;
  }
  function showText(on) {
    textShown = on;
    textView.hidden = !on;
    textButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    textButton.textContent = on ? 'Picture' : 'Text';
  }
  // ?text=off leaves the view out (the picture alone, as before).
  if (query.get('text') === 'off') textButton.hidden = true;
  Module.orsText = function (what, text) {
    if (textButton.hidden) return;
    textView.setAttribute('aria-label', what ? what.charAt(0).toUpperCase() + what.slice(1) : title + ': text');
    textBody.innerHTML = text ? escapeText(text.replace(/\n$/, '')) : '<em>Nothing here is text.</em>';
    textView.scrollTop = 0;
  };
  textButton.addEventListener('click', function () {
    showText(!textShown);
    focusKeys();
  });
  showText(!textButton.hidden && window.matchMedia('(max-width: 599px) and (orientation: portrait)').matches);

  // --- Sound: an audio worklet plays the blocks the program renders.
  var sound = null;  // the one open stream
  function startSound() {
    if (sound && sound.ctx.state === 'suspended') sound.ctx.resume();
  }
  // Mute: the music plays on unheard (the program's time runs as before).
  var muteButton = document.getElementById('mute');
  var muted = false;
  try {
    muted = localStorage.getItem('ors.muted') === '1';
  } catch (e) {}
  function setMuted(on) {
    muted = on;
    muteButton.setAttribute('aria-pressed', on ? 'true' : 'false');
    muteButton.textContent = on ? 'Sound off' : 'Mute';
    if (sound && sound.gain) sound.gain.gain.value = on ? 0 : 1;
  }
  setMuted(muted);
  // What the worklet's output is multiplied by (-1: no sound yet), for the tests.
  Module.orsGain = function () {
    return sound && sound.gain ? sound.gain.gain.value : -1;
  };
  muteButton.addEventListener('click', function () {
    setMuted(!muted);
    try {
      localStorage.setItem('ors.muted', muted ? '1' : '0');
    } catch (e) {}
    focusKeys();
  });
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
    var s = {ctx: ctx, node: null, pushed: 0, played: 0, early: [], gain: ctx.createGain()};
    s.gain.gain.value = muted ? 0 : 1;
    s.gain.connect(ctx.destination);
    ctx.audioWorklet.addModule(asset('sound-worklet.js')).then(function () {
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
      s.node.connect(s.gain);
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

  // --- Persistent storage: each data set is a database of its own
  // (web/kept.js), mounted at /sets/KEY: its data (a set the reader opened),
  // its state overlays and its drive C:. The page writes only the set it
  // loaded, and only while it holds the set's lock; a second tab on the same
  // set works on a copy, as a second window on the desktop does.
  // Which set this page runs, known before anything loads: the program's
  // state home is in it from its first look.
  function safeName(name) {
    return name.replace(/[^A-Za-z0-9._-]/g, '_').replace(/^\.+/, '_').slice(0, 80) || 'data';
  }
  var dataName = null;  // ?data=: the file's name, decoded once if it can be
  if (query.get('data')) {
    var last = query.get('data').split(/[?#]/)[0].split('/').pop() || 'data';
    try {
      dataName = safeName(decodeURIComponent(last));
    } catch (e) {
      dataName = safeName(last);  // a bare % is the name's own
    }
  }
  var setKind = query.get('set') ? 'kept' : dataName ? 'url' : 'demo';
  var current = {
    kind: setKind,
    key: setKind === 'kept' ? safeName(query.get('set')) : setKind === 'url' ? 'url-' + dataName : program + '-demo',
    owner: false,
    mount: null,
  };
  current.path = OrsKept.path(current.key);
  // A set kept by the load before this one (its first run): refused, it goes.
  var freshKey = null;
  try {
    freshKey = sessionStorage.getItem('ors.fresh');
    sessionStorage.removeItem('ors.fresh');
  } catch (e) {}
  Module.preRun = [function () {
    Module.ENV.XDG_STATE_HOME = current.path + '/state';
  }];
  Module.orsSet = current;
  // The title the program gives its data names the set in the library.
  Module.orsTitled = function (text) {
    if (current.kind !== 'kept' || !current.owner || !text || text === title) return;
    OrsKept.update(current.key, {title: text}).catch(function (e) {
      console.warn('the library: ' + e);
    });
  };

  // Mounts a set's database at its folder and reads it in; owner: whether
  // this page holds its lock (may write it).
  function mountSet(key) {
    var FS = Module.FS, path = OrsKept.path(key);
    mkdirs(FS, path);
    FS.mount(Module.IDBFS, {}, path);
    var mount = FS.lookupPath(path).node.mount;
    return OrsKept.hold(key).then(function (owner) {
      return new Promise(function (done) {
        Module.IDBFS.syncfs(mount, true, function (err) {
          if (err) console.warn('no persistent storage: ' + err);
          done({key: key, path: path, mount: mount, owner: owner && !err});
        });
      });
    });
  }
  // Lets go of a set's database, so that it can be deleted.
  function closeSet(set) {
    var db = Module.IDBFS.dbs && Module.IDBFS.dbs[set.path];
    if (db) db.close();
    if (Module.IDBFS.dbs) delete Module.IDBFS.dbs[set.path];
  }
  function writeSet(set) {
    return new Promise(function (done, failed) {
      Module.IDBFS.syncfs(set.mount, false, function (err) {
        if (err) failed(err);
        else done();
      });
    });
  }

  // Only a change in the set makes the storage worth writing: every call
  // that changes a file or a folder there marks it.
  var persisting = null, changed = false;
  function watchChanges(FS) {
    function watch(name, pathOf) {
      var original = FS[name];
      FS[name] = function () {
        var p = pathOf.apply(null, arguments);
        if (typeof p === 'string' && p.indexOf(current.path + '/') === 0) changed = true;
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
    if (!current.owner || !current.mount) return Promise.resolve();
    var run = (persisting || Promise.resolve()).then(function () {
      return writeSet(current);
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
    // Data the program refused at its first run is not kept.
    var drop = how !== 0 && current.kind === 'kept' && freshKey === current.key && current.owner;
    var gone = drop ? ' It is not kept in this browser.' : '';
    if (drop) {
      current.owner = false;
      closeSet(current);
      OrsKept.forget(current.key, true).catch(function (e) {
        console.warn('could not forget ' + current.key + ': ' + e);
      });
      var q = new URLSearchParams(location.search);
      q.delete('set');
      history.replaceState(null, '', location.pathname + (q.toString() ? '?' + q : '') + location.hash);
    }
    if (how === 1) {
      // As the desktop says it: the program's own first line, where it looked, what to do.
      var first = text.split('\n')[0].replace(/[ .!]+$/, '') || 'a file is missing';
      say(title + ' cannot start: ' + first + ' in ' + (Module.orsDataName || 'the data') + status + '.' + gone + ' ' +
          openHint);
    } else if (how === 2) {
      // Refused before the program ran (a damaged archive), named as the user knows it.
      var why = text.split(Module.orsDataDir + '/').join('').replace(/[ .!]+$/, '');
      say(title + ' cannot start: ' + why + status + '.' + gone + ' ' + openHint);
    } else {
      say(title + ' ended' + (code ? status : '') + '. Reload the page to start it again.');
    }
    // The text screen it left stays on the canvas; the terminal's copy is in the console.
  };

  // --- Data: the demo, ?data=URL, or what the user opens.
  // Fetches url with its bytes counted on the progress bar (what: the
  // bar's words; total: the size when the server does not say); a failure
  // names the address and its likely cause. asResponse: the type of a
  // Response that streams the counted bytes (for the program's code), else
  // the bytes themselves.
  function fetchBytes(url, what, total, asResponse) {
    var address;
    try {
      address = new URL(url, location.href);
    } catch (e) {
      return Promise.reject(new Error('“' + url + '” is not an address a browser can fetch.'));
    }
    var elsewhere = address.origin !== location.origin;
    showProgress(what, 0, total);
    return fetch(address.href, {credentials: 'same-origin'}).then(function (r) {
      if (!r.ok) {
        var cause = r.status === 404 || r.status === 410 ? 'not found on the server' :
                    r.status === 401 || r.status === 403 ? 'the server refuses it' : 'the server could not send it';
        throw new Error('Could not fetch ' + address.href + ': ' + cause + ' (' + r.status +
                        (r.statusText ? ' ' + r.statusText : '') + ').');
      }
      // A compressed transfer's length is not the length of what is read.
      var told = r.headers.get('Content-Encoding') ? 0 : Number(r.headers.get('Content-Length')) || 0;
      var expected = told || total || 0;
      if (!r.body || !r.body.getReader) return asResponse ? r : r.arrayBuffer();
      var reader = r.body.getReader(), got = 0;
      var counted = new ReadableStream({
        pull: function (c) {
          return reader.read().then(function (step) {
            if (step.done) {
              c.close();
              return;
            }
            got += step.value.length;
            showProgress(what, got, Math.max(expected, got));
            c.enqueue(step.value);
          });
        },
      });
      var out = new Response(counted, {headers: {'Content-Type': asResponse || 'application/octet-stream'}});
      return asResponse ? out : out.arrayBuffer();
    }, function (e) {
      throw new Error('Could not fetch ' + address.href + ': ' +
                      (elsewhere ? 'the server at ' + address.origin + ' did not let this page read it ' +
                                   '(a cross-origin address needs CORS), or could not be reached' :
                                   'the server could not be reached (offline?)') +
                      ' (' + (e && e.message ? e.message : e) + ').');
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

  // ?data= as the query gives it, decoded once (by URLSearchParams): the
  // address of the data, relative to the page.
  function dataFromQuery() {
    var url = query.get('data');
    return fetchBytes(url, 'Fetching ' + url).then(function (bytes) {
      return {files: [{path: dataName, data: bytes}], open: dataName};
    });
  }

  function demo() {
    var name = page.demo;
    return fetchBytes(name, 'Fetching the demo').then(function (bytes) {
      return {files: [{path: name, data: bytes}], open: name};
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
      var bytes = read.reduce(function (n, f) {
        return n + f.data.byteLength;
      }, 0);
      function go() {
        var q = new URLSearchParams(location.search);
        q.delete('data');
        q.set('set', key);
        // Without the hash: an article of the set shown now is not one of the new set's.
        location.assign(location.pathname + '?' + q.toString());
      }
      if (key === current.key) return go();
      // The new set in a database of its own, written by this page alone
      // (open in another tab already: it is there, and this page reads it).
      return mountSet(key).then(function (set) {
        if (!set.owner) return go();
        var dir = set.path + '/data';
        var known = FS.analyzePath(set.path + '/open').exists;
        if (!FS.analyzePath(dir + '/' + label).exists) {
          if (!single) mkdirs(FS, dir + '/' + label);
          writeData(FS, dir, read.map(function (f) {
            return {path: single ? label : label + '/' + f.path.split('/').slice(1).join('/'), data: f.data};
          }));
        }
        FS.writeFile(set.path + '/open', label);
        return writeSet(set).then(function () {
          return OrsKept.update(key, {program: program, name: label, title: label, size: bytes, kept: Date.now()});
        }).then(function () {
          try {
            if (!known) sessionStorage.setItem('ors.fresh', key);
          } catch (e) {}
          go();
        });
      }).catch(function (err) {
        fail('Could not keep the data in the browser: ' + (err && err.message ? err.message : err));
      });
    }, fail);
  }

  function keptSet() {
    var FS = Module.FS;
    var marker = current.path + '/open';
    var kept = {dir: current.path + '/data', open: null};
    if (FS.analyzePath(marker).exists) {
      kept.open = FS.readFile(marker, {encoding: 'utf8'});
      return Promise.resolve(kept);
    }
    return adoptEarlier().then(function (label) {
      if (label) {
        kept.open = label;
        return kept;
      }
      // Nothing there: the empty database the look made goes again.
      if (current.owner) {
        current.owner = false;
        closeSet(current);
        indexedDB.deleteDatabase(current.path);
      }
      throw new Error('No data set ' + current.key + ' in this browser: open it again.');
    });
  }

  // A set kept by this page before each set had a database of its own
  // (all in one, "/persist"): its data and its drive C: are copied into
  // its own, which this page then writes; the earlier copy stays as it is.
  // The label it opens, or null.
  function adoptEarlier() {
    var EARLIER = '/persist', sets = EARLIER + '/sets/' + current.key, driveC = EARLIER + '/c/set-' + current.key;
    if (!indexedDB.databases) return Promise.resolve(null);
    return indexedDB.databases().then(function (all) {
      if (!all.some(function (d) { return d.name === EARLIER; })) return null;
      return new Promise(function (done, failed) {
        var r = indexedDB.open(EARLIER);
        r.onerror = function () { failed(r.error); };
        r.onsuccess = function () {
          var db = r.result;
          if (!db.objectStoreNames.contains('FILE_DATA')) {
            db.close();
            return done(null);
          }
          var store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA'), found = {};
          var cursor = store.openCursor();
          cursor.onerror = function () { db.close(); failed(cursor.error); };
          cursor.onsuccess = function () {
            var c = cursor.result;
            if (!c) {
              db.close();
              return done(found);
            }
            var k = String(c.key);
            if (k === sets + '.open' || k.indexOf(sets + '/') === 0 || k.indexOf(driveC + '/') === 0) found[k] = c.value;
            c.continue();
          };
        };
      });
    }).then(function (found) {
      var open = found && found[sets + '.open'];
      if (!open || !open.contents) return null;
      var FS = Module.FS;
      Object.keys(found).sort().forEach(function (k) {
        if (k === sets + '.open') return;
        var to = k.indexOf(sets + '/') === 0 ? current.path + '/data' + k.slice(sets.length) :
                                               current.path + '/c' + k.slice(driveC.length);
        if (FS.isDir(found[k].mode)) mkdirs(FS, to);
        else {
          mkdirs(FS, to.slice(0, to.lastIndexOf('/')));
          FS.writeFile(to, found[k].contents);
        }
      });
      var label = new TextDecoder().decode(open.contents);
      FS.writeFile(current.path + '/open', label);
      if (!current.owner) return label;
      var bytes = Object.keys(found).reduce(function (n, k) {
        return n + (k.indexOf(sets + '/') === 0 && found[k].contents ? found[k].contents.length : 0);
      }, 0);
      return writeSet(current).then(function () {
        return OrsKept.update(current.key, {program: program, name: label, title: label, size: bytes, kept: Date.now()});
      }).then(function () {
        return label;
      });
    });
  }

  function place(set) {
    if (set.dir) return set;
    var dir = '/data/' + current.key;
    writeData(Module.FS, dir, set.files);
    return {dir: dir, open: set.open};
  }

  // The entry a link names (#open=BRICKCOD, #open=001:3), or null.
  function openEntry() {
    var m = /^#open=([^&]+)/.exec(location.hash);
    if (!m) return null;
    try {
      return decodeURIComponent(m[1]);
    } catch (e) {
      return m[1];
    }
  }

  // The address follows what is open, as the link that opens it again
  // (#open=ENTRY; none on a contents screen), the query kept as it is; it
  // is replaced, not pushed, so the history gains nothing. ?address=off
  // leaves the address as it was loaded.
  Module.orsEntry = function (entry) {
    if (query.get('address') === 'off') return;
    var hash = entry ? '#open=' + encodeURIComponent(entry).replace(/%3A/gi, ':') : '';
    if (hash === location.hash) return;
    history.replaceState(history.state, '', location.pathname + location.search + hash);
  };

  function start(set) {
    var FS = Module.FS;
    set = place(set);
    var driveC = current.path + '/c';
    mkdirs(FS, driveC);
    mkdirs(FS, current.path + '/state');
    if (current.kind === 'kept' && current.owner) {
      OrsKept.update(current.key, {lastOpened: Date.now()}).catch(function (e) {
        console.warn('the library: ' + e);
      });
    }
    var args = ['--dir=' + set.dir + '/' + set.open, '--drive-c=' + driveC, '--print-dir=/home/web_user/prints'];
    ['scale', 'speed', 'wheel', 'no-mouse', 'audio', 'printer'].forEach(function (k) {
      if (query.has(k)) args.push('--' + k + (query.get(k) ? '=' + query.get(k) : ''));
    });
    // A link to an article or a chapter (#open=BRICKCOD, #open=001:3): the
    // program reaches it as the reader would, as --open=ENTRY does.
    var entry = openEntry();
    if (entry) args.push('--open=' + entry);
    var dos = query.get('params');
    if (dos) args.push.apply(args, ['--'].concat(dos.split(' ').filter(Boolean)));
    Module.orsDataName = set.open;
    Module.orsDataDir = set.dir;
    say(current.owner ? '' : 'This data set is open in another tab too: this tab works on a copy, and what it ' +
                              'changes is not kept.');
    doneLoading();
    focusKeys();
    Module.orsStartedAt = performance.now();
    Module.orsRunning = true;
    keepOffline(set);
    Module.callMain(args);
  }

  // --- Offline: the site's worker (web/sw.js) keeps the pages; this page
  // has it keep the program's files and the data fetched for it too, once
  // the program runs (so that it never competes with the first load).
  // ?offline=off leaves the worker out.
  Module.orsOffline = 'none';
  function keepOffline(set) {
    if (!('serviceWorker' in navigator) || query.get('offline') === 'off' || !/^https?:$/.test(location.protocol)) {
      return;
    }
    var files = [location.pathname.split('/').pop() || 'index.html', asset(program + '.js'), asset(program + '.wasm'),
                 asset('page.js'), asset('kept.js'), asset('sound-worklet.js')];
    if (current.kind === 'demo') files.push(page.demo);
    if (current.kind === 'url') {
      var at = new URL(query.get('data'), location.href);
      if (at.origin === location.origin) files.push(at.href);
    }
    Module.orsOffline = 'registering';
    navigator.serviceWorker.register('sw.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function (reg) {
      return new Promise(function (done, failed) {
        var channel = new MessageChannel();
        channel.port1.onmessage = function (m) {
          if (m.data.error) failed(new Error(m.data.error));
          else done();
        };
        reg.active.postMessage({keep: files}, [channel.port2]);
      });
    }).then(function () {
      Module.orsOffline = 'kept';
    }, function (e) {
      Module.orsOffline = 'failed';
      console.warn('no offline copy: ' + (e && e.message ? e.message : e));
    });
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
      s.src = asset('print-pdf.js');
      s.onload = done;
      s.onerror = function () {
        s.remove();
        failed(new Error('print-pdf.js could not be fetched'));
      };
      document.head.appendChild(s);
    });
    var font = fetch(asset('DejaVuSansMono.ttf')).then(function (r) {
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
            return asset(name);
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
    doneLoading();
    say(String(e && e.message ? e.message : e));
    console.error(e);
  }

  // The Open buttons are real buttons (the keyboard reaches them, a screen
  // reader names them) that open the hidden file controls.
  ['open-file', 'open-folder'].forEach(function (id) {
    document.getElementById(id + '-button').addEventListener('click', function () {
      document.getElementById(id).click();
    });
  });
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
    watchChanges(FS);
    mkdirs(FS, '/home/web_user/prints');
    mountSet(current.key).then(function (set) {
      current.mount = set.mount;
      current.owner = set.owner;
      return current.kind === 'kept' ? keptSet() : current.kind === 'url' ? dataFromQuery() : demo();
    }).then(start).catch(fail);
  };
})();
