// The site's offline worker: the pages, the program files and the data a
// page ran on kept in the browser's cache, so that a later visit works with
// no network (the kept sets themselves are in IndexedDB). Files whose names
// carry their content's hash never change: they come from the cache first;
// the pages and the rest come from the network first, from the cache when
// it fails. Another site's files are left alone.
'use strict';

var VERSION = '@VERSION@';
var CACHE = 'ors-site-' + VERSION;
var PAGES = @PAGES@;  // kept at install: small, and what an offline visit opens first
var HASHED = /\.[0-9a-f]{10}\.[a-z0-9]+$/;

self.addEventListener('install', function (e) {
  e.waitUntil(caches.open(CACHE).then(function (c) {
    return c.addAll(PAGES);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (e) {
  e.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf('ors-site-') === 0 && k !== CACHE;
    }).map(function (k) {
      return caches.delete(k);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// A page names the files it ran on (its program, its data): kept too,
// mostly from the browser's own cache of them. The answer says when.
self.addEventListener('message', function (e) {
  var files = (e.data && e.data.keep) || [];
  var reply = e.ports && e.ports[0];
  caches.open(CACHE).then(function (c) {
    return Promise.all(files.map(function (f) {
      return c.match(f).then(function (hit) {
        return hit || c.add(f);
      });
    }));
  }).then(function () {
    if (reply) reply.postMessage({kept: files.length});
  }, function (err) {
    if (reply) reply.postMessage({error: String(err)});
  });
});

function fetchAndKeep(request) {
  return fetch(request).then(function (r) {
    if (r.ok && r.type === 'basic') {
      var copy = r.clone();
      caches.open(CACHE).then(function (c) {
        return c.put(request, copy);
      });
    }
    return r;
  });
}

self.addEventListener('fetch', function (e) {
  var request = e.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (HASHED.test(url.pathname)) {
    e.respondWith(caches.match(request).then(function (hit) {
      return hit || fetchAndKeep(request);
    }));
    return;
  }
  // A page with its query (?set=, ?data=) is the page.
  var page = request.mode === 'navigate';
  e.respondWith(fetchAndKeep(request).catch(function (err) {
    return caches.match(request, {ignoreSearch: page}).then(function (hit) {
      if (hit) return hit;
      throw err;
    });
  }));
});
