// Renders scripts with the WebAssembly module under Node.js and compares each
// image with the native build's BMP of the same job, byte for byte (the
// fourth bytes included).
//   node web/compare.mjs MODULE.js JOBS [THREADS]
// MODULE.js is vyx.js or vyx-threads.js (its engine then runs on THREADS
// threads, 4 unless given, whatever the cores).
// JOBS has one job a line: "render NAME SCRIPT NATIVE.bmp" or
// "apply NAME SCRIPT PHOTO.jpg NATIVE.bmp"; a NATIVE.bmp that does not exist
// means the native build refused the job, and the module must refuse it too.
// Prints one line per difference, then "compared N differences M".
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { pathToFileURL } from 'node:url';
import path from 'node:path';
import { VyxEngine } from './engine.js';

const [moduleJs, jobsFile, threads = '4'] = process.argv.slice(2);
// This emscripten's ES module still reaches for CommonJS names under Node.js.
globalThis.require = createRequire(import.meta.url);
globalThis.__dirname = path.dirname(path.resolve(moduleJs));
const { default: createVyx } = await import(pathToFileURL(path.resolve(moduleJs)).href);
const module = await createVyx({ wasmBinary: readFileSync(path.resolve(moduleJs).replace(/\.js$/, '.wasm')),
  threads: Number(threads) });

// The pixels of a 32-bit BMP as the library writes it: rows bottom-up.
function bmpPixels(file) {
  const bytes = readFileSync(file);
  const offset = bytes.readUInt32LE(10);
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const pixels = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    const row = offset + (height - 1 - y) * width * 4;
    pixels.set(bytes.subarray(row, row + width * 4), y * width * 4);
  }
  return { pixels, width, height };
}

// Each job in a new engine, as each native job runs in a new process: a
// generator seeded with 0 goes on from the engine's last run.
function wasmImage(kind, script, photo) {
  const engine = new VyxEngine(module);
  try {
    const { width, height } = engine.load(new Uint8Array(readFileSync(script)));
    if (kind === 'render') return { ...engine.render(width, height), width, height };
    const decoded = engine.decodeJpeg(new Uint8Array(readFileSync(photo)));
    return { ...engine.apply(decoded.pixels, decoded.width, decoded.height), width: decoded.width, height: decoded.height };
  } finally {
    engine.free();
  }
}

function difference(kind, script, photo, nativeBmp) {
  let image;
  try {
    image = wasmImage(kind, script, photo);
  } catch (error) {
    return existsSync(nativeBmp) ? `refused in WebAssembly only (${error.message})` : null;
  }
  if (!existsSync(nativeBmp)) return 'refused by the native build only';
  const native = bmpPixels(nativeBmp);
  if (native.width !== image.width || native.height !== image.height) {
    return `size ${image.width} x ${image.height}, native ${native.width} x ${native.height}`;
  }
  const at = native.pixels.findIndex((b, i) => b !== image.pixels[i]);
  if (at < 0) return null;
  const pixel = at >> 2;
  return `pixel (${pixel % image.width}, ${Math.floor(pixel / image.width)}) differs first`;
}

let compared = 0;
let differences = 0;
for (const line of readFileSync(jobsFile, 'utf8').split('\n').filter(Boolean)) {
  const [kind, name, script, ...rest] = line.split(' ');
  const [photo, nativeBmp] = kind === 'apply' ? rest : [null, rest[0]];
  const found = difference(kind, script, photo, nativeBmp);
  compared++;
  if (found) {
    differences++;
    console.log(`${name}: ${found}`);
  }
}
console.log(`compared ${compared} differences ${differences}`);
// The threaded module's idle workers would keep Node.js running.
process.exit(0);
