// The programs on their page in a real browser (Debian's chromium, headless), against the
// native programs: every picture shown at a key wait and every file of a Run must be the
// same, pixel for pixel and byte for byte.
//
//   node tests/web/browser_test.js WEB_DIR NATIVE_DIR PROGRAM...
//
// WEB_DIR holds PROGRAM.html/.js/.wasm, NATIVE_DIR the native PROGRAM. The browser is
// $CHROMIUM or the chromium on the PATH; the page is served from 127.0.0.1.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

const repository = path.resolve(__dirname, '..', '..');
const examples = path.join(repository, 'examples');

// Make (cycles of Network 1 set to 60), Run with its three waits, Results with its three
// pages, STOP. One byte per key, as the headless program reads them.
const kScript = 'P\r5\r60\r\r' + 'PP\r   ' + 'PPP\r   ' + 'PPPP\r';
// A setting given in the page's address, and the same on the native command line.
const kAddressSetting = 'maxRandom=0.5';
// The page's Run may take at most 3 times the native one (zorvane's page computes in the
// software Extended, the native program in the hardware's).
const kSpeedLimit = 3;
const kTimedRuns = 3;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on the PATH (set CHROMIUM)');
}

// Serves the files of one folder, nothing above it; `requested` collects the names asked
// for.
function serve(root, requested) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(new URL(request.url, 'http://host').pathname));
    requested.push(name);
    fs.readFile(path.join(root, name), (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The colour numbers of one of the native program's indexed pictures (bit depth 4).
function readIndexedPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0;
  const compressed = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepStrictEqual([body[8], body[9], body[12]], [4, 3, 0], `${file}: not a 4-bit indexed picture`);
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const stride = Math.ceil(width / 2);
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x > 0 ? rows[y * stride + x - 1] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x > 0 && y > 0 ? rows[(y - 1) * stride + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * stride + x] = (line[x] + predicted) & 255;
    }
  }
  const pixels = new Uint8Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    const byte = rows[Math.floor(i / width) * stride + Math.floor((i % width) / 2)];
    pixels[i] = (i % width) % 2 === 0 ? byte >> 4 : byte & 15;
  }
  return { width, height, pixels };
}

// A fresh folder with an example's pattern files.
function exampleFolder(example) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvane-web-'));
  for (const name of fs.readdirSync(path.join(examples, example))) {
    if (name.endsWith('.dat')) fs.copyFileSync(path.join(examples, example, name), path.join(folder, name));
  }
  return folder;
}

function exampleArguments(example) {
  const file = path.join(examples, example, 'ARGS');
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split(/\s+/).filter(Boolean) : [];
}

function runNative(program, folder, args, input) {
  const result = childProcess.spawnSync(program, args, { cwd: folder, input, encoding: 'latin1' });
  assert.strictEqual(result.status, 0, `${program} ${args.join(' ')}: ${result.stderr}`);
}

// The Run's files: every file of the folder but the pictures.
function folderFiles(folder) {
  const files = {};
  for (const name of fs.readdirSync(folder).sort()) {
    if (fs.statSync(path.join(folder, name)).isFile()) files[name] = fs.readFileSync(path.join(folder, name));
  }
  return files;
}

async function pageFiles(page) {
  const encoded = await page.evaluate(() => zorvane.files().sort().map(
    name => [name, toBase64(zorvane.file(name))]));
  return Object.fromEntries(encoded.map(([name, text]) => [name, Buffer.from(text, 'base64')]));
}

// The files as the page offers them for download, by its links.
async function downloadedFiles(page) {
  const files = {};
  const follow = (link, timeout) => Promise.all([page.waitForEvent('download', { timeout }), link.click()]);
  for (const link of await page.$$('#files a')) {
    // The browser lets a burst of downloads through, then holds one back for a moment:
    // that one is asked for again.
    const [download] = await follow(link, 3000).catch(() => follow(link, 30000));
    files[download.suggestedFilename()] = fs.readFileSync(await download.path());
  }
  return Object.fromEntries(Object.keys(files).sort().map(name => [name, files[name]]));
}

function compareFiles(label, actual, expected) {
  assert.deepStrictEqual(Object.keys(actual), Object.keys(expected), `${label}: the names of the files`);
  for (const name of Object.keys(expected)) {
    assert.ok(actual[name].equals(expected[name]), `${label}: ${name} differs from the native Run's`);
  }
}

// Waits for the program to wait for a key (or to end, with `ended`); a timeout names what
// the page said last.
async function until(page, what, ended = false) {
  try {
    await page.waitForFunction(e => (e ? zorvane.exitCode() !== null : zorvane.waiting()), ended,
                               { timeout: 60000, polling: 5 });
  } catch (error) {
    const said = await page.evaluate(() => document.getElementById('status').textContent + ' ' +
                                           document.getElementById('output').textContent);
    throw new Error(`${what}: ${error.message.split('\n')[0]}; the page says: ${said}`);
  }
}

function firstDifference(a, b) {
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return i;
  return -1;
}

// The script typed key by key; the picture at every key wait is kept when it differs from
// the one kept before, as the native program's pictures are.
async function comparePictures(page, program, shots) {
  const expected = fs.readdirSync(shots).sort().map(name => readIndexedPng(path.join(shots, name)));
  const shown = [];
  for (let at = 0; at < kScript.length; ++at) {
    const key = kScript[at];
    await until(page, `${program}: key ${at + 1} of the script`);
    const frame = await page.evaluate(() => {
      const f = zorvane.frame();
      return { width: f.width, height: f.height, pixels: toBase64(f.pixels) };
    });
    const pixels = new Uint8Array(Buffer.from(frame.pixels, 'base64'));
    const last = shown[shown.length - 1];
    if (!last || last.width !== frame.width || last.height !== frame.height ||
        firstDifference(last.pixels, pixels) >= 0) {
      shown.push({ width: frame.width, height: frame.height, pixels });
    }
    await page.evaluate(k => zorvane.keys(k), key);
  }
  await until(page, `${program}: the end after STOP`, true);
  assert.strictEqual(await page.evaluate(() => zorvane.exitCode()), 0, `${program}: STOP's exit code`);
  assert.match(await page.textContent('#status'), /ended with STOP \(exit code 0\)/, `${program}: the page after STOP`);
  assert.strictEqual(shown.length, expected.length, `${program}: the number of pictures at key waits`);
  shown.forEach((frame, i) => {
    const want = expected[i];
    assert.deepStrictEqual([frame.width, frame.height], [want.width, want.height], `${program}: picture ${i + 1}'s size`);
    const at = firstDifference(frame.pixels, want.pixels);
    assert.ok(at < 0, `${program}: picture ${i + 1} differs at (${at % want.width}, ${Math.floor(at / want.width)})`);
  });
  return shown.length;
}

// The seconds of the letters example's Run in the page, from the Run key to the menu
// after it, the page's own clock.
function timeRunInPage(page) {
  return page.evaluate(async () => {
    // Looked for at every turn of the page, without the timers' minimum delay.
    const channel = new MessageChannel();
    const waiting = () => new Promise(resolve => {
      channel.port1.onmessage = () => (zorvane.waiting() ? resolve() : channel.port2.postMessage(0));
      channel.port2.postMessage(0);
    });
    const start = performance.now();
    zorvane.keys('\r');
    for (let wait = 0; wait < 3; ++wait) {
      await waiting();
      zorvane.keys(' ');
    }
    await waiting();
    return (performance.now() - start) / 1000;
  });
}

function timeNativeBatch(program, args) {
  const folder = exampleFolder('letters');
  const start = process.hrtime.bigint();
  runNative(program, folder, ['--batch', ...args], '');
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(folder, { recursive: true });
  return seconds;
}

// The page loads its program's three files and nothing else, from nowhere else.
function watchRequests(page, base, program, fetched) {
  const own = ['html', 'js', 'wasm'].map(kind => `${base}/${program}.${kind}`);
  page.on('request', request => {
    const url = request.url().split('?')[0];
    if (!url.startsWith('data:') && !own.includes(url)) fetched.push(request.url());
  });
}

async function testProgram(browser, base, requested, nativeDir, program) {
  const native = path.join(nativeDir, program);
  const strayRequests = [];
  requested.length = 0;
  browser.on('page', page => watchRequests(page, base, program, strayRequests));
  const letters = [...exampleArguments('letters'), '--set', kAddressSetting];

  // 1. The script on the letters example, against the native pictures and files.
  const folder = exampleFolder('letters');
  runNative(native, folder, ['--headless', '--screenshots', 'shots', ...letters], kScript);
  fs.renameSync(path.join(folder, 'shots'), folder + '-shots');
  const page = await browser.newPage();
  page.on('pageerror', error => console.error(`${program} page: ${error.message}`));
  await page.goto(`${base}/${program}.html?example=letters&delay=0&set=${kAddressSetting}`);
  const expectedFiles = folderFiles(folder);
  const pictures = await comparePictures(page, program, folder + '-shots');
  compareFiles(program, await pageFiles(page), expectedFiles);
  compareFiles(`${program}'s downloads`, await downloadedFiles(page), expectedFiles);
  await page.close();

  // 2. An upload into the running program: the default example, replaced at the first
  // wait by the letters; its Run timed against the native batch Run of the letters.
  const batchFolder = exampleFolder('letters');
  runNative(native, batchFolder, ['--batch', ...exampleArguments('letters')], '');
  const second = await browser.newPage();
  const lettersSettings = exampleArguments('letters').filter(arg => arg !== '--set').map(s => `&set=${s}`).join('');
  await second.goto(`${base}/${program}.html?example=default&delay=0${lettersSettings}`);
  await until(second, `${program}: a wait`);
  await second.setInputFiles('#upload', ['anninn1.dat', 'anntest1.dat'].map(n => path.join(examples, 'letters', n)));
  const uploaded = fs.statSync(path.join(examples, 'letters', 'anninn1.dat')).size;
  await second.waitForFunction(size => zorvane.file('anninn1.dat').length === size, uploaded);
  assert.strictEqual(await second.evaluate(() => zorvane.exitCode()), null, `${program}: an upload ends nothing`);
  await until(second, `${program}: a wait`);
  // The fastest of a few Runs in the page and natively, one after the other, so that a
  // busy machine slows both alike; over the limit, once more, for a moment's load.
  let pageSeconds = Infinity;
  let nativeSeconds = Infinity;
  for (let round = 0; round < 2 * kTimedRuns; ++round) {
    if (round === kTimedRuns && pageSeconds / nativeSeconds <= kSpeedLimit) break;
    // Down twice by the keyboard: the page's key events through the key table.
    await second.keyboard.press('ArrowDown');
    await second.keyboard.press('ArrowDown');
    await until(second, `${program}: a wait`);
    pageSeconds = Math.min(pageSeconds, await timeRunInPage(second));
    nativeSeconds = Math.min(nativeSeconds, timeNativeBatch(native, exampleArguments('letters')));
  }
  compareFiles(`${program} after an upload`, await pageFiles(second), folderFiles(batchFolder));

  // 3. Escape at the first wait of another Run ends the program; the page says so and
  // starts it again with the files the program left.
  await second.evaluate(() => zorvane.keys('PP\r'));
  await until(second, `${program}: the first wait of the second Run`);
  await second.evaluate(() => zorvane.keys('\x1b'));
  await until(second, `${program}: the end after Escape`, true);
  assert.strictEqual(await second.evaluate(() => zorvane.exitCode()), 1, `${program}: Escape's exit code`);
  assert.match(await second.textContent('#status'), /ended with Escape at a key wait \(exit code 1\)/,
               `${program}: the page says the program ended`);
  const left = await pageFiles(second);
  await second.click('#restart');
  await until(second, `${program}: the menu after starting again`);
  assert.strictEqual(await second.evaluate(() => zorvane.exitCode()), null, `${program}: started again`);
  compareFiles(`${program} started again`, await pageFiles(second), left);
  await second.close();

  // 4. A run-time error ends the program with its message in a box on the canvas, then on
  // the page: a Run in a folder without pattern files.
  const third = await browser.newPage();
  await third.goto(`${base}/${program}.html?example=none`);
  await until(third, `${program}: the menu of an empty folder`);
  await third.evaluate(() => zorvane.keys('PP\r'));
  // First the window's box over the last picture: a column of the OK button holds a run of
  // white, taller than a letter, inside its light green edge. Return closes it.
  await until(third, `${program}: the box of a Run without files`);
  const boxed = await third.evaluate(() => {
    const f = zorvane.frame();
    let run = 0;
    for (let y = 0; y < f.height; ++y) {
      if (f.pixels[y * f.width + 292] === 15) { ++run; continue; }
      if (run >= 12 && f.pixels[(y - 2) * f.width + 288] === 10) return true;
      run = 0;
    }
    return false;
  });
  assert.ok(boxed, `${program}: the run-time error shows in a box with OK on the canvas`);
  await third.evaluate(() => zorvane.keys('\r'));
  await until(third, `${program}: the end of a Run without files`, true);
  assert.strictEqual(await third.evaluate(() => zorvane.exitCode()), 2, `${program}: a missing file's exit code`);
  assert.match(await third.textContent('#status'),
               /ended with an error \(exit code 2\): Runtime error 2 at opening anninn1\.dat/,
               `${program}: the page shows the run-time error`);
  await third.close();

  browser.removeAllListeners('page');
  const served = ['html', 'js', 'wasm'].map(kind => `${program}.${kind}`);
  strayRequests.push(...requested.filter(name => !served.includes(name)));
  assert.deepStrictEqual(strayRequests, [], `${program}: the page fetched other files`);

  const ratio = pageSeconds / nativeSeconds;
  console.log(`${program}: ${pictures} pictures and ${Object.keys(expectedFiles).length} files the same as ` +
              `the native program's; the letters Run ${pageSeconds.toFixed(3)} s in the page, ` +
              `${nativeSeconds.toFixed(3)} s native --batch: ${ratio.toFixed(2)}x`);
  const over = `${program}: the page is ${ratio.toFixed(2)}x slower than native (limit ${kSpeedLimit}x)`;
  assert.ok(ratio <= kSpeedLimit, over);
  for (const dir of [folder, folder + '-shots', batchFolder]) fs.rmSync(dir, { recursive: true });
}

async function main() {
  const [webDir, nativeDir, ...programs] = process.argv.slice(2);
  if (!webDir || !nativeDir || programs.length === 0) {
    console.error('usage: node browser_test.js WEB_DIR NATIVE_DIR PROGRAM...');
    process.exit(2);
  }
  const requested = [];
  const server = await serve(path.resolve(webDir), requested);
  const base = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvane-chromium-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  // Bytes leave the page as base64 text.
  await browser.addInitScript(() => {
    window.toBase64 = bytes => {
      let text = '';
      for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
      return btoa(text);
    };
  });
  try {
    for (const program of programs) await testProgram(browser, base, requested, path.resolve(nativeDir), program);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true });
  }
}

main().catch(error => {
  console.error(error.message);
  process.exit(1);
});
