// The converter behind the page: the WebAssembly module, conversions fed in
// pieces, and a worker thread that converts large texts while the page
// stays live.
//
// Everything here must also work from file://, where Chromium refuses
// fetch(), XMLHttpRequest and worker scripts from files.  So the module's
// bytes come from kaviron.wasm when the page is served and from the script
// kaviron-wasm.js otherwise, and the worker is made from the source text of
// the functions already loaded (this file and the module's loader) as a
// blob, then sent the module's bytes.  Where no worker can be made, the
// same pieces are converted on the page's own thread, with a pause between
// pieces so the page can draw its progress.
function kavironEngine(root) {
  'use strict';

  const PIECE = 1 << 20;  // bytes converted between two looks at the outside world
  const STEP = 1 << 16;   // bytes handed to the module at once
  const STYLES = ['modern', 'old', 'proposed'];  // style option 0, 1, 2

  // The module's face (web/module.h) in JavaScript terms.
  function Engine(module) {
    const M = module;
    const formats = [];
    for (let i = 0; i < M._kv_format_count(); i++) {
      formats.push({
        name: M.UTF8ToString(M._kv_format_name(i)),
        code: M._kv_format_code(i),
        description: M.UTF8ToString(M._kv_format_description(i)),
        reads: M._kv_format_reads(i) === 1,
        writes: M._kv_format_writes(i) === 1,
      });
    }
    const codeOf = (name) => {
      const f = formats.find((x) => x.name === name);
      if (!f) throw new Error(`no format named "${name}"`);
      return f.code;
    };

    // One conversion fed in pieces; close() it when done.
    function Session(source, target, style) {
      const styleCode = STYLES.indexOf(style);
      const s = M._kv_open(codeOf(source), codeOf(target), styleCode < 0 ? 0 : styleCode);
      if (!s) throw new Error(`no conversion from ${source} to ${target}`);
      // The output is copied out of the module's memory after every
      // STEP bytes, while it is still in the processor's cache, into a
      // buffer sized by what earlier pieces made.
      let ratio = 3;  // output bytes per input byte, as seen so far
      const take = (into) => {
        const at = M._kv_output(s) >>> 0;
        const n = M._kv_output_size(s) >>> 0;
        into.put(M.HEAPU8.subarray(at, at + n));
        M._kv_take(s);
      };
      const collector = (expected) => {
        let buffer = new Uint8Array(Math.max(STEP, Math.ceil(expected)));
        let n = 0;
        return {
          put(bytes) {
            if (n + bytes.length > buffer.length) {
              const bigger = new Uint8Array(Math.max(2 * buffer.length, n + bytes.length));
              bigger.set(buffer.subarray(0, n));
              buffer = bigger;
            }
            buffer.set(bytes, n);
            n += bytes.length;
          },
          // A buffer much larger than its text is not kept.
          bytes: () => (n * 4 >= buffer.length * 3 ? buffer.subarray(0, n) : buffer.slice(0, n)),
          size: () => n,
        };
      };
      // Converts `bytes` and returns the output that it settled.
      this.push = (bytes) => {
        const into = collector(bytes.length * ratio * 1.1 + STEP);
        for (let at = 0; at < bytes.length; at += STEP) {
          const part = bytes.subarray(at, at + STEP);
          const where = M._kv_input(s, part.length) >>> 0;
          M.HEAPU8.set(part, where);  // HEAPU8 after the call: memory may have grown
          M._kv_push(s, part.length);
          take(into);
        }
        if (bytes.length >= STEP) ratio = into.size() / bytes.length;
        return into.bytes();
      };
      // The end of the text: the rest of the output.
      this.finish = () => {
        const into = collector(STEP);
        M._kv_finish(s);
        take(into);
        return into.bytes();
      };
      // What the converters noticed, one line each, naming the text `sourceName`.
      this.warnings = (sourceName) =>
        M.UTF8ToString(M.ccall('kv_warnings', 'number', ['number', 'string'], [s, sourceName]));
      this.close = () => M._kv_close(s);
    }

    this.module = M;
    this.formats = formats;
    this.styles = STYLES;
    this.Session = Session;
    // Which format a text is in, from its first detectSample bytes: every
    // candidate as { name, confidence }, the most likely first ("not-tamil"
    // for none of them); empty when there is nothing to judge.
    this.detectSample = M._kv_detect_sample_size() >>> 0;
    this.detectThreshold = M._kv_detect_threshold();
    this.detect = (bytes) => {
      const sample = bytes.subarray(0, this.detectSample);
      M.HEAPU8.set(sample, M._kv_sample(sample.length) >>> 0);
      return M.UTF8ToString(M._kv_detect(sample.length)).split('\n').filter((l) => l).map((line) => {
        const [name, confidence] = line.split(' ');
        return { name, confidence: Number(confidence) };
      });
    };
    // A whole text at once.
    this.convert = (bytes, source, target, style, sourceName) => {
      const session = new Session(source, target, style);
      try {
        const out = concat([session.push(bytes), session.finish()]);
        return { bytes: out, warnings: session.warnings(sourceName) };
      } finally {
        session.close();
      }
    };
  }

  function concat(parts) {
    if (parts.length === 1) return parts[0];
    let n = 0;
    for (const p of parts) n += p.length;
    const all = new Uint8Array(n);
    n = 0;
    for (const p of parts) {
      all.set(p, n);
      n += p.length;
    }
    return all;
  }

  // Makes the module from its compiled code (a WebAssembly.Module).
  function instantiate(wasm) {
    return root.createKavironModule({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
        return {};
      },
    }).then((module) => new Engine(module));
  }

  // Converts a Blob piece by piece; `onOutput` gets the output as it
  // settles, `onProgress` the bytes read so far; `pause` (when given) runs
  // between pieces.  Resolves to the warnings.
  async function convertBlob(engine, job, onOutput, onProgress, pause) {
    const session = new engine.Session(job.source, job.target, job.style);
    try {
      const total = job.blob.size;
      for (let at = 0; at < total; at += PIECE) {
        const piece = new Uint8Array(await job.blob.slice(at, at + PIECE).arrayBuffer());
        const out = session.push(piece);
        if (out.length) onOutput(out);
        onProgress(Math.min(at + PIECE, total), total);
        if (pause) await pause();
      }
      const tail = session.finish();
      if (tail.length) onOutput(tail);
      onProgress(total, total);
      return session.warnings(job.sourceName);
    } finally {
      session.close();
    }
  }

  // The worker's side: made from this function's own text (see workerSource).
  function serveAsWorker(scope) {
    let engine = null;
    scope.onmessage = async (event) => {
      const message = event.data;
      try {
        if (message.type === 'init') {
          engine = await instantiate(await WebAssembly.compile(message.wasm));
          scope.postMessage({ type: 'ready' });
        } else if (message.type === 'convert') {
          const warnings = await convertBlob(
            engine, message.job,
            (bytes) => scope.postMessage({ type: 'output', bytes }, [bytes.buffer]),
            (done, total) => scope.postMessage({ type: 'progress', done, total }));
          scope.postMessage({ type: 'done', warnings });
        }
      } catch (e) {
        scope.postMessage({ type: 'error', message: String(e && e.message || e) });
      }
    };
  }

  // The page's side --------------------------------------------------------

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`cannot load ${src}`));
      document.head.appendChild(script);
    });
  }

  // The module's bytes: fetched when served, from a script under file://.
  async function wasmBytes() {
    if (root.location.protocol !== 'file:') {
      try {
        const response = await fetch('kaviron.wasm');
        if (response.ok) return await response.arrayBuffer();
      } catch (e) {
        // Served without the .wasm, or fetch refused: the script has the same bytes.
      }
    }
    if (typeof root.KAVIRON_WASM_BASE64 !== 'string') await loadScript('kaviron-wasm.js');
    const text = atob(root.KAVIRON_WASM_BASE64);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes.buffer;
  }

  // The worker's script: the module's loader and this file, as text.
  function workerSource() {
    return '"use strict";\nvar _scriptDir;\nvar createKavironModule = ' + root.createKavironModule.toString() +
           ';\nvar kavironEngine = ' + kavironEngine.toString() + ';\nkavironEngine(self).serveAsWorker(self);\n';
  }

  // A worker that converts one job at a time; null when none can be made.
  async function startWorker(wasm) {
    if (typeof Worker !== 'function' || typeof Blob !== 'function' || !root.URL || !URL.createObjectURL) return null;
    let worker;
    try {
      const url = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
      worker = new Worker(url);
      URL.revokeObjectURL(url);
    } catch (e) {
      return null;
    }
    const ready = await new Promise((resolve) => {
      worker.onmessage = (event) => resolve(event.data.type === 'ready');
      worker.onerror = () => resolve(false);
      worker.postMessage({ type: 'init', wasm: wasm.slice(0) });
    });
    if (!ready) {
      worker.terminate();
      return null;
    }
    return worker;
  }

  // The converter for the page: `engine` for text converted at once, and
  // run(job, onOutput, onProgress) for a large text, in a worker where one
  // can be made.  A new run stops the one before it (its promise rejects
  // with `stopped`).
  async function load() {
    const wasm = await wasmBytes();
    const engine = await instantiate(await WebAssembly.compile(wasm));
    let worker = await startWorker(wasm);
    const usesWorker = worker !== null;
    let starting = null;  // a worker on its way, after one was stopped
    let current = null;   // { resolve, reject } of the run under way

    function freshWorker() {
      if (worker) return Promise.resolve(worker);
      if (!starting) {
        starting = startWorker(wasm).then((w) => {
          starting = null;
          worker = w;
          return w;
        });
      }
      return starting;
    }

    function stop() {
      if (!current) return;
      const run = current;
      current = null;
      // A worker busy with a piece hears nothing until it is done; a fresh one starts at once.
      if (worker) {
        worker.terminate();
        worker = null;
      }
      run.reject(Object.assign(new Error('stopped'), { stopped: true }));
    }

    function runInWorker(w, job, mine, onOutput, onProgress) {
      w.onmessage = (event) => {
        if (current !== mine) return;
        const m = event.data;
        if (m.type === 'output') {
          onOutput(m.bytes);
        } else if (m.type === 'progress') {
          onProgress(m.done, m.total);
        } else if (m.type === 'done' || m.type === 'error') {
          current = null;
          if (m.type === 'done') mine.resolve(m.warnings);
          else mine.reject(new Error(m.message));
        }
      };
      w.onerror = (event) => {
        if (current !== mine) return;
        current = null;
        mine.reject(new Error(event.message || 'the worker failed'));
      };
      w.postMessage({ type: 'convert', job });
    }

    function runHere(job, mine, onOutput, onProgress) {
      const stopped = () => Object.assign(new Error('stopped'), { stopped: true });
      convertBlob(engine, job,
                  (bytes) => { if (current === mine) onOutput(bytes); },
                  (done, total) => { if (current === mine) onProgress(done, total); },
                  async () => {
                    await new Promise((resolve) => setTimeout(resolve, 0));
                    if (current !== mine) throw stopped();
                  })
        .then((warnings) => {
          if (current !== mine) return;
          current = null;
          mine.resolve(warnings);
        }, (e) => {
          if (current !== mine) return;
          current = null;
          mine.reject(e);
        });
    }

    // Converts a Blob in pieces; resolves to the warnings.  A new run stops
    // the one before it, whose promise rejects with `stopped` set.
    async function run(job, onOutput, onProgress) {
      stop();
      const mine = {};
      const promise = new Promise((resolve, reject) => {
        mine.resolve = resolve;
        mine.reject = reject;
      });
      current = mine;
      const w = usesWorker ? await freshWorker() : null;
      if (current !== mine) return promise;  // stopped meanwhile
      if (w) runInWorker(w, job, mine, onOutput, onProgress);
      else runHere(job, mine, onOutput, onProgress);
      return promise;
    }

    return { engine, run, stop, usesWorker };
  }

  return { PIECE, Engine, convertBlob, serveAsWorker, load };
}
self.KavironEngine = kavironEngine(self);
