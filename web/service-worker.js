// Keeps the served page's files, so that the page, once visited, opens without a network. The
// list and the version are written in by build.sh: the version follows the files' content, so a
// new build is a new cache and the old one goes once the new one is in place. The page as one
// file has no use for this: it carries everything itself.
const VERSION = 'tarnwick-VERSION';
const FILES = ['./', /* FILES */];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(VERSION).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== VERSION)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// From the cache first: its files are all of one build, which a network might not give.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(VERSION)
    .then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((kept) => kept ?? fetch(event.request)));
});
