// The engine module seen from JavaScript: load a script (bytes or text),
// render or apply it with words replaced, decode a JPEG, write the script
// back as text or bytes. Shared by the page's worker and the Node.js
// comparison (web/compare.mjs). Every failure throws an Error whose message
// is the engine's own text.

const kStatusOk = 0;
const kStatusWorkLimit = 9;
const kJpegStopAtDamage = 1;

export class VyxEngine {
  constructor(module) {
    this.m = module;
    this.engine = module._vyx_engine_new();
    if (!this.engine) throw new Error('out of memory: the engine could not be made');
  }

  free() {
    this.m._vyx_engine_free(this.engine);
    this.engine = 0;
  }

  // The descriptions of all kinds, by id.
  kinds() {
    const list = JSON.parse(this.m.UTF8ToString(this.m._vyx_web_kinds_json()));
    return new Map(list.map((kind) => [kind.id, kind]));
  }

  // [low, high] an editor offers for a word, or null.
  wordRange(id, word, width, height) {
    return this.withBytes(8, (p) =>
      this.m._vyx_web_word_range(id, word, width, height, p, p + 4)
        ? [this.i32()[p >> 2], this.i32()[(p >> 2) + 1]]
        : null);
  }

  // ".vys" bytes of script text (a Uint8Array of UTF-8); mistakes are
  // reported as "NAME:LINE: what".
  compileText(text, name = 'script') {
    const nameBytes = new TextEncoder().encode(name + '\0');
    return this.withCopy(nameBytes, (n) => this.withCopy(text, (p) => {
      if (!this.m._vyx_web_compile_text(n, p, text.length)) throw new Error(this.m.UTF8ToString(this.m._vyx_web_error()));
      return this.result();
    }));
  }

  // The text of `vys` with edits [[record, word, value], ...] made.
  scriptText(vys, edits = []) {
    return this.withCopy(vys, (p) =>
      this.withWords(edits.flat(), (e) => {
        if (!this.m._vyx_web_script_text(p, vys.length, e, edits.length)) {
          throw new Error(this.m.UTF8ToString(this.m._vyx_web_error()));
        }
        return new TextDecoder().decode(this.result().subarray(0, -1));
      }));
  }

  // Loads `vys`; gives its size and records ({id, tileable, words}).
  load(vys) {
    this.check(this.withCopy(vys, (p) => this.m._vyx_engine_load(this.engine, p, vys.length)));
    const [width, height] = this.pair((a, b) => this.m._vyx_engine_script_size(this.engine, a, b));
    const [count] = this.pair((a) => this.m._vyx_engine_record_count(this.engine, a));
    const records = [];
    for (let r = 0; r < count; ++r) {
      const [words] = this.pair((a) => this.m._vyx_engine_record_words(this.engine, r, a));
      const [tileable] = this.pair((a) => this.m._vyx_engine_get_tileable(this.engine, r, a));
      const values = [];
      for (let w = 0; w < words; ++w) values.push(this.pair((a) => this.m._vyx_engine_get_word(this.engine, r, w, a))[0]);
      records.push({ id: values[1], tileable, words: values });
    }
    return { width, height, records };
  }

  setWords(edits) {
    for (const [record, word, value] of edits) this.check(this.m._vyx_engine_set_word(this.engine, record, word, value));
  }

  // The loaded script at width x height: {pixels (B, G, R, fourth), warning}.
  render(width, height) {
    this.checkSize(width, height);
    this.check(this.m._vyx_engine_init_buffers(this.engine, width, height));
    return this.runInBuffers(width, height);
  }

  // The loaded script over a photo's pixels (B, G, R, fourth). The photo's
  // copy in the module's memory is freed before the run.
  apply(photo, width, height) {
    this.checkSize(width, height);
    this.withCopy(photo, (p) => this.check(this.m._vyx_engine_set_image(this.engine, p, width, height)));
    return this.runInBuffers(width, height);
  }

  // A JPEG decoded as the vyx tool decodes photos: damage refuses it.
  decodeJpeg(bytes) {
    return this.withCopy(bytes, (p) =>
      this.withBytes(12, (image) => {
        this.check(this.m._vyx_engine_decode_jpeg(this.engine, p, bytes.length, kJpegStopAtDamage, image));
        const at = image >> 2;
        const [pixels, width, height] = [this.i32()[at] >>> 0, this.i32()[at + 1], this.i32()[at + 2]];
        const copy = this.u8().slice(pixels, pixels + width * height * 4);
        this.m._vyx_image_free(image);
        return { pixels: copy, width, height };
      }));
  }

  checkSize(width, height) {
    if (!(width >= 1 && height >= 1)) throw new Error(`bad argument: the size ${width} x ${height} is not an image`);
  }

  // Runs the script in the engine's buffers and copies the image out of
  // them: the module's memory holds no second copy. The buffers are freed
  // however the run ends.
  runInBuffers(width, height) {
    try {
      const status = this.m._vyx_engine_run(this.engine);
      if (status !== kStatusOk && status !== kStatusWorkLimit) this.check(status);
      const warning = status === kStatusWorkLimit ? this.errorText(status) : '';
      const p = this.m._vyx_engine_image(this.engine);
      return { pixels: this.u8().slice(p, p + width * height * 4), warning };
    } finally {
      this.m._vyx_engine_free_buffers(this.engine);
    }
  }

  // Views of the module's memory. The threaded module's memory is shared:
  // when another thread grows it, the module's own views still show the old
  // size, so they are made again from the memory itself.
  u8() {
    const memory = this.m.wasmMemory;
    if (memory && this.m.HEAPU8.buffer !== memory.buffer) this.m.HEAPU8 = new Uint8Array(memory.buffer);
    return this.m.HEAPU8;
  }

  i32() {
    const memory = this.m.wasmMemory;
    if (memory && this.m.HEAP32.buffer !== memory.buffer) this.m.HEAP32 = new Int32Array(memory.buffer);
    return this.m.HEAP32;
  }

  errorText(status) {
    const fixed = this.m.UTF8ToString(this.m._vyx_status_text(status));
    const detail = this.m.UTF8ToString(this.m._vyx_engine_last_error(this.engine));
    return detail ? `${fixed}: ${detail}` : fixed;
  }

  check(status) {
    if (status !== kStatusOk) throw new Error(this.errorText(status));
  }

  result() {
    const p = this.m._vyx_web_result_data();
    return this.u8().slice(p, p + this.m._vyx_web_result_size());
  }

  pair(call) {
    return this.withBytes(8, (p) => {
      this.check(call(p, p + 4));
      return [this.i32()[p >> 2], this.i32()[(p >> 2) + 1]];
    });
  }

  withBytes(size, use) {
    const p = this.m._malloc(Math.max(size, 1));
    if (!p) throw new Error('out of memory');
    try {
      return use(p);
    } finally {
      this.m._free(p);
    }
  }

  withCopy(bytes, use) {
    return this.withBytes(bytes.length, (p) => {
      this.u8().set(bytes, p);
      return use(p);
    });
  }

  withWords(words, use) {
    return this.withBytes(words.length * 4, (p) => {
      this.i32().set(words, p >> 2);
      return use(p);
    });
  }
}

// Script bytes from a dropped or fetched file: ".vys" bytes as they are,
// anything else read as script text.
export function scriptBytes(engine, name, bytes) {
  const magic = bytes.length >= 8 && String.fromCharCode(...bytes.subarray(4, 8)) === 'VYS2';
  return magic || /\.vys$/i.test(name) ? bytes : engine.compileText(bytes, name);
}
