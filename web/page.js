// The page: two text areas, the format choices, files in and out.
//
// Typed text is converted at once on every change.  A file, or a text too
// long to convert between two keystrokes, goes through the engine's worker
// in pieces with a progress bar.  The output is kept as bytes; the text
// area shows its start, and Download saves the bytes themselves.
(function () {
  'use strict';

  const LIVE_LIMIT = 512 * 1024;     // bytes of typed text converted at once
  const SHOW_LIMIT = 64 * 1024;      // bytes shown in a text area: laying out more takes seconds
  const HEX_LIMIT = 64 * 1024;       // bytes shown in hex
  const LINK_TEXT_LIMIT = 2000;      // characters of text kept in the address
  const T = self.KavironText;
  const GLYPH_FONT_FORMAT = T.GLYPH_FONT;
  const $ = (id) => document.getElementById(id);
  const ui = {
    from: $('from'), to: $('to'), style: $('style'), swap: $('swap'), detect: $('detect'),
    input: $('input'), open: $('open'), closeFile: $('close-file'), inputNote: $('input-note'),
    output: $('output'), hex: $('hex'), showHex: $('show-hex'), outputNote: $('output-note'),
    copy: $('copy'), download: $('download'),
    progressBox: $('progress-box'), progress: $('progress'), progressLabel: $('progress-label'), stop: $('stop'),
    messages: $('messages'),
  };

  let converter = null;   // from KavironEngine.load()
  let file = null;        // the file being converted, instead of the typed text
  let result = null;      // { parts: [Uint8Array], size, target, name }
  let pending = 0;        // the conversion whose result counts
  let shownFrom = '';     // the source format the input text area is shown for
  let notice = '';        // what Detect found, shown above the warnings until the next change

  // The page's state on its root element: loading, busy, ready or error,
  // and how many conversions have finished, for scripts that drive it.
  let finished = 0;
  function setState(s) {
    document.documentElement.dataset.converter = s;
    if (s === 'ready' || s === 'error') document.documentElement.dataset.finished = String(++finished);
  }

  // The input text area's text, shown for the source format `format`.
  function setInput(text, format) {
    ui.input.value = T.toShown(text, format);
    shownFrom = format;
  }

  function formatOf(name) {
    return converter.engine.formats.find((f) => f.name === name);
  }

  function fontClass(format) {
    if (format === GLYPH_FONT_FORMAT) return 'glyph-font';
    if (T.isUnicode(format)) return 'tamil';
    return 'plain';
  }

  function size(bytes) {
    if (bytes < 1024) return `${bytes} bytes`;
    if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
    return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
  }

  function showMessages(lines, kind) {
    ui.messages.replaceChildren();
    for (const [line, k] of [[notice, 'info']].concat(lines.map((l) => [l, kind]))) {
      if (!line) continue;
      const p = document.createElement('p');
      p.className = k;
      p.textContent = ({ error: 'Error: ', warning: 'Warning: ' }[k] || '') + line;
      ui.messages.appendChild(p);
    }
  }

  function fillFormats() {
    for (const [select, wanted] of [[ui.from, 'reads'], [ui.to, 'writes']]) {
      select.replaceChildren();
      for (const f of converter.engine.formats) {
        if (!f[wanted]) continue;
        const option = document.createElement('option');
        option.value = f.name;
        option.textContent = `${f.name}: ${f.description}`;
        select.appendChild(option);
      }
      select.disabled = false;
    }
    ui.detect.disabled = false;
    ui.from.value = 'nelvi';
    ui.to.value = GLYPH_FONT_FORMAT;
  }

  // The address keeps the choices and a short text: #from=nelvi&to=unicode&text=vaNakkam
  function readLink() {
    const params = new URLSearchParams(location.hash.replace(/^#/, ''));
    const problems = [];
    for (const [key, select] of [['from', ui.from], ['to', ui.to], ['style', ui.style]]) {
      const value = params.get(key);
      if (value === null) continue;
      if ([...select.options].some((o) => o.value === value)) {
        select.value = value;
      } else {
        problems.push(`the link names ${key}=${value}, which is not one of the choices`);
      }
    }
    if (params.has('text')) {
      closeFile();
      setInput(params.get('text'), ui.from.value);
    }
    return problems;
  }

  let linkTimer = 0;
  function writeLink() {
    clearTimeout(linkTimer);
    linkTimer = setTimeout(() => {
      const params = new URLSearchParams({ from: ui.from.value, to: ui.to.value, style: ui.style.value });
      if (!file && ui.input.value.length <= LINK_TEXT_LIMIT) params.set('text', T.fromShown(ui.input.value, ui.from.value));
      const hash = '#' + params.toString();
      if (hash !== location.hash) history.replaceState(null, '', hash);
    }, 200);
  }

  function updateChoices() {
    const from = formatOf(ui.from.value);
    const to = formatOf(ui.to.value);
    // Swapping needs the target readable and the source writable.
    ui.swap.disabled = !(to.reads && from.writes);
    ui.input.className = fontClass(from.name);
    ui.output.className = fontClass(to.name);
  }

  // --- the output -----------------------------------------------------------

  function allOutput() {
    return new Blob(result.parts);
  }

  function firstBytes(limit) {
    const out = new Uint8Array(Math.min(limit, result.size));
    let n = 0;
    for (const p of result.parts) {
      if (n >= out.length) break;
      const take = Math.min(p.length, out.length - n);
      out.set(p.subarray(0, take), n);
      n += take;
    }
    return out;
  }

  function showOutput() {
    const shown = firstBytes(SHOW_LIMIT + 4);
    const cut = T.cutPoint(shown, SHOW_LIMIT, result.target);
    ui.output.value = T.toShown(T.bytesToText(shown.subarray(0, cut), result.target), result.target);
    ui.output.className = fontClass(result.target);
    if (cut < result.size) {
      ui.outputNote.textContent = `The output is ${size(result.size)}; the first ${size(cut)} are shown. ` +
                                  'Download saves all of it.';
      ui.outputNote.hidden = false;
    } else {
      ui.outputNote.hidden = true;
    }
    showHex();
    ui.copy.disabled = false;
    ui.download.disabled = false;
  }

  function showHex() {
    ui.hex.hidden = !ui.showHex.checked;
    if (!ui.showHex.checked || !result) return;
    const bytes = firstBytes(HEX_LIMIT);
    ui.hex.value = T.hex(bytes) + (result.size > HEX_LIMIT ? `\n… (${size(result.size)} in all)` : '');
  }

  function clearOutput() {
    result = null;
    ui.output.value = '';
    ui.hex.value = '';
    ui.outputNote.hidden = true;
    ui.copy.disabled = true;
    ui.download.disabled = true;
  }

  function outputName() {
    const stem = file ? file.name.replace(/\.[^.]*$/, '') || file.name : 'text';
    return `${stem}-${ui.to.value}.txt`;
  }

  // --- converting -----------------------------------------------------------

  // `keepNotice`: what Detect found stays shown; any other change clears it.
  function convert(keepNotice) {
    if (!converter) return;
    if (keepNotice !== true) notice = '';
    updateChoices();
    writeLink();
    const job = { source: ui.from.value, target: ui.to.value, style: ui.style.value };
    const id = ++pending;
    if (!file && shownFrom !== job.source) {
      ui.input.value = T.toShown(T.fromShown(ui.input.value, shownFrom), job.source);
    }
    shownFrom = job.source;
    if (file) {
      runInPieces(id, { ...job, blob: file, sourceName: `'${file.name}'` }, []);
      return;
    }
    const typed = T.textToBytes(ui.input.value, job.source);
    const notes = [T.unmappedWarning(typed, 'the input text')];
    if (typed.bytes.length > LIVE_LIMIT) {
      runInPieces(id, { ...job, blob: new Blob([typed.bytes]), sourceName: 'the input text' }, notes);
      return;
    }
    converter.stop();
    hideProgress();
    try {
      const out = converter.engine.convert(typed.bytes, job.source, job.target, job.style, 'the input text');
      result = { parts: [out.bytes], size: out.bytes.length, target: job.target, name: outputName() };
      showOutput();
      showMessages(notes.concat(out.warnings.split('\n')), 'warning');
      setState('ready');
    } catch (e) {
      clearOutput();
      showMessages([String(e.message || e)], 'error');
      setState('error');
    }
  }

  function hideProgress() {
    ui.progressBox.hidden = true;
  }

  function runInPieces(id, job, notes) {
    setState('busy');
    clearOutput();
    showMessages([], 'warning');
    ui.progressLabel.textContent = `Converting ${job.sourceName === 'the input text' ? 'the text' : job.sourceName}`;
    ui.progress.max = Math.max(job.blob.size, 1);
    ui.progress.value = 0;
    ui.progressBox.hidden = false;
    const parts = [];
    let total = 0;
    converter.run(job, (bytes) => {
      parts.push(bytes);
      total += bytes.length;
    }, (done) => {
      ui.progress.value = done;
    }).then((warnings) => {
      if (id !== pending) return;
      hideProgress();
      result = { parts, size: total, target: job.target, name: outputName() };
      showOutput();
      showMessages(notes.concat(warnings.split('\n')), 'warning');
      setState('ready');
    }, (e) => {
      if (e.stopped || id !== pending) return;
      hideProgress();
      showMessages([String(e.message || e)], 'error');
      setState('error');
    });
  }

  // --- detection ------------------------------------------------------------

  // "nelvi 0.77 (runner-up university 0.23)", as the command line's --detect says it.
  function describeDetection(candidates) {
    const [best, second] = candidates;
    const runnerUp = second || { name: 'not-tamil', confidence: 0 };
    return `${best.name} ${best.confidence.toFixed(2)} (runner-up ${runnerUp.name} ${runnerUp.confidence.toFixed(2)})`;
  }

  // Sets the source format to the one the text is most likely in, when sure enough.
  async function detect() {
    const engine = converter.engine;
    const sample = file ? new Uint8Array(await file.slice(0, engine.detectSample).arrayBuffer())
                        : T.guessBytes(ui.input.value, shownFrom);
    const candidates = engine.detect(sample);
    const best = candidates[0];
    const source = best && formatOf(best.name);
    if (!best) {
      notice = 'Detect: there is no text to judge.';
    } else if (best.confidence >= engine.detectThreshold && source && source.reads) {
      notice = `Detected: ${describeDetection(candidates)}.`;
      if (ui.from.value !== source.name) {
        ui.from.value = source.name;
        if (file) {
          await openFile(file, true);  // the preview in the format found
          return;
        }
      }
    } else {
      notice = best.name === 'not-tamil' && best.confidence >= engine.detectThreshold
        ? `Detect: this is not Tamil text in any of the formats (${describeDetection(candidates)}).`
        : `Detect is not sure: ${describeDetection(candidates)}; choose the source format yourself.`;
    }
    convert(true);
  }

  // --- files ----------------------------------------------------------------

  async function openFile(f, keepNotice) {
    file = f;
    ui.input.readOnly = true;
    ui.closeFile.hidden = false;
    const head = new Uint8Array(await f.slice(0, SHOW_LIMIT + 4).arrayBuffer());
    const cut = T.cutPoint(head, SHOW_LIMIT, ui.from.value);
    setInput(T.bytesToText(head.subarray(0, cut), ui.from.value), ui.from.value);
    ui.inputNote.textContent = `${f.name}, ${size(f.size)}: the whole file is converted` +
                               (cut < f.size ? `; its first ${size(cut)} are shown.` : '.') +
                               ' Type instead to convert typed text.';
    ui.inputNote.hidden = false;
    convert(keepNotice);
  }

  function closeFile() {
    if (!file) return;
    file = null;
    ui.input.readOnly = false;
    ui.input.value = '';
    ui.closeFile.hidden = true;
    ui.inputNote.hidden = true;
  }

  function download() {
    if (!result) return;
    const url = URL.createObjectURL(new Blob(result.parts, { type: 'application/octet-stream' }));
    const a = document.createElement('a');
    a.href = url;
    a.download = result.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  async function copy() {
    if (!result) return;
    const text = T.bytesToText(await allOutput().arrayBuffer().then((b) => new Uint8Array(b)), result.target);
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      // No clipboard permission (some browsers from file://): copy what the text area holds.
      ui.output.select();
      if (!document.execCommand('copy')) {
        showMessages(['the browser refused the clipboard; select the output and copy it by hand'], 'error');
        return;
      }
    }
    showMessages(['Copied the output to the clipboard.'], 'info');
  }

  // The output becomes the input, the target the source.
  async function swap() {
    if (ui.swap.disabled) return;
    const from = ui.from.value;
    const to = ui.to.value;
    const before = result;
    const wasFile = file !== null;
    ui.from.value = to;
    ui.to.value = from;
    if (before && (wasFile || before.size > LIVE_LIMIT)) {
      const name = before.name;
      await openFile(new File(before.parts, name));
      return;
    }
    closeFile();
    setInput(before ? T.bytesToText(firstBytes(before.size), to) : '', to);
    convert();
  }

  // --- wiring ---------------------------------------------------------------

  // Typed or pasted glyph-font text: its soft hyphens shown as la (web/text.js).
  function showTyped() {
    const shown = T.toShown(ui.input.value, ui.from.value);
    if (shown === ui.input.value) return;
    const { selectionStart, selectionEnd, selectionDirection } = ui.input;
    ui.input.value = shown;  // the same length, so the caret stays where it was
    ui.input.setSelectionRange(selectionStart, selectionEnd, selectionDirection);
  }

  // What is copied out of a text area is the text itself, not its display.
  function copyAsText(area, format) {
    area.addEventListener('copy', (e) => {
      const selected = area.value.substring(area.selectionStart, area.selectionEnd);
      const text = T.fromShown(selected, format());
      if (text === selected) return;
      e.clipboardData.setData('text/plain', text);
      e.preventDefault();
    });
  }

  function wire() {
    ui.input.addEventListener('input', () => {
      showTyped();
      convert();
    });
    copyAsText(ui.input, () => ui.from.value);
    copyAsText(ui.output, () => (result ? result.target : ui.to.value));
    for (const select of [ui.from, ui.to, ui.style]) {
      select.addEventListener('change', () => {
        if (file && select === ui.from) {
          openFile(file);  // the preview is shown in the new source format
        } else {
          convert();
        }
      });
    }
    ui.swap.addEventListener('click', swap);
    ui.detect.addEventListener('click', detect);
    ui.open.addEventListener('change', () => {
      if (ui.open.files.length) openFile(ui.open.files[0]);
      ui.open.value = '';
    });
    ui.closeFile.addEventListener('click', () => {
      closeFile();
      convert();
      ui.input.focus();
    });
    ui.input.addEventListener('dragover', (e) => e.preventDefault());
    ui.input.addEventListener('drop', (e) => {
      if (!e.dataTransfer.files.length) return;
      e.preventDefault();
      openFile(e.dataTransfer.files[0]);
    });
    ui.download.addEventListener('click', download);
    ui.copy.addEventListener('click', copy);
    ui.showHex.addEventListener('change', showHex);
    ui.stop.addEventListener('click', () => {
      pending++;
      converter.stop();
      hideProgress();
      showMessages(['Stopped; nothing was converted.'], 'info');
      setState('ready');
    });
    window.addEventListener('hashchange', () => {
      const problems = readLink();
      convert();
      if (problems.length) showMessages(problems, 'error');
    });
  }

  self.KavironEngine.load().then((c) => {
    converter = c;
    document.documentElement.dataset.engine = c.usesWorker ? 'worker' : 'page';
    fillFormats();
    const problems = readLink();
    wire();
    convert();
    if (problems.length) showMessages(problems, 'error');
  }, (e) => {
    setState('error');
    showMessages([`the converter could not start: ${e.message || e}`], 'error');
  });
})();
