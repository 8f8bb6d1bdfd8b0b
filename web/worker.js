// Renders for the page, off its main thread. Each request carries the whole
// state to render (script bytes, the words changed, size, photo) and runs in
// a new engine, as one run of the vyx tool does: effects write their clamped
// words back into the records, and a generator seeded with 0 goes on from
// where the engine's last run left it, so a reused engine would give images
// that depend on what was rendered before.
import { VyxEngine, scriptBytes } from './engine.js';

// The threaded module needs shared memory, which a browser gives only to a
// cross-origin-isolated page; it is built only on request. Otherwise, or
// when it does not load, the one-thread module: the same bytes either way.
// The page passes its ?threads=N on (0: as many as the module takes).
async function loadModule() {
  const maxThreads = Number(new URL(import.meta.url).searchParams.get('threads')) || 0;
  const open = async (name, options = {}) => {
    const { default: createVyx } = await import(`./${name}.js`);
    return createVyx({ ...options, locateFile: (file) => new URL(file, import.meta.url).href });
  };
  if (self.crossOriginIsolated && maxThreads !== 1) {
    try {
      const module = await open('vyx-threads', maxThreads ? { threads: maxThreads } : {});
      return { module, name: 'vyx-threads', threads: module.threads };
    } catch {
      // Not built, or the browser refused its workers.
    }
  }
  return { module: await open('vyx'), name: 'vyx', threads: 1 };
}

const ready = loadModule().then(({ module, name, threads }) => {
  const engine = new VyxEngine(module);
  self.postMessage({ type: 'ready', kinds: [...engine.kinds().values()], module: name, threads });
  return engine;
});

const handlers = {
  // A dropped or bundled script: its bytes (compiled, for text) and records.
  open(engine, { name, bytes }) {
    const vys = scriptBytes(engine, name, bytes);
    const script = engine.load(vys);
    const ranges = script.records.map((r) =>
      r.words.map((_, w) => engine.wordRange(r.id, w, script.width, script.height)));
    return { vys, ...script, ranges };
  },
  render(engine, { vys, edits, width, height, photo }) {
    const fresh = new VyxEngine(engine.m);
    try {
      fresh.load(vys);
      fresh.setWords(edits);
      const started = performance.now();
      const out = photo ? fresh.apply(photo.pixels, photo.width, photo.height) : fresh.render(width, height);
      const [w, h] = photo ? [photo.width, photo.height] : [width, height];
      return { pixels: out.pixels, width: w, height: h, warning: out.warning, milliseconds: performance.now() - started };
    } finally {
      fresh.free();
    }
  },
  decodeJpeg(engine, { bytes }) {
    return engine.decodeJpeg(bytes);
  },
  text(engine, { vys, edits }) {
    return { text: engine.scriptText(vys, edits) };
  },
  vys(engine, { vys, edits }) {
    return { vys: engine.compileText(new TextEncoder().encode(engine.scriptText(vys, edits))) };
  },
};

self.onmessage = async ({ data }) => {
  const engine = await ready;
  try {
    const reply = handlers[data.type](engine, data);
    const transfer = [reply.pixels?.buffer, reply.vys?.buffer].filter(Boolean);
    self.postMessage({ type: data.type, seq: data.seq, ok: true, ...reply }, transfer);
  } catch (error) {
    self.postMessage({ type: data.type, seq: data.seq, ok: false, error: String(error.message ?? error) });
  }
};
