// The playground in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, the page served from 127.0.0.1. Served cross-origin
// isolated, it runs the threaded module: it changes a word of a bundled
// script, drops the demo photo, downloads the script, and compares the
// canvas with the native vyx tool's images of the same script and word; then
// drops each kind of broken input and checks the page shows why. Served
// plainly, the page isolates itself through its service worker (the threaded
// module again), or, in a browser without service workers, falls back to the
// one-thread module; both must render as natively.
//   node web/test/browser_test.mjs SITE_DIR NATIVE_VYX [SCREENSHOT.png]
// Prints one line per check and exits 1 when any fails.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launch, serve } from './browser.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const [site, vyx, screenshot] = process.argv.slice(2).map((p) => path.resolve(p));
let failures = 0;
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok || !detail ? '' : ': ' + detail}`);
  if (!ok) failures++;
}

const work = mkdtempSync(path.join(tmpdir(), 'vyx-web-test-'));
const native = (...args) => execFileSync(vyx, args, { stdio: ['ignore', 'ignore', 'inherit'] });

// What the page has shown so far: images and error texts, counted.
const marks = (page) => page.evaluate(() => ({
  shown: Number(document.body.dataset.shown ?? 0), errors: Number(document.body.dataset.errors ?? 0) }));

// Waits until the page shows a new image and has nothing left to render, or
// a new error.
async function settled(page, since) {
  await page.waitForFunction(({ shown, errors }) => {
    const b = document.body.dataset;
    return Number(b.errors ?? 0) > errors || (b.state === 'idle' && Number(b.shown ?? 0) > shown);
  }, { timeout: 0, polling: 50 }, since);
}

async function newError(page, since) {
  await page.waitForFunction((errors) => Number(document.body.dataset.errors ?? 0) > errors,
    { timeout: 0, polling: 50 }, since.errors);
  return page.$eval('#error', (e) => e.textContent);
}

// The canvas's RGBA and the RGBA of a PNG file, decoded by the same browser.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height,
      rgba: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  });
}

async function pngPixels(page, file) {
  const base64 = readFileSync(file).toString('base64');
  return page.evaluate(async (data) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height,
      rgba: Array.from(context.getImageData(0, 0, bitmap.width, bitmap.height).data) };
  }, base64);
}

function samePixels(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `${a.width} x ${a.height} against ${b.width} x ${b.height}`;
  const at = a.rgba.findIndex((v, i) => v !== b.rgba[i]);
  return at < 0 ? '' : `first difference at pixel (${(at >> 2) % a.width}, ${Math.floor((at >> 2) / a.width)})`;
}

// Drops files on the page as a person would drag them from a file manager.
async function drop(page, files) {
  const payload = files.map(({ name, bytes }) => ({ name, data: Buffer.from(bytes).toString('base64') }));
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, data } of list) {
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
    }
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, payload);
}

async function waitForFile(dir, name) {
  const file = path.join(dir, name);
  while (!existsSync(file) || existsSync(file + '.crdownload')) await new Promise((r) => setTimeout(r, 50));
  return file;
}

const server = await serve(site, { isolated: true });
const plainServer = await serve(site);
const bareServer = await serve(site);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launch();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 820 });
  const downloads = path.join(work, 'downloads');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  page.on('pageerror', (error) => check('no script errors in the page', false, error.message));
  await page.goto(url);
  await settled(page, { shown: 0, errors: 0 });
  const engine = await page.evaluate(() => ({ ...document.body.dataset }));
  check('cross-origin isolated: the page runs the threaded module', engine.module === 'vyx-threads',
    `module ${engine.module}`);

  // A bundled script with one word changed, against vyx animate's second frame.
  let since = await marks(page);
  await page.select('#bundled', 'cords.vys');
  await settled(page, since);
  // The first slider with room to move up.
  const slider = await page.evaluateHandle(() => [...document.querySelectorAll('#records input[type=range]')]
    .find((s) => Number(s.max) - Number(s.value) >= 4));
  const { record, word, before, after } = await slider.evaluate((s) => {
    const number = s.nextElementSibling;
    const value = Number(s.value);
    return { record: number.dataset.record, word: number.dataset.word, before: value,
      after: value + Math.floor((Number(s.max) - value) / 2) };
  });
  // A drag: values in quick succession, faster than the worker renders; the
  // page must end on the last one.
  since = await marks(page);
  await slider.evaluate((s, values) => {
    for (const v of values) {
      s.value = v;
      s.dispatchEvent(new Event('input', { bubbles: true }));
    }
  }, [before + 1, Math.floor((before + after) / 2), after]);
  await settled(page, since);
  const frames = path.join(work, 'frames');
  native('animate', path.join(site, 'data/cords.vys'), '--record', record, '--word', word,
    '--step', String(after - before), '--frames', '2', '-o', frames, '-q');
  const edited = await canvasPixels(page);
  const difference = samePixels(edited, await pngPixels(page, path.join(frames, 'frame-0002.png')));
  check(`cords.vys with word ${word} of record ${record} dragged to ${after}: canvas equals the native render`,
    !difference, difference);

  // The tiled view repeats the image 2 x 2.
  await page.click('#tiled');
  const tiled = await canvasPixels(page);
  const w = edited.width;
  let tiles = tiled.width === 2 * w && tiled.height === 2 * edited.height;
  for (let y = 0; tiles && y < tiled.height; ++y) {
    for (let x = 0; tiles && x < tiled.width; ++x) {
      const i = (y * tiled.width + x) * 4;
      const j = ((y % edited.height) * w + (x % w)) * 4;
      tiles = tiled.rgba[i] === edited.rgba[j] && tiled.rgba[i + 1] === edited.rgba[j + 1] &&
        tiled.rgba[i + 2] === edited.rgba[j + 2];
    }
  }
  check('the tiled view shows the image 2 x 2', tiles);
  await page.click('#tiled');

  // The downloads: the text compiles natively to the downloaded script, which
  // renders to the edited image; the PNG holds the canvas's pixels.
  await page.click('#save-text');
  await page.click('#save-vys');
  await page.click('#save-png');
  const text = await waitForFile(downloads, 'cords.txt');
  const vys = await waitForFile(downloads, 'cords.vys');
  const png = await waitForFile(downloads, 'cords.png');
  native('compile', text, path.join(work, 'compiled.vys'));
  check('the downloaded text compiles to the downloaded .vys',
    readFileSync(path.join(work, 'compiled.vys')).equals(readFileSync(vys)));
  native('render', vys, '-o', path.join(work, 'downloaded.png'), '-q');
  const rendered = samePixels(edited, await pngPixels(page, path.join(work, 'downloaded.png')));
  check('the downloaded .vys renders natively to the canvas', !rendered, rendered);
  const saved = samePixels(edited, await pngPixels(page, png));
  check('the downloaded PNG holds the canvas', !saved, saved);

  // The demo photo dropped under bricks2.vys, against vyx apply.
  since = await marks(page);
  await page.select('#bundled', 'bricks2.vys');
  await settled(page, since);
  since = await marks(page);
  await drop(page, [{ name: 'flower.jpg', bytes: readFileSync(path.join(site, 'data/flower.jpg')) }]);
  await settled(page, since);
  native('apply', path.join(site, 'data/bricks2.vys'), path.join(site, 'data/flower.jpg'), '-o',
    path.join(work, 'over-photo.png'), '-q');
  const photo = samePixels(await canvasPixels(page), await pngPixels(page, path.join(work, 'over-photo.png')));
  check('bricks2.vys over the dropped photo equals vyx apply', !photo, photo);
  if (screenshot) await page.screenshot({ path: screenshot });
  await page.click('#no-photo');

  // Broken input: the page names the file and says what the engine says.
  const cords = readFileSync(path.join(site, 'data/cords.vys'));
  const broken = [
    ['a script cut short', 'cut.vys', cords.subarray(0, 150), 'cut.vys: the script is truncated: the script ends at byte 150'],
    ['not a script', 'notes.vys', Buffer.concat([Buffer.from([100, 0, 0, 0]), Buffer.alloc(96, 'x')]),
      'notes.vys: not a VYX script'],
    ['a mistake in script text', 'typo.txt', Buffer.from('width 64\nheight 64\neffect 77\n'),
      'typo.txt:3: unknown effect id 77'],
    ['script text naming an image file', 'layer.txt',
      Buffer.from('width 64\nheight 64\neffect 40\n  image "layer.bmp"\n'),
      'layer.txt:4: layer.bmp: image files cannot be read here'],
    ['a damaged JPEG photo', 'damaged.jpg', readFileSync(path.join(root, 'tests/data/truncated.jpg')),
      'damaged.jpg: a damaged or unsupported JPEG file'],
    ['a photo the browser cannot decode', 'noise.png', Buffer.from('not a picture at all'),
      'noise.png: not an image this browser can decode'],
  ];
  for (const [what, name, bytes, expected] of broken) {
    since = await marks(page);
    await drop(page, [{ name, bytes }]);
    const shown = await newError(page, since);
    check(`${what}: the page says "${expected}…"`, shown.startsWith(expected), shown);
  }

  // A size over the engine's limits is refused by the engine, not the page.
  since = await marks(page);
  await page.$eval('#height', (e) => {
    e.value = 40000;
    e.dispatchEvent(new Event('change'));
  });
  const refused = await newError(page, since);
  check('a size over the limits: the page shows the engine\'s refusal',
    refused.startsWith("bricks2.vys: a size or count over one of the engine's limits"), refused);

  // A plain static server: the page makes itself isolated through its
  // service worker and runs the threaded module; in a browser without
  // service workers it falls back to the one-thread module. Both must give
  // the native image of the first bundled script. Each on its own server:
  // a service worker, once there, serves its whole origin.
  for (const [how, server, expected] of [['through its service worker', plainServer, 'vyx-threads'],
    ['without service workers', bareServer, 'vyx']]) {
    const plain = await browser.newPage();
    plain.on('pageerror', (error) => check(`no script errors in the page served plainly, ${how}`, false, error.message));
    if (expected === 'vyx') await plain.evaluateOnNewDocument(() => delete Navigator.prototype.serviceWorker);
    await plain.goto(`http://127.0.0.1:${server.address().port}/`);
    await settled(plain, { shown: 0, errors: 0 });
    const used = await plain.evaluate(() => document.body.dataset.module);
    const first = await plain.$eval('#bundled', (e) => e.value);
    native('render', path.join(site, 'data', first), '-o', path.join(work, 'first.png'), '-q');
    const same = samePixels(await canvasPixels(plain), await pngPixels(plain, path.join(work, 'first.png')));
    check(`served plainly, ${how}: the page runs ${expected}.js and renders ${first} as natively`,
      used === expected && !same, `module ${used}; ${same}`);
    await plain.close();
  }
} finally {
  await browser.close();
  server.close();
  plainServer.close();
  bareServer.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `browser test: ${failures} checks failed` : 'browser test: all checks passed');
process.exit(failures ? 1 : 0);
