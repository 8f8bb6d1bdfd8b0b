// A service worker that adds the cross-origin isolation headers to this
// site's own responses: a page served by any static file server may then
// share memory with its workers, which the threaded module needs. Requests
// to other sites pass by untouched (the page makes none).
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

const isolation = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

self.addEventListener('fetch', (event) => {
  if (new URL(event.request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(event.request).then((response) => {
    // Opaque and redirected responses cannot be rebuilt; they go as they came.
    if (response.type !== 'basic' || response.redirected) return response;
    const headers = new Headers(response.headers);
    for (const [name, value] of Object.entries(isolation)) headers.set(name, value);
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
  }));
});
