// The chooser's search over every data set here: the two demos and the sets
// kept in this browser (web/kept.js). The shelf's part (shelf.js and
// shelf.wasm: the desktop shelf's index over SQLite's FTS5, and the
// programs' own readers) is fetched when the search field is first used;
// the list of sets and its links work without it. A kept set is read
// straight from its database, read-only: the index never writes a set.
// The index is kept in a database of its own, each set with the stamp it
// was read at, so that a changed set is read again and a deleted one goes.
'use strict';

(function () {
  var form = document.getElementById('search');
  if (!form) return;
  var field = document.getElementById('words');
  var say = document.getElementById('search-status');
  var list = document.getElementById('hits');
  var CACHE = 'ors-shelf', STORE = 'index', RECORD = 'index', DB = '/shelf/index.sqlite';
  var kMostHits = 50;
  var DEMOS = [
    {key: 'veltmoor-demo', program: 'veltmoor', file: 'veltmoor-demo.zip', name: 'The demo issue (Veltmoor)'},
    {key: 'leafmere-demo', program: 'leafmere', file: 'leafmere-demo.zip', name: 'The demo books (Leafmere)'},
  ];
  // For the tests and the figures: how long the reading and the last query took.
  var shelf = (window.orsShelf = {state: 'idle', readMs: 0, queryMs: 0, problems: {}});

  function asset(name) {
    return (window.orsFiles && window.orsFiles[name]) || name;
  }
  function message(e) {
    return String(e && e.message ? e.message : e);
  }
  var request = window.OrsKept.request;
  // One word as the stamp of many: FNV-1a over the text.
  function digest(text) {
    var h = 2166136261 >>> 0;
    for (var i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 16777619) >>> 0;
    return h.toString(16).padStart(8, '0');
  }

  // --- The index's own database: the SQLite file's bytes and the lines of
  // the sets that could not be read.
  function cache() {
    var r = indexedDB.open(CACHE, 1);
    r.onupgradeneeded = function () {
      r.result.createObjectStore(STORE);
    };
    return request(r);
  }
  function loadCache() {
    return cache().then(function (db) {
      return request(db.transaction(STORE, 'readonly').objectStore(STORE).get(RECORD)).then(function (v) {
        db.close();
        return v || null;
      });
    }).catch(function (e) {
      console.warn('no kept index: ' + message(e));
      return null;
    });
  }
  function saveCache(bytes, problems) {
    return cache().then(function (db) {
      return new Promise(function (done, failed) {
        var t = db.transaction(STORE, 'readwrite');
        t.objectStore(STORE).put({bytes: bytes, problems: problems}, RECORD);
        t.oncomplete = function () {
          db.close();
          done();
        };
        t.onerror = t.onabort = function () {
          db.close();
          failed(t.error);
        };
      });
    }).catch(function (e) {
      console.warn('the index is not kept: ' + message(e));
    });
  }

  // --- A kept set, read from its database (the page's file system's own
  // records, as web/page.js mounts them) in read-only transactions.
  function existing(name) {
    if (!indexedDB.databases) return Promise.resolve(false);
    return indexedDB.databases().then(function (all) {
      return all.some(function (d) {
        return d.name === name;
      });
    });
  }
  function openSetDb(key) {
    var name = OrsKept.path(key);
    // Opening a name that is not there would make it: asked first.
    return existing(name).then(function (there) {
      // A set kept before each set had a database of its own moves into
      // one when its program first opens it again.
      if (!there) throw new Error('it is not in a database of its own yet: open it once');
      return request(indexedDB.open(name));
    }).then(function (db) {
      // A delete in another tab waits for no one.
      db.onversionchange = function () {
        db.close();
      };
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        throw new Error('its data is not in this browser');
      }
      return db;
    });
  }
  // The stamp of a kept set: its data files' names and times, read from the
  // time index alone (no file's bytes).
  function keptStamp(key) {
    var base = OrsKept.path(key);
    return openSetDb(key).then(function (db) {
      return new Promise(function (done, failed) {
        var index = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').index('timestamp');
        var seen = [], cursor = index.openKeyCursor();
        cursor.onerror = function () {
          db.close();
          failed(cursor.error);
        };
        cursor.onsuccess = function () {
          var c = cursor.result;
          if (!c) {
            db.close();
            seen.sort();
            return done(digest(seen.join('\n')) + '-' + seen.length);
          }
          var path = String(c.primaryKey);
          if (path === base + '/open' || path.indexOf(base + '/data/') === 0) seen.push(path + '\0' + +c.key);
          c.continue();
        };
      });
    });
  }
  function plain(name) {
    return name !== '' && name !== '.' && name !== '..' && name.indexOf('/') < 0;
  }
  // Its files: what it opens, and every record under its data folder.
  function keptFiles(key) {
    var base = OrsKept.path(key), data = base + '/data/';
    return openSetDb(key).then(function (db) {
      var store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      var range = IDBKeyRange.bound(data, data + '\uffff');
      return Promise.all([request(store.get(base + '/open')), request(store.getAll(range)),
                          request(store.getAllKeys(range))]).then(function (got) {
        db.close();
        if (!got[0] || !got[0].contents) throw new Error('it names no data');
        var open = new TextDecoder().decode(got[0].contents);
        if (!plain(open)) throw new Error('it names no data');
        return {
          open: open,
          // Only names below its folder (the page's file system writes no other).
          files: got[2].map(function (k, i) {
            return {path: String(k).slice(data.length), entry: got[1][i]};
          }).filter(function (f) {
            return f.path.split('/').every(plain);
          }),
        };
      }, function (e) {
        db.close();
        throw e;
      });
    });
  }

  // --- The shelf's part.
  var part = null;
  function loadPart() {
    if (part) return part;
    shelf.state = 'loading';
    part = new Promise(function (done, failed) {
      var s = document.createElement('script');
      s.src = asset('shelf.js');
      s.onload = done;
      s.onerror = function () {
        s.remove();
        failed(new Error('shelf.js could not be fetched (offline?)'));
      };
      document.head.appendChild(s);
    }).then(function () {
      return window.OrsShelf({
        locateFile: asset,
        print: console.log,
        printErr: console.warn,
      });
    }).then(function (m) {
      return loadCache().then(function (kept) {
        m.FS.mkdir('/shelf');
        m.FS.mkdir('/read');
        if (kept && kept.bytes) m.FS.writeFile(DB, kept.bytes);
        shelf.problems = (kept && kept.problems) || {};
        if (!m.ccall('ors_shelf_open', 'number', ['string'], [DB])) {
          // A kept copy that will not open is made again.
          try {
            m.FS.unlink(DB);
          } catch (e) {}
          shelf.problems = {};
          if (!m.ccall('ors_shelf_open', 'number', ['string'], [DB])) throw new Error(why(m));
        }
        keepOffline();
        return m;
      });
    });
    part.catch(function () {
      part = null;  // the next use tries again
    });
    return part;
  }
  function why(m) {
    return m.UTF8ToString(m._ors_shelf_why());
  }
  function records(m, at) {
    if (!at) return null;
    return m.UTF8ToString(at).split('\x1e').filter(Boolean).map(function (r) {
      return r.split('\x1f');
    });
  }

  // Writes a set's files into the part's memory for one read, then lets go of them.
  function removeTree(FS, path) {
    if (!FS.analyzePath(path).exists) return;
    if (FS.isDir(FS.stat(path).mode)) {
      FS.readdir(path).forEach(function (n) {
        if (n !== '.' && n !== '..') removeTree(FS, path + '/' + n);
      });
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }
  function mkdirs(FS, path) {
    var at = '';
    path.split('/').filter(Boolean).forEach(function (p) {
      at += '/' + p;
      if (!FS.analyzePath(at).exists) FS.mkdir(at);
    });
  }
  function readInto(m, key, stamp, open, write) {
    var FS = m.FS, dir = '/read/' + key;
    removeTree(FS, dir);
    mkdirs(FS, dir);
    try {
      write(FS, dir);
      var path = dir + '/' + open;
      if (!FS.analyzePath(path).exists) throw new Error('it names ' + open + ', which is not there');
      var archive = !FS.isDir(FS.stat(path).mode);
      var n = m.ccall('ors_shelf_read', 'number', ['string', 'string', 'string', 'number'],
                      [key, stamp, path, archive ? 1 : 0]);
      if (n < 0) throw new Error(why(m));
      return {sets: n, problem: why(m).split(dir + '/').join('')};
    } finally {
      removeTree(FS, dir);
    }
  }

  // --- Bringing the index up to date: every set here, the changed read.
  function sets() {
    return OrsKept.list().catch(function () {
      return [];
    }).then(function (all) {
      var kept = all.filter(function (r) {
        return r.program;
      }).map(function (r) {
        return {key: r.key, program: r.program, name: r.title || r.name || r.key, kept: true};
      });
      return DEMOS.concat(kept);
    });
  }
  var known = {};  // key: what the list calls it, its program
  var syncing = null;
  function sync() {
    if (!syncing) {
      syncing = loadPart().then(update).then(function (r) {
        syncing = null;
        return r;
      }, function (e) {
        syncing = null;
        throw e;
      });
    }
    return syncing;
  }
  function update(m) {
    var build = asset('shelf.wasm');  // a new build reads every set again
    var started = performance.now(), changed = false;
    var indexed = {};
    (records(m, m._ors_shelf_stamps()) || []).forEach(function (r) {
      indexed[r[0]] = r[1];
    });
    return sets().then(function (all) {
      known = {};
      all.forEach(function (s) {
        known[s.key] = s;
      });
      // Gone from the library: gone from the index.
      Object.keys(indexed).forEach(function (key) {
        if (known[key]) return;
        m.ccall('ors_shelf_drop', 'number', ['string'], [key]);
        delete shelf.problems[key];
        changed = true;
      });
      return all.reduce(function (chain, s) {
        return chain.then(function () {
          return (s.kept ? keptStamp(s.key) : Promise.resolve((window.orsStamps || {})[s.file] || s.file));
        }).then(function (stamp) {
          stamp = build + ':' + stamp;
          if (indexed[s.key] === stamp) return;
          changed = true;
          showState('Reading ' + s.name + ' for the search …');
          var read = s.kept ? keptFiles(s.key).then(function (set) {
            return readInto(m, s.key, stamp, set.open, function (FS, dir) {
              set.files.forEach(function (f) {
                var to = dir + '/' + f.path;
                if (FS.isDir(f.entry.mode)) mkdirs(FS, to);
                else {
                  mkdirs(FS, to.slice(0, to.lastIndexOf('/')));
                  FS.writeFile(to, f.entry.contents);
                }
              });
            });
          }) : fetch(s.file).then(function (r) {
            if (!r.ok) throw new Error('it could not be fetched (' + r.status + ')');
            return r.arrayBuffer();
          }).then(function (bytes) {
            return readInto(m, s.key, stamp, s.file, function (FS, dir) {
              FS.writeFile(dir + '/' + s.file, new Uint8Array(bytes));
            });
          });
          return read.then(function (r) {
            if (r.problem) shelf.problems[s.key] = r.problem;
            else delete shelf.problems[s.key];
          }, function (e) {
            // Not read: one line, and the next visit tries again.
            shelf.problems[s.key] = message(e);
          });
        }, function (e) {
          shelf.problems[s.key] = message(e);
        });
      }, Promise.resolve());
    }).then(function () {
      if (!changed) return;
      shelf.readMs = performance.now() - started;
      return saveCache(m.FS.readFile(DB), shelf.problems);
    }).then(function () {
      shelf.state = 'ready';
      return m;
    });
  }

  // --- Offline: the site's worker keeps the shelf's part once it ran.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller) return;
    var files = [asset('shelf.js'), asset('shelf.wasm'), asset('chooser.js')];
    navigator.serviceWorker.ready.then(function (reg) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function (m) {
        shelf.offline = m.data.error ? 'failed' : 'kept';
      };
      reg.active.postMessage({keep: files}, [channel.port2]);
    });
  }

  // --- The words and the hits.
  function showState(text) {
    say.textContent = text;
  }
  function problemLines() {
    return Object.keys(shelf.problems).filter(function (k) {
      return known[k];
    }).map(function (k) {
      return known[k].name + ' could not be read for the search: ' + shelf.problems[k] + '.';
    });
  }
  function link(hit) {
    var set = known[hit.key];
    var entry = encodeURIComponent(hit.entry).replace(/%3A/gi, ':');
    return hit.program + '.html' + (set && set.kept ? '?set=' + encodeURIComponent(hit.key) : '') + '#open=' + entry;
  }
  // A snippet's text, its matches (between \x01 and \x02) as <mark>; the
  // text goes in as text, so nothing in it is taken for markup.
  function snippet(text) {
    var p = document.createElement('p');
    p.className = 'snippet';
    text.replace(/\s+/g, ' ').split('\x01').forEach(function (part, i) {
      var marked = i > 0 ? part.split('\x02') : ['', part];
      if (marked[0]) {
        var mark = document.createElement('mark');
        mark.textContent = marked[0];
        p.appendChild(mark);
      }
      if (marked.slice(1).join('')) p.appendChild(document.createTextNode(marked.slice(1).join('')));
    });
    return p;
  }
  function show(words, hits) {
    list.textContent = '';
    hits.forEach(function (h) {
      var set = known[h.key];
      var row = document.createElement('li');
      var a = document.createElement('a');
      a.href = link(h);
      var title = document.createElement('strong');
      title.textContent = h.title || h.entry;
      a.append(title);
      var where = document.createElement('span');
      where.className = 'about';
      where.textContent = ' in ' + (set ? set.name : h.key);
      row.append(a, where, snippet(h.snippet));
      list.appendChild(row);
    });
    var lines = [hits.length ? hits.length + (hits.length === 1 ? ' hit' : ' hits') + (hits.length === kMostHits ?
                                                                                       ' (the best)' : '') +
                               ' for “' + words + '”.' : 'Nothing found for “' + words + '”.'];
    showState(lines.concat(problemLines()).join(' '));
  }
  var asked = 0;
  function search() {
    var words = field.value.trim();
    var ticket = ++asked;
    if (!words) {
      list.textContent = '';
      showState(problemLines().join(' '));
      return Promise.resolve();
    }
    if (shelf.state !== 'ready') showState('Getting the search ready …');
    return sync().then(function (m) {
      if (ticket !== asked) return;  // a later query is on its way
      var started = performance.now();
      var got = records(m, m.ccall('ors_shelf_search', 'number', ['string', 'number'], [words, kMostHits]));
      shelf.queryMs = performance.now() - started;
      if (!got) {
        list.textContent = '';
        showState('“' + words + '” cannot be searched for: ' + why(m) + '.');
        return;
      }
      show(words, got.map(function (r) {
        return {key: r[0], program: r[1], entry: r[2], title: r[3], snippet: r[4] || ''};
      }));
    }, function (e) {
      shelf.state = 'failed';
      showState('The search cannot run here: ' + message(e) + '. The sets open from the lists below as ever.');
    });
  }

  // The part is fetched at the first use of the field, not with the page.
  function firstUse() {
    field.removeEventListener('focus', firstUse);
    sync().then(function () {
      if (!field.value.trim()) showState(problemLines().join(' '));
    }, function (e) {
      shelf.state = 'failed';
      showState('The search cannot run here: ' + message(e) + '. The sets open from the lists below as ever.');
    });
  }
  field.addEventListener('focus', firstUse);
  var typing = 0;
  field.addEventListener('input', function () {
    clearTimeout(typing);
    typing = setTimeout(search, 150);
  });
  form.addEventListener('submit', function (e) {
    e.preventDefault();
    clearTimeout(typing);
    search();
  });
  // Back from a program (a set kept, one deleted): the next query sees it.
  window.addEventListener('pageshow', function (e) {
    if (e.persisted && part && field.value.trim()) search();
  });
  form.hidden = false;
})();
