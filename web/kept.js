// The data sets kept in this browser, for the programs' pages and the
// chooser. Each set is an IndexedDB database of its own ("/sets/KEY", the
// folder the page mounts for it: its data, its state, its drive C:), and
// has one record in the library's database (title, size, when last opened).
// A page writes only the set it loaded, and only while it holds the set's
// lock: a second tab on the same set works on a copy.
'use strict';

window.OrsKept = (function () {
  var LIBRARY = 'ors-library', STORE = 'sets';

  function request(r) {
    return new Promise(function (done, failed) {
      r.onsuccess = function () {
        done(r.result);
      };
      r.onerror = function () {
        failed(r.error);
      };
    });
  }
  function library() {
    var r = indexedDB.open(LIBRARY, 1);
    r.onupgradeneeded = function () {
      r.result.createObjectStore(STORE, {keyPath: 'key'});
    };
    return request(r);
  }
  // One transaction on the records; fn gets the store, its result is the value.
  function withRecords(mode, fn) {
    return library().then(function (db) {
      return new Promise(function (done, failed) {
        var t = db.transaction(STORE, mode), out;
        Promise.resolve(fn(t.objectStore(STORE))).then(function (v) {
          out = v;
        });
        t.oncomplete = function () {
          db.close();
          done(out);
        };
        t.onerror = t.onabort = function () {
          db.close();
          failed(t.error);
        };
      });
    });
  }

  var api = {
    // An IndexedDB request as a promise (the chooser's search uses it too).
    request: request,
    // The folder a set is mounted at, which is its database's name too.
    path: function (key) {
      return '/sets/' + key;
    },
    get: function (key) {
      return withRecords('readonly', function (s) {
        return request(s.get(key));
      });
    },
    list: function () {
      return withRecords('readonly', function (s) {
        return request(s.getAll());
      });
    },
    // Changes the fields given of one record (made if there is none).
    update: function (key, fields) {
      return withRecords('readwrite', function (s) {
        return request(s.get(key)).then(function (had) {
          var rec = had || {key: key};
          Object.keys(fields).forEach(function (k) {
            rec[k] = fields[k];
          });
          return request(s.put(rec));
        });
      });
    },
    // Takes the set's lock for as long as the page lives; true: this page
    // holds it (a browser without locks: always).
    hold: function (key) {
      if (!navigator.locks) return Promise.resolve(true);
      return new Promise(function (done) {
        navigator.locks.request('ors-set:' + key, {ifAvailable: true}, function (lock) {
          done(!!lock);
          return lock ? new Promise(function () {}) : null;
        }).catch(function () {
          done(true);
        });
      });
    },
    // Deletes a set and its record, unless a tab has it open.
    forget: function (key, held) {
      function drop() {
        return request(indexedDB.deleteDatabase(api.path(key))).then(function () {
          return withRecords('readwrite', function (s) {
            return request(s.delete(key));
          });
        });
      }
      if (held || !navigator.locks) return drop();
      return navigator.locks.request('ors-set:' + key, {ifAvailable: true}, function (lock) {
        if (!lock) throw new Error('it is open in another tab: close that first');
        return drop();
      });
    },
  };
  return api;
})();

// --- The chooser's list of the kept sets.
(function () {
  var list = document.getElementById('kept');
  if (!list) return;
  var say = document.getElementById('kept-status');
  function size(n) {
    return n >= 1e6 ? (n / 1e6).toFixed(1) + ' MB' : Math.max(1, Math.round(n / 1e3)) + ' kB';
  }
  function when(ms) {
    return ms ? new Date(ms).toLocaleString() : 'never';
  }
  function show() {
    return OrsKept.list().then(function (all) {
      var kept = all.filter(function (r) {
        return r.program;
      }).sort(function (a, b) {
        return (b.lastOpened || 0) - (a.lastOpened || 0);
      });
      list.textContent = '';
      document.getElementById('kept-none').hidden = kept.length > 0;
      kept.forEach(function (r) {
        var row = document.createElement('li');
        var open = document.createElement('a');
        open.href = r.program + '.html?set=' + encodeURIComponent(r.key);
        open.textContent = r.title || r.name || r.key;
        var about = document.createElement('span');
        about.className = 'about';
        about.textContent = ' (' + (r.program === 'leafmere' ? 'Leafmere' : 'Veltmoor') + ', ' + r.name + ', ' +
                            size(r.size || 0) + ', last opened ' + when(r.lastOpened) + ') ';
        var del = document.createElement('button');
        del.type = 'button';
        del.textContent = 'Delete';
        del.setAttribute('aria-label', 'Delete ' + open.textContent);
        del.addEventListener('click', function () {
          del.disabled = true;
          OrsKept.forget(r.key).then(function () {
            say.textContent = 'Deleted ' + open.textContent + '.';
            return show();
          }, function (e) {
            del.disabled = false;
            say.textContent = 'Could not delete ' + open.textContent + ': ' + (e && e.message ? e.message : e) + '.';
          });
        });
        row.append(open, about, del);
        list.appendChild(row);
      });
    }).catch(function (e) {
      say.textContent = 'The kept data sets cannot be read here: ' + (e && e.message ? e.message : e) + '.';
    });
  }
  show();
  window.addEventListener('pageshow', show);
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol) &&
      new URLSearchParams(location.search).get('offline') !== 'off') {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('no offline copy: ' + e);
    });
  }
})();
