// The page's service worker: the network first, so that a new build replaces the copy
// kept, and the copy kept when there is no network, so that a page visited once starts
// offline. The page puts its own files in the cache when it first runs.
'use strict';
const cacheName = 'zorvane-page';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', event => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // Kept by the file's name alone: the address's settings choose nothing that is fetched,
  // and the build's id in the names of the script and the module is that of the page kept.
  const key = url.origin + url.pathname;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    try {
      // Past the browser's HTTP cache: a host's dates or lifetimes never give an old file
      // of a build beside a new one.
      const response = await fetch(request, { cache: 'reload' });
      if (response.ok) await cache.put(key, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(key);
      if (kept) return kept;
      throw error;
    }
  })());
});
