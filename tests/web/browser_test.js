// The web page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core.  One browser serves every case.  The page is opened from
// file:// and from a local static server; every byte it produces is held
// against the command line's output for the same input.
//
// Environment (set by ctest, tests/web.cmake):
//   KAVIRON_SITE      the built page (scripts/build-web's site/)
//   KAVIRON_BINARY    build/kaviron
//   KAVIRON_CORPUS    Tamil text to make inputs from
//   KAVIRON_TEST_OUT  a folder for inputs, downloads and the screenshot
//   KAVIRON_SCREENSHOT  where to write the screenshot too (optional)
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.error('browser_test: puppeteer-core is not installed in tests/web (scripts/install-deps runs npm ci there)');
  process.exit(1);
}

const SITE = path.resolve(process.env.KAVIRON_SITE || '');
const KAVIRON = path.resolve(process.env.KAVIRON_BINARY || '');
const CORPUS = path.resolve(process.env.KAVIRON_CORPUS || '');
const OUT = path.resolve(process.env.KAVIRON_TEST_OUT || fs.mkdtempSync('/tmp/kaviron-web-'));
const CHROMIUM = process.env.KAVIRON_CHROMIUM || '/usr/bin/chromium';

// Windows-1252's bytes 0x80..0x9F (the rest are Latin-1); the five it leaves
// undefined stand for the C1 controls of the same value.  Node's own decoder
// reads that label as Latin-1, so the table is here.
const HIGH_1252 = [
  0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
];
const WINDOWS_1252 = {
  decode: (bytes) => Array.from(bytes, (b) => String.fromCharCode(b >= 0x80 && b < 0xa0 ? HIGH_1252[b - 0x80] : b)).join(''),
};
const UTF8 = new TextDecoder('utf-8');
const SAMPLE_UNICODE =
  'வணக்கம்! தமிழ் உலகம் 2024.\n' +
  'கொள்கை, கோவில், கௌரவம், ஸ்ரீ, க்ஷேத்திரம், ஃபரோஸ், ஜன்னல்.\r\n' +
  'Win 3.1 users: நூல் முழு ரூபாய் ஞானம் café 😀\n';
const SAMPLE_UNIVERSITY = 'vaNakkam, thamizh; N2aan kiraan Aa\nkOyil\n';

let browser;
let downloads;   // the browser's CDP session, for downloads
let server;      // the local static server
let httpBase;    // http://127.0.0.1:PORT/
const requests = [];  // every URL any page asked for
let formats;     // from kaviron --list-formats: [{ name, code }]

// --- the command line -----------------------------------------------------

function kaviron(args, options = {}) {
  const r = childProcess.spawnSync(KAVIRON, args, { cwd: options.cwd || OUT, input: options.input });
  if (r.status !== 0) throw new Error(`kaviron ${args.join(' ')}: exit ${r.status}: ${r.error || r.stderr}`);
  return { out: r.stdout, warnings: warningLines(r.stderr.toString()) };
}

// The program's warnings without their "kaviron: warning: ".
function warningLines(stderr) {
  return stderr.split('\n').filter((l) => l).map((l) => {
    assert.match(l, /^kaviron: warning: /);
    return l.replace(/^kaviron: warning: /, '');
  });
}

function file(name, bytes) {
  const p = path.join(OUT, name);
  fs.writeFileSync(p, bytes);
  return p;
}

function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

// The command line's conversion of a file, by its name in OUT.
function converted(from, to, name, style = 'modern') {
  const target = path.join(OUT, `expected-${from}-${to}-${style}`);
  const r = kaviron(['-f', from, '-t', to, '-s', style, '--lenient', name, '-o', target]);
  return { bytes: fs.readFileSync(target), warnings: r.warnings };
}

// Text in each readable format, made by the program from the Unicode sample.
function sampleFile(format) {
  const name = `sample.${format}.txt`;
  if (format === 'university') {
    file(name, SAMPLE_UNIVERSITY);
  } else {
    file('sample.unicode.src', SAMPLE_UNICODE);
    kaviron(['-f', 'unicode', '-t', format, 'sample.unicode.src', '-o', name]);
  }
  return name;
}

// --- the page ---------------------------------------------------------------

function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
                  '.ttf': 'font/ttf', '.TTF': 'font/ttf' };
  return http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const p = path.join(root, name);
    if (!p.startsWith(root + path.sep) || !fs.existsSync(p) || !fs.statSync(p).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(p)] || 'application/octet-stream' });
    fs.createReadStream(p).pipe(res);
  });
}

const ORIGINS = {
  file: () => 'file://' + SITE + '/',
  http: () => httpBase,
};

// Opens the page and waits for the converter.  Every request is recorded;
// one that leaves the page's own folder is refused.
async function open(origin, hash = '', { noWorker = false, width = 1100, height = 900 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.setRequestInterception(true);
  const base = ORIGINS[origin]();
  page.on('request', (request) => {
    const url = request.url();
    requests.push(url);
    if (url.startsWith(base) || url.startsWith('data:') || url.startsWith('blob:')) {
      request.continue();
    } else {
      request.abort();
    }
  });
  if (noWorker) await page.evaluateOnNewDocument(() => { delete self.Worker; });
  await page.goto(base + 'index.html' + hash);
  await page.waitForFunction(() => document.documentElement.dataset.finished, { timeout: 30000 });
  return page;
}

function finishedCount(page) {
  return page.evaluate(() => Number(document.documentElement.dataset.finished || 0));
}

// Runs `action`, then waits until the page has finished one more conversion.
async function andWait(page, action, timeout = 120000) {
  const before = await finishedCount(page);
  await action();
  try {
    await page.waitForFunction((n) => Number(document.documentElement.dataset.finished) > n &&
                                      document.documentElement.dataset.converter !== 'busy',
                               { timeout }, before);
  } catch (e) {
    throw new Error(`no conversion finished: ${JSON.stringify(await pageState(page))}; page errors: ${page.errors}`);
  }
}

function pageState(page) {
  return page.evaluate(() => ({
    output: document.getElementById('output').value,
    input: document.getElementById('input').value,
    from: document.getElementById('from').value,
    to: document.getElementById('to').value,
    style: document.getElementById('style').value,
    hash: location.hash,
    state: document.documentElement.dataset.converter,
    engine: document.documentElement.dataset.engine,
    messages: [...document.querySelectorAll('#messages p')].map((p) => p.textContent),
  }));
}

function pageWarnings(state) {
  return state.messages.filter((m) => m.startsWith('Warning: ')).map((m) => m.slice('Warning: '.length));
}

// The text of bytes of a format: UTF-8, or the Windows-1252 characters of 8-bit text.
function asText(bytes, format) {
  return format === 'unicode' ? UTF8.decode(bytes) : WINDOWS_1252.decode(bytes);
}

// What a text area shows for bytes of a format: its value has line ends as
// LF, and glyph-font text shows the soft hyphen (la) as U+F0AD, which the
// page's font draws.
function shown(bytes, format) {
  const text = asText(bytes, format).replace(/\r\n?/g, '\n');
  return format === 'kaviron' ? text.replaceAll('\u00AD', '\uF0AD') : text;
}

// Every download the browser reported: guid -> { name, state }.  The
// listeners stay for the whole run, as events may come in one burst.
const downloadsSeen = new Map();
let downloadNews = () => {};
function watchDownloads() {
  downloads.on('Browser.downloadWillBegin', (e) => {
    downloadsSeen.set(e.guid, { name: e.suggestedFilename, state: 'inProgress' });
    downloadNews();
  });
  downloads.on('Browser.downloadProgress', (e) => {
    const d = downloadsSeen.get(e.guid);
    if (d) d.state = e.state;
    downloadNews();
  });
}

// Resolves when `ready()` returns something, or to null after `ms`.
function until(ready, ms) {
  return new Promise((resolve) => {
    const check = () => {
      const value = ready();
      if (value) {
        clearTimeout(timer);
        downloadNews = () => {};
        resolve(value);
      }
    };
    const timer = setTimeout(() => {
      downloadNews = () => {};
      resolve(null);
    }, ms);
    downloadNews = check;
    check();
  });
}

// Clicks Download and returns the file the browser saved: { name, bytes }.
// Chromium lets a page start only so many downloads in a short while (ten
// back to back here) and drops the rest without a word, so a click that
// starts nothing is repeated after a moment.
async function download(page) {
  const known = new Set(downloadsSeen.keys());
  const fresh = () => [...downloadsSeen.keys()].find((guid) => !known.has(guid));
  let guid = null;
  for (let attempt = 0; !guid && attempt < 5; attempt++) {
    await page.click('#download');
    guid = await until(fresh, 2000);
  }
  if (!guid) throw new Error('Download started nothing');
  const d = downloadsSeen.get(guid);
  await until(() => d.state !== 'inProgress', 120000);
  assert.equal(d.state, 'completed');
  const where = path.join(OUT, 'downloads', guid);
  const bytes = fs.readFileSync(where);
  fs.rmSync(where);
  return { name: d.name, bytes };
}

async function openFile(page, name) {
  const input = await page.$('#open');
  await andWait(page, () => input.uploadFile(path.join(OUT, name)));
}

async function choose(page, id, value) {
  await andWait(page, () => page.select('#' + id, value));
}

async function typeText(page, text) {
  await page.click('#input');
  await andWait(page, () => page.keyboard.type(text));
}

// Watches the progress bar and counts the frames the page draws meanwhile.
async function watchProgress(page) {
  await page.evaluate(() => {
    const seen = (self.progressSeen = []);
    const bar = document.getElementById('progress');
    new MutationObserver(() => {
      if (!document.getElementById('progress-box').hidden) seen.push(bar.value / bar.max);
    }).observe(bar, { attributes: true, attributeFilter: ['value'] });
    self.framesDrawn = 0;
    const frame = () => {
      if (document.documentElement.dataset.converter === 'busy') self.framesDrawn++;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}

function largeInput(name, megabytes) {
  const p = path.join(OUT, name);
  if (!fs.existsSync(p)) {
    const corpus = fs.readFileSync(CORPUS);
    const copies = Math.ceil(megabytes * 1024 * 1024 / corpus.length);
    fs.writeFileSync(p, Buffer.concat(Array(copies).fill(corpus)));
  }
  return name;
}

// --- the cases ------------------------------------------------------------

before(async () => {
  assert.ok(fs.existsSync(path.join(SITE, 'index.html')), `no page built at ${SITE} (scripts/build-web)`);
  fs.mkdirSync(path.join(OUT, 'downloads'), { recursive: true });
  formats = kaviron(['--list-formats']).out.toString().trim().split('\n').map((line) => {
    const [name, code] = line.trim().split(/\s+/);
    return { name, code: Number(code) };
  });
  server = serve(SITE);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  httpBase = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    pipe: true,  // the browser ends when this process does, however it ends
    args: ['--no-sandbox', '--disable-dev-shm-usage'],
  });
  downloads = await browser.target().createCDPSession();
  watchDownloads();
  await downloads.send('Browser.setDownloadBehavior',
                       { behavior: 'allowAndName', downloadPath: path.join(OUT, 'downloads'), eventsEnabled: true });
  await browser.defaultBrowserContext().overridePermissions(httpBase.replace(/\/$/, ''),
                                                           ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

for (const origin of ['file', 'http']) {
  describe(`from ${origin}://`, () => {
    test('offers the command line\'s formats, readable ones as sources and writable ones as targets', async () => {
      const page = await open(origin);
      const lists = await page.evaluate(() => ({
        from: [...document.querySelectorAll('#from option')].map((o) => o.value),
        to: [...document.querySelectorAll('#to option')].map((o) => o.value),
      }));
      assert.deepEqual(lists.from, formats.map((f) => f.name));
      // What the program refuses to write is what the page leaves out.
      const writable = formats.filter((f) => {
        const r = childProcess.spawnSync(KAVIRON, ['-f', 'unicode', '-t', f.name], { input: 'x' });
        return r.status === 0;
      }).map((f) => f.name);
      assert.deepEqual(lists.to, writable);
      assert.ok(lists.to.length < lists.from.length, 'some format is read only');
      assert.equal((await pageState(page)).engine, 'worker');
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test('converts as the user types, in every target', async () => {
      const page = await open(origin);
      const typed = 'vaNakkam, thamizh ulagam!';
      await typeText(page, typed);
      for (const to of ['kaviron', 'unicode', 'mylai', 'tscii', 'madurai']) {
        await choose(page, 'to', to);
        const expected = kaviron(['-f', 'nelvi', '-t', to], { input: typed });
        const state = await pageState(page);
        assert.equal(state.output, shown(expected.out, to), to);
        const saved = await download(page);
        assert.deepEqual(saved.bytes, expected.out, to);
        assert.equal(saved.name, `text-${to}.txt`);
      }
      await page.close();
    });

    test('a link with a fragment reproduces a conversion, and the page keeps its state in the fragment', async () => {
      let page = await open(origin, '#from=nelvi&to=unicode&text=vaNakkam');
      let state = await pageState(page);
      assert.equal(state.input, 'vaNakkam');
      assert.equal(state.output, 'வணக்கம்');
      assert.equal(state.output, kaviron(['-f', 'nelvi', '-t', 'unicode'], { input: 'vaNakkam' }).out.toString());

      await choose(page, 'to', 'kaviron');
      await choose(page, 'style', 'old');
      await typeText(page, ' thamizh');
      await page.waitForFunction(() => location.hash.includes('thamizh'));
      state = await pageState(page);
      assert.equal(state.hash, '#from=nelvi&to=kaviron&style=old&text=vaNakkam+thamizh');
      await page.close();

      page = await open(origin, state.hash);
      const again = await pageState(page);
      assert.equal(again.output, state.output);
      assert.equal(again.output, shown(kaviron(['-f', 'nelvi', '-t', 'kaviron', '-s', 'old'],
                                               { input: 'vaNakkam thamizh' }).out, 'kaviron'));
      // A link that names no such format says so and keeps the choices it can.
      await andWait(page, () => page.evaluate(() => { location.hash = '#from=klingon&to=unicode&text=kOyil'; }));
      const bad = await pageState(page);
      assert.equal(bad.from, 'nelvi');
      assert.equal(bad.output, kaviron(['-f', 'nelvi', '-t', 'unicode'], { input: 'kOyil' }).out.toString());
      assert.ok(bad.messages.some((m) => m.startsWith('Error: ') && m.includes('from=klingon')), bad.messages);
      await page.close();
    });

    test('converts a 50 MB file in a worker with progress, the page drawing meanwhile', { timeout: 600000 }, async () => {
      const name = largeInput('large.unicode.txt', 50);
      const page = await open(origin);
      assert.equal((await pageState(page)).engine, 'worker');
      await choose(page, 'from', 'unicode');
      await choose(page, 'to', 'kaviron');
      await watchProgress(page);
      await openFile(page, name);
      const seen = await page.evaluate(() => ({ progress: self.progressSeen, frames: self.framesDrawn }));
      const between = seen.progress.filter((v) => v > 0 && v < 1);
      assert.ok(between.length >= 10, `progress seen: ${seen.progress.length} values`);
      assert.ok(seen.frames >= 5, `frames drawn while converting: ${seen.frames}`);
      const expected = converted('unicode', 'kaviron', name);
      const saved = await download(page);
      assert.equal(saved.bytes.length, expected.bytes.length);
      assert.equal(sha256(saved.bytes), sha256(expected.bytes));
      assert.equal(saved.name, 'large.unicode-kaviron.txt');
      const state = await pageState(page);
      assert.deepEqual(pageWarnings(state), expected.warnings);
      assert.ok(state.output.length > 0 && state.output.length <= 1024 * 1024);
      await page.close();
    });
  });
}

test('every source to every target from a file: the download is the command line\'s output', { timeout: 600000 }, async () => {
  const page = await open('file');
  const sources = await page.evaluate(() => [...document.querySelectorAll('#from option')].map((o) => o.value));
  const targets = await page.evaluate(() => [...document.querySelectorAll('#to option')].map((o) => o.value));
  let pairs = 0;
  for (const from of sources) {
    const name = sampleFile(from);
    await choose(page, 'from', from);
    await openFile(page, name);
    for (const to of targets) {
      const styles = to === 'kaviron' ? ['modern', 'old', 'proposed'] : ['modern'];
      for (const style of styles) {
        if ((await pageState(page)).to !== to) await choose(page, 'to', to);
        if ((await pageState(page)).style !== style) await choose(page, 'style', style);
        const expected = converted(from, to, name, style);
        const saved = await download(page);
        const what = `${from} -> ${to} (${style})`;
        assert.deepEqual(saved.bytes, expected.bytes, what);
        assert.equal(saved.name, `sample.${from}-${to}.txt`, what);
        const state = await pageState(page);
        assert.equal(state.output, shown(expected.bytes, to), what);
        assert.deepEqual(pageWarnings(state), expected.warnings, what);
        pairs++;
      }
    }
  }
  assert.equal(pairs, sources.length * (targets.length + 2));
  await page.close();
});

test('invalid UTF-8 is read as U+FFFD with the command line\'s warning', async () => {
  const name = 'bad.unicode.txt';
  file(name, Buffer.from('caf\xc3\xa9 \xf0\x9f\x98\x80 \xff ok\nline two \xc3\n', 'latin1'));
  const page = await open('http');
  await choose(page, 'from', 'unicode');
  await choose(page, 'to', 'tscii');
  await openFile(page, name);
  const expected = converted('unicode', 'tscii', name);
  assert.equal(expected.warnings.length, 2);
  assert.deepEqual(pageWarnings(await pageState(page)), expected.warnings);
  assert.deepEqual((await download(page)).bytes, expected.bytes);
  await page.close();
});

test('characters an 8-bit source cannot hold are named, and become "?"', async () => {
  const page = await open('file', '#from=kaviron&to=nelvi');
  await typeText(page, 'ab\nகc');
  const state = await pageState(page);
  assert.deepEqual(state.messages, [
    'Warning: 1 character of the input text has no byte in 8-bit text and became "?" before converting ' +
    "(the first: U+0B95 'க' on line 2)"]);
  assert.equal(state.output, shown(kaviron(['-f', 'kaviron', '-t', 'nelvi'], { input: 'ab\n?c' }).out, 'nelvi'));
  await page.close();
});

test('pasting, copying and swapping', async () => {
  const page = await open('http', '#from=nelvi&to=kaviron');
  const text = 'kOyil, pUngkA, thamizh\nvaNakkam';
  // Paste from the clipboard with the keyboard.
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await page.click('#input');
  await andWait(page, async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV', { commands: ['paste'] });
    await page.keyboard.up('Control');
  });
  let state = await pageState(page);
  assert.equal(state.input, text);
  const glyphs = kaviron(['-f', 'nelvi', '-t', 'kaviron'], { input: text }).out;
  assert.equal(state.output, shown(glyphs, 'kaviron'));

  // Copy puts what the output shows on the clipboard: 8-bit text as Windows-1252 characters.
  await page.click('#copy');
  await page.waitForFunction(() => document.getElementById('messages').textContent.includes('Copied'));
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), asText(glyphs, 'kaviron'));

  // Swap: the output becomes the input, the target the source.
  await andWait(page, () => page.click('#swap'));
  state = await pageState(page);
  assert.equal(state.from, 'kaviron');
  assert.equal(state.to, 'nelvi');
  assert.equal(state.input, shown(glyphs, 'kaviron'));
  const back = kaviron(['-f', 'kaviron', '-t', 'nelvi'], { input: glyphs }).out;
  assert.equal(state.output, shown(back, 'nelvi'));
  assert.deepEqual((await download(page)).bytes, back);

  // University text cannot be written, so it cannot be swapped into a target.
  await choose(page, 'from', 'university');
  assert.equal(await page.$eval('#swap', (b) => b.disabled), true);
  await page.close();
});

test('glyph-font text is drawn whole, la (a soft hyphen) too, and copied as it is', async () => {
  const page = await open('http', '#from=nelvi&to=kaviron&text=ulagam%20kOyil');
  const glyphs = kaviron(['-f', 'nelvi', '-t', 'kaviron'], { input: 'ulagam kOyil' }).out;
  assert.ok(glyphs.includes(0xad), 'the sample has la');
  const state = await pageState(page);
  assert.equal(state.output, shown(glyphs, 'kaviron'));
  // The page's font draws U+F0AD; nothing draws U+00AD.
  const widths = await page.evaluate(async () => {
    await document.fonts.ready;
    const area = document.getElementById('output');
    const context = document.createElement('canvas').getContext('2d');
    context.font = `20px ${getComputedStyle(area).fontFamily}`;
    return { shown: context.measureText('\uF0AD').width, soft: context.measureText('\u00AD').width };
  });
  assert.ok(widths.shown > 5 && widths.soft === 0, JSON.stringify(widths));
  // Copying from the text area with the keyboard gives the text, soft hyphen and all.
  await page.focus('#output');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA', { commands: ['selectAll'] });
  await page.keyboard.press('KeyC', { commands: ['copy'] });
  await page.keyboard.up('Control');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), asText(glyphs, 'kaviron'));
  // Pasted glyph-font text is shown the same way, and converts as its bytes.
  await choose(page, 'from', 'kaviron');
  await choose(page, 'to', 'nelvi');
  await page.evaluate(() => { document.getElementById('input').value = ''; });
  await page.evaluate((t) => navigator.clipboard.writeText(t), asText(glyphs, 'kaviron'));
  await page.focus('#input');
  await andWait(page, async () => {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV', { commands: ['paste'] });
    await page.keyboard.up('Control');
  });
  const pasted = await pageState(page);
  assert.equal(pasted.input, shown(glyphs, 'kaviron'));
  assert.equal(pasted.output, shown(kaviron(['-f', 'kaviron', '-t', 'nelvi'], { input: glyphs }).out, 'nelvi'));
  // The link keeps the text itself.
  await page.waitForFunction(() => new URLSearchParams(location.hash.slice(1)).get('from') === 'kaviron');
  assert.equal(new URLSearchParams((await pageState(page)).hash.slice(1)).get('text'), asText(glyphs, 'kaviron'));
  await page.close();
});

// What `kaviron --detect` says of bytes: "nelvi 0.77 (runner-up university 0.23)".
function detectedByProgram(bytes) {
  return kaviron(['--detect'], { input: bytes }).out.toString().trim().replace(/^-: /, '');
}

test('Detect sets the source format the program would detect, or says it is not sure', async () => {
  const page = await open('file', '#from=nelvi&to=madurai');
  // Typed Unicode text.
  const unicode = fs.readFileSync(CORPUS, 'utf8').split('\n').slice(0, 40).join('\n');
  await andWait(page, () => page.$eval('#input', (t, text) => {
    t.value = text;
    t.dispatchEvent(new Event('input'));
  }, unicode));
  await andWait(page, () => page.click('#detect'));
  let state = await pageState(page);
  assert.equal(state.from, 'unicode');
  assert.equal(state.messages[0], `Detected: ${detectedByProgram(unicode)}.`);
  assert.equal(state.output, shown(kaviron(['-f', 'unicode', '-t', 'madurai'], { input: unicode }).out, 'madurai'));

  // A file: the whole of it converts in the format found.
  const tscii = 'corpus.tscii.txt';
  file('corpus.unicode.txt', unicode);
  kaviron(['-f', 'unicode', '-t', 'tscii', 'corpus.unicode.txt', '-o', tscii]);
  await openFile(page, tscii);
  await andWait(page, () => page.click('#detect'));
  state = await pageState(page);
  assert.equal(state.from, 'tscii');
  assert.equal(state.messages[0], `Detected: ${detectedByProgram(fs.readFileSync(path.join(OUT, tscii)))}.`);
  assert.deepEqual((await download(page)).bytes, converted('tscii', 'madurai', tscii).bytes);

  // Too short to be sure: the choice stays.
  await page.click('#close-file');
  await typeText(page, 'vaNakkam');
  await andWait(page, () => page.click('#detect'));
  state = await pageState(page);
  assert.equal(state.from, 'tscii');
  assert.equal(state.messages[0], `Detect is not sure: ${detectedByProgram('vaNakkam')}; choose the source format yourself.`);
  await page.close();
});

test('the hex view shows the output\'s bytes', async () => {
  const page = await open('file', '#from=nelvi&to=mylai&text=vaNakkam%20kOyil');
  await page.click('#show-hex');
  const hex = await page.$eval('#hex', (t) => (t.hidden ? null : t.value));
  const bytes = kaviron(['-f', 'nelvi', '-t', 'mylai'], { input: 'vaNakkam kOyil' }).out;
  assert.equal(hex.split(/\s+/).join(''), bytes.toString('hex').toUpperCase());
  await page.close();
});

test('without workers, a large file converts on the page in pieces with progress', { timeout: 600000 }, async () => {
  const name = largeInput('medium.unicode.txt', 12);
  const page = await open('file', '#from=unicode&to=tscii', { noWorker: true });
  assert.equal((await pageState(page)).engine, 'page');
  await watchProgress(page);
  await openFile(page, name);
  const seen = await page.evaluate(() => ({ progress: self.progressSeen, frames: self.framesDrawn }));
  assert.ok(seen.progress.filter((v) => v > 0 && v < 1).length >= 5, `progress seen: ${seen.progress}`);
  assert.ok(seen.frames >= 2, `frames drawn while converting: ${seen.frames}`);
  const expected = converted('unicode', 'tscii', name);
  assert.equal(sha256((await download(page)).bytes), sha256(expected.bytes));
  await page.close();
});

test('Stop ends a conversion under way, and the next one runs', { timeout: 600000 }, async () => {
  const name = largeInput('large.unicode.txt', 50);
  const page = await open('http', '#from=unicode&to=nelvi');
  // Stop as soon as the conversion starts, before the worker can finish it.
  await page.evaluate(() => {
    const root = document.documentElement;
    const watch = new MutationObserver(() => {
      if (root.dataset.converter !== 'busy') return;
      watch.disconnect();
      self.progressShown = !document.getElementById('progress-box').hidden;
      document.getElementById('stop').click();
    });
    watch.observe(root, { attributes: true, attributeFilter: ['data-converter'] });
  });
  await openFile(page, name);
  let state = await pageState(page);
  assert.equal(await page.evaluate(() => self.progressShown), true);
  assert.equal(state.state, 'ready');
  assert.deepEqual(state.messages, ['Stopped; nothing was converted.']);
  assert.equal(state.output, '');
  assert.equal(await page.$eval('#download', (b) => b.disabled), true);
  assert.equal(await page.$eval('#progress-box', (b) => b.hidden), true);
  // The same file again, to its end, and then typed text.
  await andWait(page, () => page.select('#to', 'tscii'));
  const expected = converted('unicode', 'tscii', name);
  assert.equal(sha256((await download(page)).bytes), sha256(expected.bytes));
  await page.click('#close-file');
  await typeText(page, 'kOyil');
  state = await pageState(page);
  assert.equal(state.output, kaviron(['-f', 'unicode', '-t', 'tscii'], { input: 'kOyil' }).out.toString('latin1'));
  await page.close();
});

test('every control has a name, works from the keyboard, and fits a phone\'s width', async () => {
  const page = await open('file', '#from=nelvi&to=unicode&text=vaNakkam', { width: 360, height: 780 });
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const unnamed = [];
  const controls = [];
  (function walk(node) {
    if (['textbox', 'combobox', 'button', 'checkbox', 'progressbar'].includes(node.role)) {
      controls.push(node.role);
      if (!node.name || !node.name.trim()) unnamed.push(node.role);
    }
    for (const child of node.children || []) walk(child);
  })(tree);
  assert.deepEqual(unnamed, []);
  assert.ok(controls.length >= 9, controls.join(' '));

  // Nothing is wider than the screen.
  const overflow = await page.evaluate(() => {
    const wide = [];
    for (const el of document.querySelectorAll('body *')) {
      const r = el.getBoundingClientRect();
      if (r.width && (r.left < 0 || r.right > document.documentElement.clientWidth + 0.5)) wide.push(el.id || el.tagName);
    }
    return { scroll: document.documentElement.scrollWidth, width: document.documentElement.clientWidth, wide };
  });
  assert.deepEqual(overflow.wide, []);
  assert.ok(overflow.scroll <= overflow.width, JSON.stringify(overflow));

  // Tab reaches every control in reading order.
  const order = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(order.slice(0, 11),
                   ['from', 'detect', 'swap', 'to', 'style', 'open', 'input', 'copy', 'download', 'show-hex', 'output']);

  // Choosing with the arrow keys converts, and Space on Swap swaps.
  await page.focus('#to');
  const before = (await pageState(page)).to;
  await andWait(page, () => page.keyboard.press('ArrowUp'));
  const after = await pageState(page);
  assert.notEqual(after.to, before);
  assert.equal(after.output, shown(kaviron(['-f', 'nelvi', '-t', after.to], { input: 'vaNakkam' }).out, after.to));
  await page.focus('#swap');
  await andWait(page, () => page.keyboard.press('Space'));
  assert.equal((await pageState(page)).from, after.to);

  // The file chooser opens from the keyboard.
  await page.bringToFront();
  await page.focus('#open');
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press('Space')]);
  const chosen = await pageState(page);
  const sample = sampleFile(chosen.from);
  await andWait(page, () => chooser.accept([path.join(OUT, sample)]));
  assert.equal((await pageState(page)).output, shown(converted(chosen.from, chosen.to, sample).bytes, chosen.to));
  await page.screenshot({ path: path.join(OUT, 'phone.png'), fullPage: true });
  await page.close();
});

test('a screenshot of the page', async () => {
  const text = 'vaNakkam! thamizh ulagam.\nkOyil, pUngkA, nURkaL, kaNNan\n\\roman KAVIRON \\tamil kavirOn';
  const params = new URLSearchParams({ from: 'nelvi', to: 'kaviron', style: 'modern', text });
  const page = await open('file', '#' + params, { width: 1000, height: 600 });
  await page.evaluate(() => document.fonts.ready);
  const state = await pageState(page);
  assert.equal(state.output, shown(kaviron(['-f', 'nelvi', '-t', 'kaviron'], { input: text }).out, 'kaviron'));
  // The glyph font is the one the output is set in.
  const font = await page.evaluate(() => [...document.fonts].filter((f) => f.family.includes('KAVIRON'))
                                             .map((f) => f.status));
  assert.deepEqual(font, ['loaded']);
  const shot = path.join(OUT, 'screenshot.png');
  await page.screenshot({ path: shot, fullPage: true });
  if (process.env.KAVIRON_SCREENSHOT) fs.copyFileSync(shot, process.env.KAVIRON_SCREENSHOT);
  await page.close();
});

test('no page asked for anything beyond its own files', () => {
  const foreign = requests.filter((url) => !url.startsWith('file://' + SITE + '/') && !url.startsWith(httpBase) &&
                                           !url.startsWith('data:') && !url.startsWith('blob:'));
  assert.ok(requests.length > 10);
  assert.deepEqual(foreign, []);
});
