// The playground page: a script's records as controls, the preview rendered
// by the worker. At most one render runs at a time; edits made meanwhile
// replace each other and only the newest is rendered next, and a result for
// a script, photo or size that has since been replaced is dropped.
const $ = (id) => document.getElementById(id);

// ?threads=N: the engine runs on N threads at most (1: the one-thread module).
const maxThreads = Number(new URLSearchParams(location.search).get('threads')) || 0;

// Threads need a cross-origin-isolated page. A plain static server sends no
// isolation headers: our service worker adds them, and the page is loaded
// once more under it. Where there are no service workers (a page not served
// from https or from this machine) or the page is still not isolated, the
// engine runs on one thread.
async function isolate() {
  const tried = 'vyx-isolation-reload';
  if (self.crossOriginIsolated || maxThreads === 1 || !navigator.serviceWorker) return;
  if (navigator.serviceWorker.controller || sessionStorage.getItem(tried)) return;
  try {
    await navigator.serviceWorker.register('isolation_worker.js');
    await navigator.serviceWorker.ready;
  } catch {
    return;
  }
  sessionStorage.setItem(tried, '1');
  location.reload();
  await new Promise(() => {});
}
await isolate();
const worker = new Worker(new URL(`worker.js?threads=${maxThreads}`, import.meta.url), { type: 'module' });

const state = {
  kinds: new Map(),
  script: null,    // {name, vys, width, height, records, ranges}
  edits: new Map(), // "record:word" -> value
  photo: null,     // {name, pixels, width, height}
  generation: 0,   // what a result must match to be shown
  image: null,     // the last result shown: {pixels, width, height}
  threads: 1,      // the engine's threads in the worker
  busy: false,
  sent: null,      // the render the worker is on
  next: null,      // the newest render waiting for the worker
};

// ?size=WxH renders every script at that size instead of its own.
const fixedSize = /^(\d+)x(\d+)$/.exec(new URLSearchParams(location.search).get('size') ?? '');

// Requests other than renders, answered by sequence number.
let lastSeq = 0;
const waiting = new Map();
function ask(message, transfer = []) {
  const seq = ++lastSeq;
  worker.postMessage({ ...message, seq }, transfer);
  return new Promise((resolve, reject) => waiting.set(seq, { resolve, reject }));
}

function setPageState(name) {
  document.body.dataset.state = name;
}

function showError(text) {
  $('error').textContent = text;
  $('error').hidden = !text;
  if (!text) return;
  document.body.dataset.errors = Number(document.body.dataset.errors ?? 0) + 1;
  setPageState('error');
}

function status(text) {
  $('status').textContent = text;
}

worker.onmessage = ({ data }) => {
  if (data.type === 'ready') {
    for (const kind of data.kinds) state.kinds.set(kind.id, kind);
    state.threads = data.threads;
    // For scripted use: which module runs the engine, on how many threads.
    document.body.dataset.module = data.module;
    document.body.dataset.threads = data.threads;
    start();
  } else if (data.type === 'render') {
    finishRender(data);
  } else {
    const pending = waiting.get(data.seq);
    waiting.delete(data.seq);
    if (data.ok) pending.resolve(data);
    else pending.reject(new Error(data.error));
  }
};

// --- Rendering ---

function renderSize() {
  if (state.photo) return [state.photo.width, state.photo.height];
  return [Number($('width').value), Number($('height').value)];
}

function editList() {
  return [...state.edits].map(([key, value]) => [...key.split(':').map(Number), value]);
}

function requestRender() {
  if (!state.script) return;
  const [width, height] = renderSize();
  state.next = {
    type: 'render',
    generation: state.generation,
    vys: state.script.vys,
    edits: editList(),
    width,
    height,
    photo: state.photo && { pixels: state.photo.pixels, width: state.photo.width, height: state.photo.height },
  };
  setPageState('busy');
  sendNext();
}

function sendNext() {
  if (state.busy || !state.next) return;
  state.busy = true;
  const request = state.next;
  state.next = null;
  worker.postMessage({ ...request, seq: ++lastSeq });
  state.sent = request;
}

function finishRender(data) {
  state.busy = false;
  const request = state.sent;
  sendNext();
  if (request.generation !== state.generation) return;
  if (!data.ok) {
    showError(`${state.script.name}: ${data.error}`);
    return;
  }
  showError('');
  state.image = { pixels: data.pixels, width: data.width, height: data.height };
  draw();
  status(`${state.script.name}${state.photo ? ' over ' + state.photo.name : ''} · ${data.width} × ${data.height} · ` +
    `rendered in ${data.milliseconds.toFixed(0)} ms on ${state.threads === 1 ? 'one thread' : state.threads + ' threads'}` +
    `${data.warning ? ' · ' + data.warning : ''}`);
  if (data.warning) showError(`${state.script.name}: ${data.warning}`);
  // For scripted use (the browser test, the benchmark): what was shown last.
  document.body.dataset.milliseconds = data.milliseconds;
  document.body.dataset.shown = Number(document.body.dataset.shown ?? 0) + 1;
  if (!state.busy) setPageState(data.warning ? 'error' : 'idle');
}

// The engine's pixels (B, G, R, fourth byte) as opaque RGBA.
function imageData({ pixels, width, height }) {
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < rgba.length; i += 4) {
    rgba[i] = pixels[i + 2];
    rgba[i + 1] = pixels[i + 1];
    rgba[i + 2] = pixels[i];
    rgba[i + 3] = 255;
  }
  return new ImageData(rgba, width, height);
}

function draw() {
  if (!state.image) return;
  const { width, height } = state.image;
  const tiles = $('tiled').checked ? 2 : 1;
  const canvas = $('canvas');
  canvas.width = width * tiles;
  canvas.height = height * tiles;
  const data = imageData(state.image);
  const context = canvas.getContext('2d');
  for (let ty = 0; ty < tiles; ++ty) {
    for (let tx = 0; tx < tiles; ++tx) context.putImageData(data, tx * width, ty * height);
  }
}

// --- Scripts and photos ---

async function openScript(name, bytes) {
  try {
    const script = await ask({ type: 'open', name, bytes }, [bytes.buffer]);
    state.script = { name, vys: script.vys, width: script.width, height: script.height, records: script.records,
      ranges: script.ranges };
    state.edits.clear();
    state.generation++;
    $('width').value = fixedSize ? fixedSize[1] : script.width;
    $('height').value = fixedSize ? fixedSize[2] : script.height;
    showError('');
    listRecords();
    requestRender();
  } catch (error) {
    // Script text mistakes name the file and line already.
    showError(error.message.startsWith(`${name}:`) ? error.message : `${name}: ${error.message}`);
  }
}

async function openPhoto(name, file) {
  try {
    const photo = /\.jpe?g$/i.test(name) || file.type === 'image/jpeg'
      ? await ask({ type: 'decodeJpeg', bytes: new Uint8Array(await file.arrayBuffer()) })
      : await browserDecode(file);
    state.photo = { name, pixels: photo.pixels, width: photo.width, height: photo.height };
    state.generation++;
    $('photo').textContent = `photo: ${name} (${photo.width} × ${photo.height})`;
    $('no-photo').hidden = false;
    for (const id of ['width', 'height']) $(id).disabled = true;
    showError('');
    requestRender();
  } catch (error) {
    showError(`${name}: ${error.message}`);
  }
}

// PNG, BMP and the like through the browser's decoder; the fourth bytes are
// zero, as the vyx tool gives them.
async function browserDecode(file) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(file, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  } catch {
    throw new Error('not an image this browser can decode (JPEG, PNG or BMP)');
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  const rgba = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  const pixels = new Uint8Array(rgba.length);
  for (let i = 0; i < rgba.length; i += 4) {
    pixels[i] = rgba[i + 2];
    pixels[i + 1] = rgba[i + 1];
    pixels[i + 2] = rgba[i];
  }
  return { pixels, width: bitmap.width, height: bitmap.height };
}

function removePhoto() {
  state.photo = null;
  state.generation++;
  $('photo').textContent = '';
  $('no-photo').hidden = true;
  for (const id of ['width', 'height']) $(id).disabled = false;
  requestRender();
}

async function openFile(file) {
  if (/\.(jpe?g|png|bmp|gif|webp)$/i.test(file.name) || file.type.startsWith('image/')) {
    await openPhoto(file.name, file);
  } else {
    await openScript(file.name, new Uint8Array(await file.arrayBuffer()));
  }
}

async function openBundled(name) {
  const response = await fetch(`data/${name}`);
  if (!response.ok) return showError(`${name}: the server answered ${response.status}`);
  await openScript(name, new Uint8Array(await response.arrayBuffer()));
}

// --- The records' controls ---

function wordControl(record, r, info) {
  const w = info.word;
  const key = `${r}:${w}`;
  const value = state.edits.get(key) ?? record.words[w];
  const row = document.createElement('div');
  row.className = 'word' + (state.edits.has(key) ? ' changed' : '');
  const label = document.createElement('label');
  label.textContent = info.name;
  label.title = [info.meaning, info.unit, info.clamp && `clamped to ${info.clamp}`].filter(Boolean).join(' · ');
  label.htmlFor = `w-${r}-${w}`;
  row.append(label);
  const set = (v) => {
    if (!Number.isInteger(v) || v < -2147483648 || v > 2147483647) return;
    if (v === record.words[w]) state.edits.delete(key);
    else state.edits.set(key, v);
    row.classList.toggle('changed', state.edits.has(key));
    requestRender();
  };
  if (info.values.length) {
    const select = document.createElement('select');
    select.id = label.htmlFor;
    select.dataset.record = r;
    select.dataset.word = w;
    const values = info.values.some((v) => v.value === value) ? info.values : [...info.values, { value, name: `${value}` }];
    for (const v of values) select.add(new Option(`${v.name} (${v.value})`, v.value, false, v.value === value));
    select.onchange = () => set(Number(select.value));
    row.append(select, document.createElement('span'));
    return row;
  }
  const number = document.createElement('input');
  number.type = 'number';
  number.value = value;
  number.id = label.htmlFor;
  number.dataset.record = r;
  number.dataset.word = w;
  const range = state.script.ranges[r][w];
  if (range) {
    const slider = document.createElement('input');
    slider.type = 'range';
    [slider.min, slider.max, slider.value] = [range[0], range[1], value];
    slider.setAttribute('aria-label', info.name);
    slider.oninput = () => {
      number.value = slider.value;
      set(Number(slider.value));
    };
    number.oninput = () => {
      slider.value = number.value;
      set(Number(number.value));
    };
    row.append(slider, number);
  } else {
    number.oninput = () => set(Number(number.value));
    row.append(document.createElement('span'), number);
  }
  return row;
}

function listRecords() {
  const list = $('records');
  list.replaceChildren();
  state.script.records.forEach((record, r) => {
    const kind = state.kinds.get(record.id);
    const box = document.createElement('div');
    box.className = 'record';
    const title = document.createElement('h2');
    title.textContent = `${r} ${kind.name} `;
    const small = document.createElement('small');
    small.textContent = `effect ${kind.id}, ${kind.family}${record.tileable ? ', tileable' : ''}`;
    title.append(small);
    box.append(title);
    const on = wordControl(record, r, {
      word: 2, name: 'disabled', meaning: 'the step does nothing', unit: '', clamp: '',
      values: [{ value: 0, name: 'no' }, { value: 1, name: 'yes' }],
    });
    box.append(on);
    for (const info of kind.words) if (info.read && info.word < record.words.length) box.append(wordControl(record, r, info));
    list.append(box);
  });
}

// --- Downloads ---

function download(name, blob) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function baseName() {
  return state.script.name.replace(/\.[^.]*$/, '');
}

async function savePng() {
  if (!state.image) return;
  const canvas = new OffscreenCanvas(state.image.width, state.image.height);
  canvas.getContext('2d').putImageData(imageData(state.image), 0, 0);
  download(`${baseName()}.png`, await canvas.convertToBlob({ type: 'image/png' }));
}

async function saveScript(type) {
  if (!state.script) return;
  try {
    const reply = await ask({ type, vys: state.script.vys, edits: editList() });
    if (type === 'vys') download(`${baseName()}.vys`, new Blob([reply.vys], { type: 'application/octet-stream' }));
    else download(`${baseName()}.txt`, new Blob([reply.text], { type: 'text/plain' }));
  } catch (error) {
    showError(`${state.script.name}: ${error.message}`);
  }
}

// --- Start ---

async function start() {
  status('Engine ready.');
  const response = await fetch('data/scripts.txt');
  const names = response.ok ? (await response.text()).split('\n').filter(Boolean) : [];
  for (const name of names) $('bundled').add(new Option(name, name));
  $('bundled').onchange = () => openBundled($('bundled').value);
  $('open').onchange = () => $('open').files[0] && openFile($('open').files[0]);
  for (const id of ['width', 'height']) $(id).onchange = () => {
    state.generation++;
    requestRender();
  };
  $('tiled').onchange = draw;
  $('no-photo').onclick = removePhoto;
  $('save-png').onclick = savePng;
  $('save-vys').onclick = () => saveScript('vys');
  $('save-text').onclick = () => saveScript('text');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    const file = event.dataTransfer.files[0];
    if (file) openFile(file);
  });
  if (names.length) await openBundled(names[0]);
  else setPageState('idle');
}
