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
const { findChromium } = require('./find_chromium');
const { timeRunInPage } = require('./run_timing');

const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const repository = path.resolve(__dirname, '..', '..');
const examples = path.join(repository, 'examples');

// Make (cycles of Network 1 set to 60), Run with its three waits, Results with its three
// pages, STOP. One byte per key, as the headless program reads them.
const kScript = 'P\r5\r60\r\r' + 'PP\r   ' + 'PPP\r   ' + 'PPPP\r';
// A setting given in the page's address, and the same on the native command line.
const kAddressSetting = 'maxRandom=0.5';
// The goal for the page's Run against the native one (zorvane's page computes in the
// software Extended, the native program in the hardware's). Reported, never failed on: a
// time measured on a shared machine is no test.
const kSpeedGoal = 2;
const kTimedRuns = 3;

// Serves the files of one folder, nothing above it; `requested` collects the names asked
// for.
function serve(root, requested) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                  '.webmanifest': 'application/manifest+json', '.png': 'image/png' };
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

function timeNativeBatch(program, args) {
  const folder = exampleFolder('letters');
  const start = process.hrtime.bigint();
  runNative(program, folder, ['--batch', ...args], '');
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  fs.rmSync(folder, { recursive: true });
  return seconds;
}

// A page's own files: the program's three, its manifest, the icon and the service worker.
function ownFiles(program) {
  return [...['html', 'js', 'wasm', 'webmanifest'].map(kind => `${program}.${kind}`), 'zorvane-icon.png',
          'page-worker.js'];
}

// The page loads its own files and nothing else, from nowhere else.
function watchRequests(page, base, program, fetched) {
  const own = ownFiles(program).map(name => `${base}/${name}`);
  page.on('request', request => {
    const url = request.url().split('?')[0];
    if (!url.startsWith('data:') && !own.includes(url)) fetched.push(request.url());
  });
}

async function testProgram(browser, base, requested, webDir, nativeDir, program) {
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
  await testPhone(browser.browser(), base, program, expectedFiles);
  await testKeyboard(browser.browser(), base, program);
  await testRefusals(browser.browser(), base, program);
  await testShareLink(browser.browser(), base, program);
  await testOffline(browser.browser(), base, program, requested);
  await testUploads(browser.browser(), base, program);
  await testExamples(browser.browser(), base, program);
  await testPatternEditor(browser.browser(), base, program);
  await testIdleAndWatching(browser.browser(), base, program);
  await testLayouts(browser.browser(), base, program);
  await testUpdates(browser.browser(), base, program, webDir);
  await testScreenInWords(browser.browser(), base, program, webDir, native);
  await testFullScreen(browser.browser(), base, program);
  await testNothingLost(browser.browser(), base, program);
  await testUploadBounds(browser.browser(), base, program);
  await testKeyboardChoices(browser.browser(), base, program);
  await testPageControls(browser.browser(), base, program, expectedFiles);
  await testBells(browser.browser(), base, program);
  await testAccessibility(browser.browser(), base, program);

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
  // busy machine slows both alike; over the goal, once more, for a moment's load.
  let pageSeconds = Infinity;
  let nativeSeconds = Infinity;
  for (let round = 0; round < 2 * kTimedRuns; ++round) {
    if (round === kTimedRuns && pageSeconds / nativeSeconds <= kSpeedGoal) break;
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
  // the page: a letter where Make reads a number.
  const third = await browser.newPage();
  await third.goto(`${base}/${program}.html?example=letters`);
  await until(third, `${program}: the menu`);
  await third.evaluate(() => zorvane.keys('P\r4\rabc\r'));
  // First the window's box over the last picture: a column of the OK button holds a run of
  // white, taller than a letter, inside its light green edge; the page reads it with its
  // OK, which closes it.
  await until(third, `${program}: the box of a number that is none`);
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
  let said = await spoken(third);
  assert.match(said.words, /has stopped: Runtime error 106 at reading a number .*OK/, `${program}: the box read out`);
  assert.match(said.label, /the error box: Runtime error 106 .*, with OK$/, `${program}: the box's label`);
  await accessibilityFaults(third, `${program} with the error box`);
  await third.click('#ok');
  await until(third, `${program}: the end after the box`, true);
  assert.strictEqual(await third.evaluate(() => zorvane.exitCode()), 106, `${program}: the error's exit code`);
  assert.match(await third.textContent('#status'),
               /ended with an error \(exit code 106\): Runtime error 106 at reading a number/,
               `${program}: the page shows the run-time error`);
  assert.match(await third.textContent('[role="alert"]'), /Runtime error 106 at reading a number/,
               `${program}: the run-time error is announced`);
  said = await spoken(third);
  assert.match(said.words, /The program has ended\. Start again is on the picture\.$/, `${program}: the end read out`);
  await third.close();

  // 5. A result beyond the range in the middle of a Run, where the sums, the learning and
  // the meters meet it: the same box, answered by Return on the keyboard; the files are
  // those the native Run leaves.
  const overflow = ['--set', 'normalization=4E18'];
  const overflowFolder = exampleFolder('letters');
  const stopped = childProcess.spawnSync(native, ['--batch', ...exampleArguments('letters'), ...overflow],
                                         { cwd: overflowFolder, input: '', encoding: 'latin1' });
  assert.strictEqual(stopped.status, 205, `${program}: the native overflowing Run's exit code`);
  const fourth = await browser.newPage();
  await fourth.goto(`${base}/${program}.html?example=letters&delay=0&set=normalization%3D4E18`);
  await until(fourth, `${program}: the menu of the overflowing Run`);
  await fourth.focus('#screen');
  await fourth.keyboard.press('ArrowDown');
  await fourth.keyboard.press('ArrowDown');
  await until(fourth, `${program}: Run chosen`);
  await fourth.evaluate(() => zorvane.keys('\r'));
  await until(fourth, `${program}: the first wait of the overflowing Run`);
  await fourth.evaluate(() => zorvane.keys(' '));
  await until(fourth, `${program}: the box of the overflow`);
  assert.match((await spoken(fourth)).words, /has stopped: Runtime error 205 at real arithmetic \(floating point overflow\)\. The box/,
               `${program}: the overflow's box read out`);
  await fourth.keyboard.press('Enter');
  await until(fourth, `${program}: the end after the overflow's box`, true);
  assert.strictEqual(await fourth.evaluate(() => zorvane.exitCode()), 205, `${program}: the overflow's exit code`);
  compareFiles(`${program} after the overflow`, await pageFiles(fourth), folderFiles(overflowFolder));
  fs.rmSync(overflowFolder, { recursive: true });
  await fourth.close();

  browser.removeAllListeners('page');
  const served = ownFiles(program);
  strayRequests.push(...requested.filter(name => !served.includes(name)));
  assert.deepStrictEqual(strayRequests, [], `${program}: the page fetched other files`);

  const ratio = pageSeconds / nativeSeconds;
  console.log(`${program}: ${pictures} pictures and ${Object.keys(expectedFiles).length} files the same as ` +
              `the native program's; the letters Run ${pageSeconds.toFixed(3)} s in the page, ` +
              `${nativeSeconds.toFixed(3)} s native --batch: ${ratio.toFixed(2)}x ` +
              `(goal ${kSpeedGoal}x${ratio > kSpeedGoal ? ', over it' : ''})`);
  for (const dir of [folder, folder + '-shots', batchFolder]) fs.rmSync(dir, { recursive: true });
}

// A command of the menu (0 Help .. 4 STOP) by its button beside the picture.
async function tapMenu(page, line, what) {
  await until(page, what);
  await page.tap(`#menu button[data-line="${line}"]`);
}

async function tapPicture(page, what) {
  await until(page, what);
  const box = await page.locator('#screen').boundingBox();
  await page.tap('#screen', { position: { x: box.width / 2, y: box.height / 3 } });
}

async function tapKeys(page, keys) {
  for (const key of keys) await page.tap(`#keys button[data-key="${key}"]`);
}

// What the page reads out, and the picture's label.
function spoken(page) {
  return page.evaluate(() => ({ words: document.getElementById('words').textContent,
                                label: document.getElementById('screen').getAttribute('aria-label'),
                                live: document.getElementById('words').getAttribute('aria-live') }));
}

// axe-core's findings of any impact on the page as it is.
async function accessibilityFaults(page, when) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
  const found = await page.evaluate(async () => (await axe.run(document)).violations
    .map(v => `${v.id} (${v.impact}): ${v.help}: ${v.nodes.map(n => n.target.join(' ')).join(', ')}`));
  assert.deepStrictEqual(found, [], `axe-core ${when}`);
}

// Nothing wider than the page, the panel within it, the picture 4:3.
async function checkLayout(page, label) {
  const layout = await page.evaluate(() => {
    const screen = document.getElementById('screen').getBoundingClientRect();
    const side = document.getElementById('side').getBoundingClientRect();
    const keys = document.getElementById('keys').getBoundingClientRect();
    return { page: document.documentElement.clientWidth, scrolled: document.documentElement.scrollWidth,
             screen: [screen.left, screen.width, screen.height], side: [side.left, side.right], keys: keys.right };
  });
  assert.ok(layout.scrolled <= layout.page, `${label}: the page is ${layout.scrolled} px wide in ${layout.page}`);
  assert.ok(layout.side[1] <= layout.page && layout.keys <= layout.page, `${label}: the panel or the keys are cut`);
  assert.ok(Math.abs(layout.screen[1] * 3 - layout.screen[2] * 4) <= 4, `${label}: the picture is not 4:3`);
  return layout;
}

// A phone with touch: Make, Run with its waits, Results with its pages and STOP by taps
// alone give the native Run's files; the page is read out and passes axe-core on the way.
async function testPhone(browser, base, program, expectedFiles) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.addInitScript(() => { window.toBase64 = bytes => btoa(String.fromCharCode(...bytes)); });
  await page.goto(`${base}/${program}.html?example=letters&delay=0&set=${kAddressSetting}`);
  await until(page, `${program} phone: the menu`);
  const layout = await checkLayout(page, `${program} at 390 x 844`);
  assert.ok(layout.screen[1] >= 370, `${program} phone: the picture is only ${layout.screen[1]} px wide`);
  let said = await spoken(page);
  assert.strictEqual(said.live, 'polite');
  assert.strictEqual(said.label, `${program}: the command menu, Help selected`);
  assert.match(said.words, /^The command menu: Help is selected\./, `${program}: the menu's words`);
  await accessibilityFaults(page, `${program} at the menu`);

  await tapMenu(page, 1, `${program} phone: the menu`);  // Make
  await until(page, `${program} phone: the parameter editor`);
  said = await spoken(page);
  assert.match(said.label, new RegExp(`^${program}: the text screen`), `${program}: the editor's label`);
  await tapKeys(page, ['5', 'Enter', '6', '0', 'Enter', 'Enter']);
  await tapMenu(page, 2, `${program} phone: the menu after Make`);  // Run
  await until(page, `${program} phone: the first wait of the Run`);
  await accessibilityFaults(page, `${program} during a Run`);
  await tapPicture(page, `${program} phone: the first wait`);
  await tapPicture(page, `${program} phone: the second wait`);
  await tapPicture(page, `${program} phone: the third wait`);
  await tapMenu(page, 3, `${program} phone: the menu after the Run`);  // Results
  await until(page, `${program} phone: a Results page`);
  said = await spoken(page);
  assert.strictEqual(said.label, `${program}: Results`, `${program}: the Results page's label`);
  assert.match(said.words, /^Results, page 1: SPESIFICATIONS OF THE TRAINING\./, `${program}: the Results page's words`);
  await accessibilityFaults(page, `${program} on a Results page`);
  for (let wait = 0; wait < 3; ++wait) await tapPicture(page, `${program} phone: Results page ${wait + 1}`);
  await tapMenu(page, 4, `${program} phone: the menu after Results`);  // STOP
  await until(page, `${program} phone: the end after STOP`, true);
  assert.strictEqual(await page.evaluate(() => zorvane.exitCode()), 0, `${program} phone: STOP's exit code`);
  compareFiles(`${program} by taps`, await pageFiles(page), expectedFiles);
  await context.close();
}

// Tab and Shift+Tab move through the picture and every control, each with an outline,
// and reach the program never; a control worked from the keyboard keeps the keys, one
// clicked gives them back to the picture.
async function testKeyboard(browser, base, program) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(page, `${program}: the menu`);
  const wide = await checkLayout(page, `${program} at 1280 x 800`);
  assert.ok(wide.screen[1] > 640, `${program}: the picture stays ${wide.screen[1]} px wide at 1280 x 800`);
  const expected = await page.evaluate(() => [...document.querySelectorAll(
    '#screen, button, select, a[href], input')].filter(e => e.checkVisibility())
    .map(e => e.id || e.dataset.key || e.dataset.draw || e.textContent));
  const inputs = await page.evaluate(() => zorvane.inputs());
  await page.focus('#screen');
  const visited = [];
  for (let i = 0; i < expected.length; ++i) {
    const focused = await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      return { name: e.id || e.dataset.key || e.dataset.draw || e.textContent, outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0 };
    });
    assert.ok(focused.outline, `${program}: ${focused.name} has no focus outline`);
    visited.push(focused.name);
    await page.keyboard.press('Tab');
  }
  assert.deepStrictEqual(visited, expected, `${program}: the focus order`);
  for (let i = 0; i < expected.length; ++i) await page.keyboard.press('Shift+Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'screen', `${program}: Shift+Tab back to the picture`);
  // Space and Return on controls work them and stay there.
  await page.focus('#mute');
  await page.keyboard.press('Space');
  assert.strictEqual(await page.isChecked('#mute'), true, `${program}: Space on the mute box`);
  const [download] = await Promise.all([page.waitForEvent('download'), page.focus('#files a').then(() => page.keyboard.press('Enter'))]);
  assert.ok(download.suggestedFilename().endsWith('.dat'), `${program}: Return on a file link downloads it`);
  assert.strictEqual(await page.evaluate(() => zorvane.inputs()), inputs, `${program}: a key reached the program from a control`);
  // Clicked, the box hands the keys back to the picture.
  await page.click('#mute');
  await page.keyboard.press('ArrowDown');
  assert.strictEqual(await page.evaluate(() => zorvane.inputs()), inputs + 1, `${program}: the keys after a click on the box`);
  await context.close();

  const small = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const smallPage = await small.newPage();
  await smallPage.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(smallPage, `${program}: the menu at 800 x 600`);
  const narrow = await checkLayout(smallPage, `${program} at 800 x 600`);
  // The keys below it take their room: the picture is smaller than 1x.
  assert.ok(narrow.screen[1] >= 500, `${program}: the picture at 800 x 600 is ${narrow.screen[1]} px wide`);
  await small.close();
}

// The share of a core chromium's tasks for the page take over `seconds`.
async function busyShare(context, page, seconds) {
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  const taskTime = async () => (await session.send('Performance.getMetrics')).metrics.find(m => m.name === 'TaskDuration').value;
  const before = await taskTime();
  const started = Date.now();
  await new Promise(resolve => setTimeout(resolve, seconds * 1000));
  const busy = (await taskTime() - before) / ((Date.now() - started) / 1000);
  await session.detach();
  return busy;
}

function pictureSum(page) {
  return page.evaluate(() => zorvane.frame().pixels.reduce((sum, p, i) => (sum + p * (i % 251 + 1)) % 1000000007, 0));
}

// At a key wait, and paused in a Run, the page works on no timer and leaves its status box
// alone: chromium's own task time over 10 s. Paused, a step draws one step; slower, faster
// and full speed change the delay; the tab's title says so, as the window's does.
async function testIdleAndWatching(browser, base, program) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters`);
  await until(page, `${program}: the menu`);
  assert.strictEqual(await page.title(), `${program} - 5 ms - press a key`, `${program}: the title at the menu`);
  await page.evaluate(() => {
    window.statusWrites = 0;
    new MutationObserver(() => ++window.statusWrites).observe(document.getElementById('status'),
      { childList: true, characterData: true, subtree: true, attributes: true });
  });
  let busy = await busyShare(context, page, 10);
  console.log(`${program}: ${(100 * busy).toFixed(2)}% of a core at a key wait`);
  assert.ok(busy < 0.01, `${program}: ${(100 * busy).toFixed(2)}% of a core at a key wait`);
  assert.strictEqual(await page.evaluate(() => window.statusWrites), 0, `${program}: the status box was written at a key wait`);

  // Paused at the Run's first wait, it stops at the first step after it.
  await page.evaluate(() => zorvane.keys('PP\r'));
  await until(page, `${program}: the first wait of the Run`);
  assert.match(await page.title(), / - Network 1, pattern 1 of \d+ - 5 ms - press a key$/, `${program}: the title in a Run`);
  await page.click('#pause');
  await page.waitForFunction(() => document.title.endsWith(' - 5 ms - paused - press a key'));
  assert.strictEqual(await page.getAttribute('#pause', 'aria-pressed'), 'true', `${program}: the pause button's state`);
  await page.evaluate(() => zorvane.keys(' '));
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Paused.');
  await page.waitForTimeout(300);
  const paused = await pictureSum(page);
  busy = await busyShare(context, page, 10);
  console.log(`${program}: ${(100 * busy).toFixed(2)}% of a core paused`);
  assert.ok(busy < 0.01, `${program}: ${(100 * busy).toFixed(2)}% of a core paused`);
  assert.strictEqual(await pictureSum(page), paused, `${program}: the picture changed while paused`);
  await page.click('#viewer button[data-viewer="1"]');
  await page.waitForFunction(sum => zorvane.frame().pixels.reduce((s, p, i) => (s + p * (i % 251 + 1)) % 1000000007, 0) !== sum, paused);
  // The speed in the title; the cycle before it may change with a step.
  const titles = [];
  const speed = () => document.title.replace(/^.* - (\S+ \S+) - paused$/, '$1');
  let seen = await page.evaluate(speed);
  for (const [selector, key] of [['3', null], ['2', null], [null, 'F7'], ['4', null]]) {
    if (selector) await page.click(`#viewer button[data-viewer="${selector}"]`);
    else await page.keyboard.press(key);
    await page.waitForFunction(`(${speed})() !== ${JSON.stringify(seen)}`);
    seen = await page.evaluate(speed);
    titles.push(seen);
  }
  assert.deepStrictEqual(titles, ['2 ms', '5 ms', '10 ms', 'full speed'], `${program}: the speeds in the title`);
  await page.keyboard.press('F5');
  await until(page, `${program}: the first wait of the Run after resuming`);
  assert.ok(!(await page.title()).includes('paused'), `${program}: still paused`);
  await context.close();
}

// A link to this setup, opened in a fresh browser, runs the same: the letters patterns
// uploaded into the default example and a value changed by Make travel with it.
async function testShareLink(browser, base, program) {
  const runAndKeep = async (page, what) => {
    await page.evaluate(() => zorvane.keys('PP\r   '));
    await until(page, `${program}: the menu after the Run ${what}`);
    return pageFiles(page);
  };
  const first = await browser.newContext();
  await first.addInitScript(() => { window.toBase64 = bytes => btoa(String.fromCharCode(...bytes)); });
  const page = await first.newPage();
  await page.goto(`${base}/${program}.html?example=default&delay=0`);
  await until(page, `${program}: the menu`);
  const unchanged = await page.getAttribute('#share', 'href');
  assert.ok(!unchanged.includes('#'), `${program}: the example's own patterns are not carried: ${unchanged}`);
  await page.setInputFiles('#upload', ['anninn1.dat', 'anntest1.dat'].map(n => path.join(examples, 'letters', n)));
  await page.waitForFunction(() => document.getElementById('share').href.includes('#anninn1.dat='));
  await page.evaluate(() => zorvane.keys('P\r5\r60\r\r'));
  await until(page, `${program}: the menu after Make`);
  await page.waitForFunction(() => document.getElementById('share').href.includes('net1Cycles=60'));
  const link = await page.getAttribute('#share', 'href');
  assert.match(link, /\?example=default&delay=0&set=net1Cycles=60#anninn1\.dat=[\w-]+&anntest1\.dat=[\w-]+$/,
               `${program}: the link`);
  const expected = await runAndKeep(page, 'in the first page');
  await first.close();

  const second = await browser.newContext();
  await second.addInitScript(() => { window.toBase64 = bytes => btoa(String.fromCharCode(...bytes)); });
  const opened = await second.newPage();
  await opened.goto(link);
  await until(opened, `${program}: the menu of the shared setup`);
  compareFiles(`${program}'s shared setup after the Run`, await runAndKeep(opened, 'of the shared setup'), expected);
  await second.close();
}

// After one visit the page starts with the network off, from what its service worker
// kept; with the network back, the page is fetched anew, so a new build replaces the copy.
async function testOffline(browser, base, program, requested) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters`);
  await until(page, `${program}: the menu`);
  assert.strictEqual(await page.evaluate(() => zorvane.offlineReady()), true, `${program}: kept for offline use`);
  const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
  assert.deepStrictEqual([manifest.start_url, manifest.display, manifest.icons.length], [`${program}.html`, 'standalone', 1],
                         `${program}: the manifest`);
  await context.setOffline(true);
  const started = Date.now();
  await page.reload();
  await until(page, `${program}: the menu offline`);
  console.log(`${program}: ${((Date.now() - started) / 1000).toFixed(2)} s from an offline reload to the menu`);
  assert.ok(await page.evaluate(() => zorvane.frame() !== null), `${program}: a picture offline`);
  await context.setOffline(false);
  const before = requested.length;
  await page.reload();
  await until(page, `${program}: the menu online again`);
  const fetched = requested.slice(before);
  assert.ok(fetched.includes(`${program}.html`) && fetched.includes(`${program}.wasm`),
            `${program}: online again, the page is fetched anew: ${fetched}`);
  await context.close();
}

// An upload says what it took and where it went, lists the warnings a Run's reading
// gives (--check), mends LF line ends on request, and offers a file of another name as
// the training or the test file.
async function testUploads(browser, base, program) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters`);
  await until(page, `${program}: the menu`);
  const training = fs.readFileSync(path.join(examples, 'letters', 'anninn1.dat'));
  const test = fs.readFileSync(path.join(examples, 'letters', 'anntest1.dat'));
  const lfOnly = Buffer.from(training.toString('latin1').replace(/\r\n/g, '\n'), 'latin1');
  const onePattern = Buffer.from(test.toString('latin1').split('\r\n').slice(0, 8).join('\r\n') + '\r\n', 'latin1');
  await page.setInputFiles('#upload', [
    { name: 'anninn1.dat', mimeType: 'text/plain', buffer: lfOnly },
    { name: 'anntest1.dat', mimeType: 'text/plain', buffer: onePattern },
  ]);
  await page.waitForFunction(() => document.querySelectorAll('#warnings li').length >= 2);
  assert.strictEqual(await page.textContent('#received'),
                     'Received anninn1.dat (the training patterns) and anntest1.dat (the test patterns), in the ' +
                     'working folder: the next Run reads them.', `${program}: what the upload says`);
  let warned = await page.$$eval('#warnings li', items => items.map(item => item.textContent));
  assert.ok(warned.some(w => w.startsWith('anninn1.dat: ') && w.includes('without CR LF')), `${program}: ${warned}`);
  assert.ok(warned.some(w => w.startsWith('anntest1.dat: ') && w.includes('fewer than Number of Input patterns (8)')),
            `${program}: ${warned}`);
  await page.click('#line-ends');
  await page.waitForFunction(() => document.getElementById('received').textContent.includes('are now CR LF'));
  await page.waitForFunction(() => ![...document.querySelectorAll('#warnings li')].some(li => li.textContent.includes('CR LF')));
  assert.ok(Buffer.from(await page.evaluate(() => [...zorvane.file('anninn1.dat')])).equals(training),
            `${program}: the line ends rewritten`);
  assert.ok(await page.isHidden('#line-ends'), `${program}: the line-end button after mending`);

  await page.setInputFiles('#upload', [{ name: 'my letters.txt', mimeType: 'text/plain', buffer: test }]);
  await page.click('#offered button:has-text("anntest1.dat")');
  await page.waitForFunction(() => document.querySelectorAll('#warnings li').length === 0);
  assert.strictEqual(await page.textContent('#received'),
                     'Received my letters.txt as anntest1.dat, the test patterns, in the working folder.');
  assert.ok(Buffer.from(await page.evaluate(() => [...zorvane.file('anntest1.dat')])).equals(test),
            `${program}: the offered file as anntest1.dat`);
  assert.ok(!(await page.evaluate(() => zorvane.files())).includes('my letters.txt'), `${program}: the other name kept`);
  await context.close();
}

// The chooser lists the example folders with their lines, names an unknown example as
// such, and asks before a change would lose what the session made.
async function testExamples(browser, base, program) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=nope`);
  await page.waitForFunction(() => document.getElementById('alert').textContent !== '');
  const folders = fs.readdirSync(examples).filter(name => fs.statSync(path.join(examples, name)).isDirectory()).sort();
  const refusal = await page.textContent('#alert');
  assert.match(refusal, /^There is no example "nope": the examples are /, `${program}: ?example=nope`);
  assert.deepStrictEqual(refusal.replace(/^.*the examples are /, '').replace(/\.$/, '').split(', ').sort(), folders,
                         `${program}: the examples named`);
  assert.ok(await page.isVisible('#defaults'), `${program}: the way on after an unknown example`);

  await page.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(page, `${program}: the menu`);
  const offered = await page.$$eval('#example option', options => options.map(o => [o.value, o.textContent]));
  assert.deepStrictEqual(offered.map(([value]) => value).sort(), folders, `${program}: the examples offered`);
  assert.ok(offered.every(([value, text]) => text.startsWith(value + ': ') && !text.includes('\n')), `${program}: ${offered}`);
  assert.ok(offered.some(([, text]) => text === 'letters: Eight letter-like training patterns (T, L, X, O, H, E, V, Z) ' +
                                                 'and copies of them with one or two cells flipped as test set'));

  // Nothing made yet: no question. After a Run: asked, and refused, nothing changes.
  const asked = [];
  page.on('dialog', dialog => { asked.push(dialog.message()); dialog.dismiss(); });
  await page.evaluate(() => zorvane.keys('PP\r   '));
  await until(page, `${program}: the menu after a Run`);
  await page.selectOption('#example', 'default');
  assert.strictEqual(asked.length, 0, `${program}: a choice alone loads nothing`);
  await page.click('#load');
  assert.strictEqual(asked.length, 1, `${program}: the question before losing a Run's files`);
  assert.match(asked[0], /annout1\.dat/, `${program}: the question names the files`);
  assert.strictEqual(await page.$eval('#example', select => select.value), 'letters', `${program}: the choice kept`);
  assert.ok(page.url().includes('example=letters'), `${program}: the page left after a refusal`);
  await context.close();

  const fresh = await browser.newContext();
  const second = await fresh.newPage();
  second.on('dialog', dialog => { throw new Error(`${program}: asked with nothing to lose: ${dialog.message()}`); });
  await second.goto(`${base}/${program}.html?example=letters`);
  await until(second, `${program}: the menu`);
  await second.selectOption('#example', 'default');
  await Promise.all([second.waitForNavigation(), second.click('#load')]);
  assert.ok(second.url().includes('example=default'), `${program}: the change without loss`);
  await fresh.close();
}

// The program's pattern editor in the page: a tap on a cell of another pattern turns it
// on or off, the on-screen keys save and leave, and the program comes back on the file.
async function testPatternEditor(browser, base, program) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(page, `${program}: the menu`);
  await page.tap('button[data-draw="anninn1.dat"]');
  await until(page, `${program}: the editor`);
  assert.match((await spoken(page)).label, new RegExp(`^${program}: the pattern editor, anninn1\\.dat: pattern 1 of 8`),
               `${program}: the editor's label`);
  // Pattern 2 (the second grid), row 3, column 4: 17 + 154 + 3.5 * 16 across, 39 + 2.5 * 16 down.
  const box = await page.locator('#screen').boundingBox();
  await page.tap('#screen', { position: { x: (17 + 154 + 3.5 * 16) / 640 * box.width, y: (39 + 2.5 * 16) / 480 * box.height } });
  await until(page, `${program}: the editor after a tap`);
  assert.match((await spoken(page)).label, /pattern 2 of 8, page 1 of 1, changed$/, `${program}: the tap's pattern`);
  await tapKeys(page, ['s']);
  await until(page, `${program}: the editor after saving`);
  await tapKeys(page, ['Escape']);
  await page.waitForFunction(() => document.getElementById('screen').getAttribute('aria-label').includes('the command menu'));
  await until(page, `${program}: the menu after the editor`);
  const lines = fs.readFileSync(path.join(examples, 'letters', 'anninn1.dat'), 'latin1').split('\r\n');
  const row = lines[8 + 2];
  lines[8 + 2] = row.slice(0, 3) + (row[3] === '1' ? '0' : '1') + row.slice(4);
  const drawn = Buffer.from(await page.evaluate(() => [...zorvane.file('anninn1.dat')]));
  assert.strictEqual(drawn.toString('latin1'), lines.join('\r\n'), `${program}: the drawn file`);
  await context.close();
}

// A bad address option: one line that names it and why, every bad one named, at the top
// of a phone's screen and on the picture with a way to start with the defaults, no
// command-line help.
async function testRefusals(browser, base, program) {
  const bogus = /The address option set=bogus=1 is refused: unknown parameter "bogus"[^.]*\./;
  const delay = /The address option delay=-5 is refused: it needs a whole number of milliseconds from 0 to 1000, not '-5'\./;
  const huge = /The address option set=learningRate=1e999 is refused: the value of learningRate is not a real number in range[^.]*\./;
  const cases = [
    ['set=bogus=1', [bogus]],
    ['delay=-5', [delay]],
    ['set=learningRate=1e999', [huge]],
    ['set=bogus=1&delay=-5&set=net1Cycles=60&set=learningRate=1e999', [delay, bogus, huge]],
  ];
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  for (const [option, lines] of cases) {
    await page.goto(`${base}/${program}.html?example=letters&${option}`);
    await page.waitForFunction(() => document.getElementById('alert').textContent !== '');
    const shown = await page.evaluate(() => {
      const box = document.getElementById('alert').getBoundingClientRect();
      return { alert: document.getElementById('alert').textContent, text: document.body.innerText,
               onScreen: box.top >= 0 && box.bottom <= innerHeight,
               covered: document.getElementById('overlay-text').textContent,
               defaults: document.getElementById('defaults').checkVisibility(),
               restart: document.getElementById('restart').checkVisibility() };
    });
    assert.strictEqual(shown.alert.match(/is refused/g).length, lines.length, `${program}: the refusals of ${option}`);
    for (const line of lines) assert.match(shown.alert, line, `${program}: the refusal of ${option}`);
    assert.ok(shown.onScreen, `${program}: the refusal of ${option} is off the screen`);
    assert.ok(shown.covered.startsWith('The program did not start. '), `${program}: the picture after ${option}`);
    assert.ok(!shown.text.includes('/H'), `${program}: the command-line help is shown for ${option}`);
    assert.deepStrictEqual([shown.defaults, shown.restart], [true, false], `${program}: the buttons after ${option}`);
  }
  await accessibilityFaults(page, `${program} after a refusal`);
  await Promise.all([page.waitForNavigation(), page.click('#defaults')]);
  assert.strictEqual(new URL(page.url()).search, '?example=letters', `${program}: the defaults' address`);
  await until(page, `${program}: the menu with the defaults`);
  await context.close();
}

// Every visible control at least 24 x 24 CSS px, the program's keys, the commands and
// Start again at least 44 x 44.
async function checkTargets(page, label) {
  const small = await page.evaluate(() => [...document.querySelectorAll('button, a[href], input, select')]
    .filter(e => e.checkVisibility())
    .map(e => {
      const box = e.getBoundingClientRect();
      const large = e.matches('#keys button, #menu button, #viewer button, #restart, #defaults, #ok');
      return { name: e.id || e.dataset.key || e.textContent.trim().slice(0, 20), width: box.width, height: box.height,
               least: large ? 44 : 24 };
    })
    .filter(e => e.width < e.least - 0.5 || e.height < e.least - 0.5));
  assert.deepStrictEqual(small, [], `${label}: targets too small`);
}

// The rectangle of each element, and whether it is all on the screen.
function onScreen(page, selectors) {
  return page.evaluate(list => list.map(selector => {
    const box = document.querySelector(selector).getBoundingClientRect();
    return { selector, box: [box.left, box.top, box.right, box.bottom].map(Math.round), shown: box.width > 0 &&
             box.left >= 0 && box.top >= 0 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5 };
  }), selectors);
}

// At each size of a phone, a tablet and a laptop, upright and on its side: the picture,
// the keys and the Pause row on the screen during a Run, nothing wider than the page.
async function testLayouts(browser, base, program) {
  // Each with the picture's least width: as large as the screen leaves beside the keys.
  const sizes = [[390, 844, true, 370], [844, 390, true, 480], [768, 1024, true, 720], [1024, 768, false, 600],
                 [1280, 800, false, 720], [1366, 768, false, 640]];
  for (const [width, height, touch, least] of sizes) {
    const label = `${program} at ${width} x ${height}`;
    const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch });
    const page = await context.newPage();
    await page.goto(`${base}/${program}.html?example=letters&delay=0`);
    await until(page, `${label}: the menu`);
    await checkTargets(page, `${label} at the menu`);
    await page.evaluate(() => zorvane.keys('PP\r'));
    await until(page, `${label}: the first wait of a Run`);
    const layout = await checkLayout(page, label);
    const seen = await onScreen(page, ['#screen', '#keys', '#viewer', '#pause', '#words']);
    assert.ok(seen.every(e => e.shown), `${label}: off the screen in a Run: ${JSON.stringify(seen)}`);
    assert.ok(layout.screen[1] >= least, `${label}: the picture is only ${layout.screen[1]} px wide`);
    await checkTargets(page, `${label} in a Run`);
    await context.close();
  }
}

// A page of one build, then the next one deployed with older file dates under a host's
// usual caching: html, script and module of the second build come together, online and
// offline.
async function testUpdates(browser, otherBase, program, webDir) {
  const builds = [1, 2].map(build => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), `zorvane-build${build}-`));
    for (const name of fs.readdirSync(webDir)) {
      if (fs.statSync(path.join(webDir, name)).isFile()) fs.copyFileSync(path.join(webDir, name), path.join(dir, name));
    }
    const html = path.join(dir, `${program}.html`);
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace(/\?v=\w+/g, `?v=build${build}`)
      .replace('<meta charset="utf-8">', `<meta charset="utf-8"><meta name="test-build" content="${build}">`));
    fs.appendFileSync(path.join(dir, `${program}.js`), `\n;window.testBuild = ${build};\n`);
    // A custom section at the end of the module: its name says the build.
    const name = Buffer.from(`build${build}`);
    fs.appendFileSync(path.join(dir, `${program}.wasm`), Buffer.concat([Buffer.from([0, name.length + 1, name.length]), name]));
    return dir;
  });
  const old = new Date('2001-01-01T00:00:00Z');
  for (const name of fs.readdirSync(builds[1])) fs.utimesSync(path.join(builds[1], name), old, old);
  let root = builds[0];
  const server = http.createServer((request, response) => {
    const file = path.join(root, path.basename(new URL(request.url, 'http://host').pathname));
    if (!fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const modified = fs.statSync(file).mtime;
    const since = request.headers['if-modified-since'];
    const headers = { 'Last-Modified': modified.toUTCString(), 'Cache-Control': 'max-age=3600' };
    if (since && new Date(since) >= new Date(modified.toUTCString())) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
    response.writeHead(200, { ...headers, 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${server.address().port}`;  // an origin of its own: a worker of its own
  const context = await browser.newContext();
  const page = await context.newPage();
  // The module the page compiled, by the custom section that names its build.
  await context.addInitScript(() => {
    const seen = result => {
      const module = result.module || result;
      window.testModuleBuild = ['1', '2'].find(b => WebAssembly.Module.customSections(module, 'build' + b).length > 0);
      return result;
    };
    const streaming = WebAssembly.instantiateStreaming, compile = WebAssembly.instantiate;
    WebAssembly.instantiateStreaming = (...args) => streaming(...args).then(seen);
    WebAssembly.instantiate = (...args) => compile(...args).then(seen);
  });
  // The build each of the three files came from.
  const shown = () => page.evaluate(() => ({ html: document.querySelector('meta[name="test-build"]').content,
                                             js: String(window.testBuild), wasm: window.testModuleBuild }));
  try {
    await page.goto(`${base}/${program}.html?example=letters`);
    await until(page, `${program}: build 1`);
    assert.strictEqual(await page.evaluate(() => zorvane.offlineReady()), true, `${program}: kept for offline use`);
    assert.deepStrictEqual(await shown(), { html: '1', js: '1', wasm: '1' }, `${program}: the first visit`);
    root = builds[1];
    for (const [when, offline] of [['after the update', false], ['offline after it', true]]) {
      await context.setOffline(offline);
      await page.reload();
      await until(page, `${program}: ${when}`);
      assert.deepStrictEqual(await shown(), { html: '2', js: '2', wasm: '2' }, `${program}: the files ${when}`);
    }
  } finally {
    await context.close();
    server.close();
    for (const dir of builds) fs.rmSync(dir, { recursive: true });
  }
}

// Every change of the live line from now on, with the page's time.
function recordWords(page) {
  return page.evaluate(() => {
    window.wordsSaid = [];
    new MutationObserver(() => wordsSaid.push([performance.now(), document.getElementById('words').textContent]))
      .observe(document.getElementById('words'), { childList: true, characterData: true, subtree: true });
  });
}

// The menu's buttons follow the program's bar and work it by its keys; the live line next
// to the picture says in sentences what the screen is and where a Run is, a few times a
// Run, not at every pattern; the Results in words are the program's own summary of the
// Run; the end is said, with Start again on the picture.
async function testScreenInWords(browser, base, program, webDir, native) {
  const settings = exampleArguments('letters');
  const folder = exampleFolder('letters');
  runNative(native, folder, ['--batch', ...settings], '');
  const summary = childProcess.spawnSync(native, ['--summary'], { cwd: folder, encoding: 'latin1' }).stdout.trim();
  fs.rmSync(folder, { recursive: true });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  // A Run of some seconds between its first two waits: 8 patterns of 150 cycles, 5 ms each.
  await page.goto(`${base}/${program}.html?example=letters&delay=5`);
  await until(page, `${program}: the menu`);
  const current = () => page.$$eval('#menu button[aria-current="true"]', buttons => buttons.map(b => b.textContent));
  assert.deepStrictEqual(await current(), ['Help'], `${program}: the command shown current`);
  assert.ok(await page.evaluate(() => document.getElementById('stage').contains(document.getElementById('words'))),
            `${program}: the live line is beside the picture`);
  await page.keyboard.press('ArrowDown');
  await page.waitForFunction(() => document.getElementById('words').textContent.startsWith('The command menu: Make is selected.'));
  assert.deepStrictEqual(await current(), ['Make'], `${program}: the current command after Down`);
  assert.match((await spoken(page)).label, /the command menu, Make selected$/, `${program}: the picture's label after Down`);

  // Run by its button from the keyboard: Up, Down and Return reach the program.
  await page.focus('#menu button[data-line="2"]');
  await page.keyboard.press('Enter');
  await until(page, `${program}: the first wait of the Run`);
  assert.strictEqual((await spoken(page)).words, 'Waiting for a key: press Space to go on. Network 1 is learning: pattern 1 of 8.');
  assert.ok(await page.isHidden('#menu') && await page.isVisible('#pause'), `${program}: the rows in a Run`);
  await recordWords(page);
  await page.evaluate(() => zorvane.keys(' '));
  await until(page, `${program}: the second wait of the Run`);
  const said = await page.evaluate(() => wordsSaid);
  const learning = said.filter(([, text]) => /^Network [12] is learning: /.test(text));
  assert.ok(learning.length >= 2 && learning.some(([, text]) => /^Network 1 is learning: pattern [2-8] of 8[,.]/.test(text)),
            `${program}: where the Run is: ${JSON.stringify(said)}`);
  // Within a pattern, the cycle of Network 1 too (none is said before the first is done).
  const cycles = learning.map(([, text]) => /^Network 1 is learning: pattern [1-8] of 8, cycle (\d+) of 150\.$/.exec(text))
    .filter(Boolean).map(match => Number(match[1]));
  assert.ok(cycles.length >= 1 && cycles.every(cycle => cycle >= 1 && cycle <= 150),
            `${program}: the cycle said: ${JSON.stringify(said)}`);
  for (let i = 1; i < learning.length; ++i) {
    assert.ok(learning[i][0] - learning[i - 1][0] >= 1900, `${program}: the live line changed too often: ${JSON.stringify(said)}`);
  }
  assert.match(said[said.length - 1][1], /^Waiting for a key: press Space to go on\. Network 2 is learning: /);
  await page.evaluate(() => zorvane.keys('  '));
  await until(page, `${program}: the menu after the Run`);

  await page.click('#menu button[data-line="3"]');
  await page.waitForFunction(() => document.getElementById('words').textContent.includes('Classes of the training'));
  assert.strictEqual((await page.textContent('#summary')).trim(), summary, `${program}: the Results in words`);
  const classes = summary.split('\n').filter(line => /^\s+\d+\s+\d+\s+\d+$/.test(line))
    .map(line => line.trim().split(/\s+/)).map(([n, unit]) => `${n}: ${unit}`).join(', ');
  assert.ok((await spoken(page)).words.includes(`Classes of the training patterns: ${classes}.`),
            `${program}: the classes said: ${(await spoken(page)).words}`);
  await page.evaluate(() => zorvane.keys('   '));
  await until(page, `${program}: the menu after Results`);
  await page.click('#menu button[data-line="4"]');
  await until(page, `${program}: the end after STOP`, true);
  said.length = 0;
  const end = await page.evaluate(() => {
    const picture = document.getElementById('screen').getBoundingClientRect();
    const cover = document.getElementById('overlay').getBoundingClientRect();
    return { words: document.getElementById('words').textContent, text: document.getElementById('overlay-text').textContent,
             covers: [cover.left, cover.top, cover.right, cover.bottom].join() ===
                     [picture.left, picture.top, picture.right, picture.bottom].join(),
             restart: document.getElementById('overlay').contains(document.getElementById('restart')) &&
                      document.getElementById('restart').checkVisibility() };
  });
  assert.deepStrictEqual(end, { words: 'The program has ended. Start again is on the picture.', text: 'The program has ended.',
                                covers: true, restart: true }, `${program}: the end`);
  await page.click('#restart');
  await until(page, `${program}: the menu after Start again`);
  assert.ok(await page.isHidden('#overlay'), `${program}: the cover after Start again`);
  await context.close();
}

// The full-screen button puts the picture alone on the screen, and back.
async function testFullScreen(browser, base, program) {
  const context = await browser.newContext({ viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters`);
  await until(page, `${program}: the menu`);
  await page.tap('#full-screen');
  await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'picture');
  const box = await page.locator('#screen').boundingBox();
  assert.ok(box.height >= 380, `${program}: the picture in full screen is ${box.height} px high`);
  await page.evaluate(() => document.exitFullscreen());
  await page.waitForFunction(() => !document.fullscreenElement);
  await context.close();
}

// Whether the page took each key from the browser, and whether one reached the program.
async function pressedKeys(page, keys) {
  await page.evaluate(() => {
    if (!window.keysTaken) {
      addEventListener('keydown', event => {
        if (!['Control', 'Shift', 'Alt', 'Meta'].includes(event.key)) keysTaken.push(event.defaultPrevented);
      });
    }
    window.keysTaken = [];
  });
  const before = await page.evaluate(() => zorvane.inputs());
  for (const key of keys) await page.keyboard.press(key);
  return { taken: await page.evaluate(() => keysTaken), inputs: await page.evaluate(() => zorvane.inputs()) - before };
}

// Nothing of a session is lost: the link opens in a tab of its own and can be copied, the
// address shows the settings after Make without a reload, a reload asks once the folder
// holds a Run, and the browser keeps its keys but on the picture's own.
async function testNothingLost(browser, base, program) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(page, `${program}: the menu`);
  await page.evaluate(() => { window.sameDocument = true; });
  await page.evaluate(() => zorvane.keys('P\r5\r60\r\r'));
  await until(page, `${program}: the menu after Make`);
  await page.waitForFunction(() => location.search.includes('set=net1Cycles=60'));
  assert.ok(await page.evaluate(() => window.sameDocument), `${program}: the address changed by a reload`);
  const link = await page.getAttribute('#share', 'href');
  assert.strictEqual(new URL(link).search, new URL(page.url()).search, `${program}: the address and the link`);
  assert.deepStrictEqual([await page.getAttribute('#share', 'target'), await page.getAttribute('#share', 'rel')],
                         ['_blank', 'noopener'], `${program}: the link's tab`);
  await page.click('#copy-link');
  assert.strictEqual(await page.evaluate(() => navigator.clipboard.readText()), link, `${program}: the link copied`);
  await page.evaluate(() => zorvane.keys('PP\r   '));
  await until(page, `${program}: the menu after a Run`);
  const files = await page.evaluate(() => zorvane.files().length);
  const [opened] = await Promise.all([context.waitForEvent('page'), page.click('#share')]);
  await until(opened, `${program}: the menu of the link's page`);
  await opened.close();
  assert.strictEqual(await page.evaluate(() => zorvane.files().length), files, `${program}: files lost opening the link`);

  // The browser's keys: with Ctrl, Alt or Meta, and F5 and F6 off the picture; on it, F5
  // at the menu is no one's (and reloads nothing).
  await page.focus('#screen');
  let pressed = await pressedKeys(page, ['Control+f', 'Control+l', 'Control+p', 'Control+d', 'Control+s',
                                         'Control+Shift+I', 'Alt+d', 'F5', 'ArrowDown']);
  assert.deepStrictEqual(pressed, { taken: [false, false, false, false, false, false, false, true, true], inputs: 1 },
                         `${program}: the keys on the picture`);
  await page.focus('#run');
  pressed = await pressedKeys(page, ['F6']);
  assert.deepStrictEqual(pressed, { taken: [false], inputs: 0 }, `${program}: F6 off the picture`);
  const asked = [];
  page.on('dialog', dialog => { asked.push(dialog.type()); dialog.dismiss(); });
  await page.click('#screen');  // the user's gesture a question needs
  await page.evaluate(() => { location.reload(); });
  await page.waitForTimeout(500);
  assert.deepStrictEqual(asked, ['beforeunload'], `${program}: a reload with a Run's files`);
  assert.ok(await page.evaluate(() => window.sameDocument && zorvane.files().length), `${program}: the page was reloaded`);
  await context.close();
}

// Patterns generated: `count` of them, each cell on with a chance of one half.
function randomPatterns(count) {
  const lines = [];
  for (let i = 0; i < count * 8; ++i) {
    let row = '';
    for (let c = 0; c < 8; ++c) row += Math.random() < 0.5 ? '1' : '0';
    lines.push(row);
  }
  return Buffer.from(lines.join('\r\n') + '\r\n', 'latin1');
}

// Uploads within bounds: a note on patterns past the count, the warnings again after Make,
// files too large, empty or binary refused; a link only as large as opens, and one that
// unpacks past the limit read as nothing.
async function testUploadBounds(browser, base, program) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(page, `${program}: the menu`);
  const training = fs.readFileSync(path.join(examples, 'letters', 'anninn1.dat'));
  const test = fs.readFileSync(path.join(examples, 'letters', 'anntest1.dat'));
  const warned = () => page.$$eval('#warnings li', items => items.map(item => item.textContent));
  await page.setInputFiles('#upload', [
    { name: 'anninn1.dat', mimeType: 'text/plain', buffer: Buffer.concat(Array(8).fill(training)) },
    { name: 'anntest1.dat', mimeType: 'text/plain', buffer: test.subarray(0, 4 * 80) },
  ]);
  await page.waitForFunction(() => document.querySelectorAll('#warnings li').length === 2);
  assert.deepStrictEqual(await warned(), [
    'anninn1.dat: the file holds 64 patterns; the Run reads the first 8 (Number of Input patterns) and ignores the rest',
    'anntest1.dat: the file holds 4 patterns, fewer than Number of Input patterns (8); the Run reads the other 4 patterns as empty',
  ], `${program}: the warnings of the upload`);
  await page.fill('#parameter-patternCount', '4');
  await page.click('#apply');
  await page.waitForFunction(() => document.querySelectorAll('#warnings li').length === 1);
  assert.deepStrictEqual(await warned(), [
    'anninn1.dat: the file holds 64 patterns; the Run reads the first 4 (Number of Input patterns) and ignores the rest',
  ], `${program}: the warnings after Make`);
  await until(page, `${program}: the menu after Make`);

  const refusals = [
    [{ name: 'anninn1.dat', mimeType: 'text/plain', buffer: Buffer.alloc(5 * 1024 * 1024, '0') },
     'anninn1.dat is not taken: it is 5.0 MB, and a file of the working folder is at most 4 MB'],
    [{ name: 'anninn1.dat', mimeType: 'text/plain', buffer: Buffer.alloc(0) }, 'anninn1.dat is not taken: it is empty.'],
    [{ name: 'anntest1.dat', mimeType: 'image/png', buffer: fs.readFileSync(path.join(repository, 'desktop', 'icons', 'zorvane-256.png')) },
     'anntest1.dat is not taken: it is not a pattern file ('],
  ];
  const before = await page.evaluate(() => [zorvane.file('anninn1.dat').length, zorvane.file('anntest1.dat').length]);
  for (const [file, refusal] of refusals) {
    await page.setInputFiles('#upload', [file]);
    await page.waitForFunction(text => document.getElementById('received').textContent.startsWith(text), refusal);
  }
  assert.deepStrictEqual(await page.evaluate(() => [zorvane.file('anninn1.dat').length, zorvane.file('anntest1.dat').length]),
                         before, `${program}: a refused file was taken`);

  // Two files of random patterns within the limit: too large for a link together.
  await page.setInputFiles('#upload', [
    { name: 'anninn1.dat', mimeType: 'text/plain', buffer: randomPatterns(40000) },
    { name: 'anntest1.dat', mimeType: 'text/plain', buffer: randomPatterns(40000) },
  ]);
  await page.waitForFunction(() => document.getElementById('link-note').textContent.includes('too large for a link'), null,
                             { timeout: 30000 });
  assert.match(await page.textContent('#link-note'), /^Your patterns are too large for a link: download the files \(a link carries files up to 1,000,000 characters\)\.$/);
  assert.strictEqual(await page.getAttribute('#share', 'href'), null, `${program}: a link too large`);
  assert.ok(await page.isDisabled('#copy-link'), `${program}: Copy of a link too large`);
  await context.close();

  // A short link that unpacks to 8 MB: read no further than the limit.
  const bomb = zlib.deflateRawSync(Buffer.alloc(8 * 1024 * 1024, '0'), { level: 9 }).toString('base64url');
  const opened = await browser.newContext();
  const linked = await opened.newPage();
  await linked.goto(`${base}/${program}.html?example=letters&delay=0#anninn1.dat=${bomb}`);
  await until(linked, `${program}: the menu of a link past the limit`);
  assert.strictEqual(await linked.textContent('#alert'), 'The link\'s anninn1.dat cannot be read; the example\'s is used.');
  assert.ok(Buffer.from(await linked.evaluate(() => [...zorvane.file('anninn1.dat')])).equals(training),
            `${program}: the example's patterns after a link past the limit`);
  await opened.close();
}

// The example list moves by the keyboard without loading; Enter loads the one chosen.
// Esc in the typing field ends the typing, not the program.
async function testKeyboardChoices(browser, base, program) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(page, `${program}: the menu`);
  await page.click('#type');
  const before = await page.evaluate(() => zorvane.inputs());
  await page.keyboard.press('Escape');
  assert.deepStrictEqual(await page.evaluate(() => [document.getElementById('typing').hidden, document.activeElement.id,
                                                    zorvane.inputs(), zorvane.exitCode()]),
                         [true, 'screen', before, null], `${program}: Esc in the typing field`);
  await page.focus('#example');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.waitForTimeout(300);
  assert.ok(new URL(page.url()).search.includes('example=letters'), `${program}: the list loaded on a move`);
  assert.notStrictEqual(await page.$eval('#example', select => select.value), 'letters', `${program}: the list did not move`);
  const chosen = await page.$eval('#example', select => select.value);
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  assert.ok(new URL(page.url()).search.includes(`example=${chosen}`), `${program}: Enter on the list`);
  await context.close();
}

// The bells of a Run (one for every pattern) rung faster than they sound: one tone plays
// and one waits behind it, none piles up. The page's audio clock is held still.
async function testBells(browser, base, program) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(() => {
    const param = { setValueAtTime() {}, linearRampToValueAtTime() {} };
    const node = () => ({ connect: next => next, start() {}, stop() {}, frequency: {}, gain: param });
    window.tonesStarted = [];
    window.AudioContext = class {
      constructor() { this.currentTime = 5; this.destination = node(); }
      createOscillator() {
        const tone = node();
        tone.start = at => window.tonesStarted.push(at);
        return tone;
      }
      createGain() { return node(); }
    };
  });
  await page.goto(`${base}/${program}.html?example=letters&delay=0`);
  await until(page, `${program}: the menu`);
  await page.focus('#screen');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  for (let wait = 0; wait < 3; ++wait) {
    await until(page, `${program}: wait ${wait + 1} of the Run`);
    await page.keyboard.press('Space');
  }
  await until(page, `${program}: the menu after the Run`);
  assert.deepStrictEqual(await page.evaluate(() => window.tonesStarted), [5, 5.1],
                         `${program}: the tones of a Run's 16 bells at one moment`);
  await context.close();
}

// The page's own controls: the parameters as labelled fields with ranges and a line each,
// applied by Make, then Run by its button: the same files as the native Run; a value out
// of range named and nothing sent; Reset asks, then starts on the example's patterns.
async function testPageControls(browser, base, program, expectedFiles) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.addInitScript(() => { window.toBase64 = bytes => btoa(String.fromCharCode(...bytes)); });
  await page.goto(`${base}/${program}.html?example=letters&delay=0&set=${kAddressSetting}`);
  await until(page, `${program}: the menu`);
  const fields = await page.$$eval('#parameters input', inputs => inputs.map(input => ({
    label: input.labels[0].textContent, about: document.getElementById(input.getAttribute('aria-describedby')).textContent })));
  assert.strictEqual(fields.length, 9, `${program}: the parameters`);
  assert.ok(fields.every(({ label, about }) => /^\d\. .+ \([\d.]+ to [\d.]+\)$/.test(label) && about.endsWith('.')),
            `${program}: the parameters' labels: ${JSON.stringify(fields)}`);
  assert.strictEqual(await page.inputValue('#parameter-maxRandom'), '0.5', `${program}: a value set by the address`);
  assert.ok(await page.isHidden('#viewer'), `${program}: Pause at the menu`);
  const inputs = await page.evaluate(() => zorvane.inputs());
  // Out of range, and a form the program's reading stops at with a run-time error.
  await page.fill('#parameter-learningRate', '2');
  await page.fill('#parameter-maxRandom', '.5');
  await page.tap('#apply');
  assert.strictEqual(await page.textContent('#form-note'), 'Not applied: Learning speed needs a number such as 0.25 ' +
                     'from 0 to 1; Largest random weight needs a number such as 0.25 from 0 to 1.');
  await page.fill('#parameter-maxRandom', '0.5');
  assert.strictEqual(await page.evaluate(() => zorvane.inputs()), inputs, `${program}: keys sent for a value refused`);
  await page.fill('#parameter-learningRate', '0.005');
  await page.fill('#parameter-net1Cycles', '60');
  await page.tap('#apply');
  await until(page, `${program}: the menu after Make`);
  await page.waitForFunction(() => document.getElementById('share').href.includes('net1Cycles=60'));
  await page.tap('#run');
  await until(page, `${program}: the first wait of the Run`);
  assert.ok(await page.isVisible('#words') && await page.isVisible('#pause'), `${program}: the progress and Pause in a Run`);
  await page.evaluate(() => zorvane.keys('   '));
  await until(page, `${program}: the menu after the Run`);
  compareFiles(`${program} by the page's controls`, await pageFiles(page), expectedFiles);
  const asked = [];
  page.on('dialog', dialog => { asked.push(dialog.message()); dialog.accept(); });
  await page.tap('#reset');
  await until(page, `${program}: the menu after Reset`);
  assert.strictEqual(asked.length, 1, `${program}: Reset asks first`);
  assert.deepStrictEqual((await page.evaluate(() => zorvane.files())).sort(), ['anninn1.dat', 'anntest1.dat'],
                         `${program}: the folder after Reset`);
  await context.close();
}

// axe-core finds nothing, of any impact, in every state of the program on a phone and on
// a laptop.
async function testAccessibility(browser, base, program) {
  for (const [width, height, touch] of [[390, 844, true], [1280, 800, false]]) {
    const context = await browser.newContext({ viewport: { width, height }, hasTouch: touch, isMobile: touch });
    const page = await context.newPage();
    const at = async (what, keys, ended = false) => {
      if (keys) await page.evaluate(k => zorvane.keys(k), keys);
      await until(page, `${program} at ${width} x ${height}: ${what}`, ended);
      await accessibilityFaults(page, `${program} at ${width} x ${height}: ${what}`);
    };
    await page.goto(`${base}/${program}.html?example=letters&delay=0`);
    await at('the menu');
    await at('Help', '\r');
    await at('the menu after Help', ' ');
    await at('Make', 'P\r');
    await at('the menu after Make', '\r');
    await at('a key wait of a Run', 'PP\r');
    await page.click('#pause');
    await page.evaluate(() => zorvane.keys(' '));
    await page.waitForFunction(() => document.title.includes('paused') && !zorvane.waiting());
    await accessibilityFaults(page, `${program} at ${width} x ${height}: a Run drawn`);
    await page.click('#pause');
    await at('a key wait of a Run', '');
    await at('the menu after the Run', '  ');
    await at('Results', 'PPP\r');
    await at('the menu after Results', '   ');
    await page.click('button[data-draw="anninn1.dat"]');
    await at('the pattern editor');
    await page.evaluate(() => zorvane.keys('\x1b'));
    await page.waitForFunction(() => document.getElementById('screen').getAttribute('aria-label').includes('the command menu'));
    await at('the error box', 'P\r4\rabc\r');
    await page.click('#ok');
    await at('the end', '', true);
    await context.close();
  }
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
  const chromiumProcess = await chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const browser = await chromiumProcess.newContext();
  // Bytes leave the page as base64 text.
  await browser.addInitScript(() => {
    window.toBase64 = bytes => {
      let text = '';
      for (let at = 0; at < bytes.length; at += 8192) text += String.fromCharCode(...bytes.subarray(at, at + 8192));
      return btoa(text);
    };
  });
  try {
    for (const program of programs) {
      await testProgram(browser, base, requested, path.resolve(webDir), path.resolve(nativeDir), program);
    }
  } finally {
    await chromiumProcess.close();
    server.close();
  }
}

main().catch(error => {
  console.error(error.message);
  process.exit(1);
});
