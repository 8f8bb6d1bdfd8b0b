// The playground's speed: each bundled script rendered at 512 x 512 in the
// page (Debian's chromium, headless; the worker's time for the engine's run)
// against the native vyx tool (the whole command, writing a BMP), both on
// THREADS threads (1 unless given: the page's one-thread module; more takes
// the threaded module, built by scripts/web-build.sh --threads). The best of
// RUNS runs each. A benchmark, not a test: it prints a table and never fails
// on speed.
//   node bench/web_bench.mjs SITE_DIR NATIVE_VYX [RUNS [THREADS]]
// (scripts/web-build.sh makes SITE_DIR; scripts/web-test.sh installs
// puppeteer-core.)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launch, serve } from '../web/test/browser.mjs';

const [site, vyx] = process.argv.slice(2, 4).map((p) => path.resolve(p));
const runs = Number(process.argv[4] ?? 3);
const threads = Number(process.argv[5] ?? 1);
const scripts = readFileSync(path.join(site, 'data/scripts.txt'), 'utf8').split('\n').filter(Boolean);
const work = mkdtempSync(path.join(tmpdir(), 'vyx-web-bench-'));

function nativeMilliseconds(script) {
  let best = Infinity;
  for (let k = 0; k < runs; ++k) {
    const started = performance.now();
    execFileSync(vyx, ['render', path.join(site, 'data', script), '--size', '512x512', '-o',
      path.join(work, 'out.bmp'), '-q'], { env: { ...process.env, VYX_THREADS: String(threads) } });
    best = Math.min(best, performance.now() - started);
  }
  return best;
}

async function pageMilliseconds(page, script) {
  let best = Infinity;
  for (let k = 0; k < runs; ++k) {
    const shown = await page.evaluate(() => Number(document.body.dataset.shown ?? 0));
    // Switching scripts and back renders again.
    await page.select('#bundled', k % 2 ? scripts.find((s) => s !== script) : script);
    if (k % 2) await page.select('#bundled', script);
    await page.waitForFunction((before) => document.body.dataset.state === 'idle' &&
      Number(document.body.dataset.shown) > before, { timeout: 0, polling: 20 }, shown);
    best = Math.min(best, await page.evaluate(() => Number(document.body.dataset.milliseconds)));
  }
  return best;
}

const server = await serve(site);
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/?size=512x512&threads=${threads}`);
  await page.waitForFunction(() => document.body.dataset.state === 'idle', { timeout: 0 });
  const engine = await page.evaluate(() => ({ ...document.body.dataset }));
  console.log(`the page: ${engine.module}.js on ${engine.threads} threads; natively ${threads}`);
  console.log('script                  page ms  native ms  ratio');
  let pageTotal = 0;
  let nativeTotal = 0;
  for (const script of scripts) {
    const inPage = await pageMilliseconds(page, script);
    const native = nativeMilliseconds(script);
    pageTotal += inPage;
    nativeTotal += native;
    console.log(`${script.padEnd(22)} ${inPage.toFixed(0).padStart(8)} ${native.toFixed(0).padStart(10)}` +
      ` ${(inPage / native).toFixed(2).padStart(6)}`);
  }
  console.log(`${'all'.padEnd(22)} ${pageTotal.toFixed(0).padStart(8)} ${nativeTotal.toFixed(0).padStart(10)}` +
    ` ${(pageTotal / nativeTotal).toFixed(2).padStart(6)}`);
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
