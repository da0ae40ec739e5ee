// The page's files kept in the browser, so that after one visit the game
// starts with no network. The cache is named by the build: a new build's
// worker fills its own cache, takes over, and removes the old ones; the
// page it serves is the new one from the next visit on.
'use strict';

var CACHE = 'traxel-@BUILD@';
var FILES = [@FILES@];

self.addEventListener('install', function(e) {
  e.waitUntil(caches.open(CACHE).then(function(cache) {
    // Straight from the server, not from the browser's HTTP cache: the
    // files must be this build's.
    return cache.addAll(FILES.map(function(f) {
      return new Request(f, {cache: 'reload'});
    }));
  }).then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(e) {
  e.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('traxel-') === 0 && name !== CACHE;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

// The page's own files come from the cache; anything else (none the page
// asks for) from the network as usual.
self.addEventListener('fetch', function(e) {
  if (e.request.method !== 'GET') return;
  var url = new URL(e.request.url);
  if (url.origin !== location.origin) return;
  e.respondWith(caches.open(CACHE).then(function(cache) {
    var path = url.pathname.endsWith('/') ? url.pathname + 'index.html'
                                          : url.pathname;
    return cache.match(path).then(function(hit) {
      return hit || fetch(e.request);
    });
  }));
});
