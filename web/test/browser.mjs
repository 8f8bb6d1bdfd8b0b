// What the browser test and the page benchmark share: a static file server
// on 127.0.0.1 and Debian's chromium, headless, driven by puppeteer-core
// (installed in build-web/browser-test by scripts/web-test.sh, not in the tree).
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import path from 'node:path';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const require = createRequire(path.join(root, 'build-web/browser-test/package.json'));
const puppeteer = require('puppeteer-core');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.txt': 'text/plain', '.jpg': 'image/jpeg' };

// The headers that make a page cross-origin isolated: it may then share
// memory with its workers.
const isolation = { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' };

// The files under `site`, as any static server gives them (with the
// isolation headers when `isolated`); listening on a free port of 127.0.0.1.
export function serve(site, { isolated = false } = {}) {
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://host').pathname);
    const file = path.join(site, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(site) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      ...(isolated ? isolation : {}) });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export function launch() {
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    // The sandbox needs user namespaces, which containers and root lack.
    args: ['--no-sandbox', '--disable-gpu'],
    // Waits last as long as the renders take: no time limit of their own.
    protocolTimeout: 0,
  });
}
