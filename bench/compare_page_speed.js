// The page's Run against the native program's, side by side: the same patterns, the
// same settings, one after the other in every round, and the same nine files at the end.
//
//   taskset -c CPU node bench/compare_page_speed.js WEB_DIR NATIVE_DIR [PROGRAM]
//                  [--patterns N]... [--rounds N]
//
// WEB_DIR holds PROGRAM.html/.js/.wasm (`make web`), NATIVE_DIR the native PROGRAM
// (default zorvane). Run under taskset, the browser and the native program share the one
// processor. The page is timed by its own clock from the Run key to the menu after the
// Run, the native program from its start to its exit (`--batch`); a ratio is the median
// of the rounds' own ratios, the lowest and highest in brackets. The patterns are those
// of bench/compare_speed.py (bench/pattern_sets.py). Needs tests/web's node modules
// (`cd tests/web && npm ci`) and chromium.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const repository = path.resolve(__dirname, '..');
const modules = path.join(repository, 'tests', 'web', 'node_modules');
const { chromium } = require(path.join(modules, 'playwright-core'));
const { findChromium } = require(path.join(repository, 'tests', 'web', 'find_chromium'));
const { timeRunInPage } = require(path.join(repository, 'tests', 'web', 'run_timing'));

const kPatternFiles = ['anninn1.dat', 'anntest1.dat'];

function usage(message) {
  console.error(`${message}\nusage: node bench/compare_page_speed.js WEB_DIR NATIVE_DIR [PROGRAM] ` +
                '[--patterns N]... [--rounds N]');
  process.exit(2);
}

function parseArguments(args) {
  const options = { patterns: [], rounds: 5, positional: [] };
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--patterns' || args[i] === '--rounds') {
      const value = Number(args[++i]);
      if (!Number.isInteger(value) || value < 1 || value > 32767) usage(`${args[i - 1]} takes a whole number`);
      if (args[i - 1] === '--patterns') options.patterns.push(value);
      else options.rounds = value;
    } else if (args[i].startsWith('-')) {
      usage(`unknown option ${args[i]}`);
    } else {
      options.positional.push(args[i]);
    }
  }
  const [webDir, nativeDir, program = 'zorvane', ...rest] = options.positional;
  if (!webDir || !nativeDir || rest.length > 0) usage('WEB_DIR and NATIVE_DIR are needed');
  if (options.patterns.length === 0) options.patterns = [8, 64, 512];
  return { ...options, webDir: path.resolve(webDir), nativeDir: path.resolve(nativeDir), program };
}

// The letters example's own settings at 8 patterns, as bench/compare_speed.py runs it.
function settings(count) {
  if (count !== 8) return [`patternCount=${count}`];
  const words = fs.readFileSync(path.join(repository, 'examples', 'letters', 'ARGS'), 'utf8').trim().split(/\s+/);
  return words.filter(word => word !== '--set');
}

function patternFolder(root, count) {
  const folder = path.join(root, `patterns-${count}`);
  fs.mkdirSync(folder);
  childProcess.execFileSync('python3', ['-c',
    'import sys; sys.path.insert(0, sys.argv[1]); import pattern_sets; ' +
    'pattern_sets.write_pattern_set(sys.argv[2], int(sys.argv[3]))',
    path.join(repository, 'bench'), folder, String(count)]);
  return folder;
}

function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(new URL(request.url, 'http://host').pathname));
    fs.readFile(path.join(root, name), (error, data) => {
      response.writeHead(error ? 404 : 200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
      response.end(error ? undefined : data);
    });
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function waitForKey(page) {
  return page.waitForFunction(() => zorvane.waiting(), null, { timeout: 600000, polling: 5 });
}

function timeNative(program, folder, count) {
  const args = ['--batch', ...settings(count).flatMap(setting => ['--set', setting])];
  const start = process.hrtime.bigint();
  const done = childProcess.spawnSync(program, args, { cwd: folder, stdio: ['ignore', 'ignore', 'pipe'] });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  if (done.status !== 0) throw new Error(`${program} ${args.join(' ')}: exit ${done.status}: ${done.stderr}`);
  return seconds;
}

async function pageFile(page, name) {
  const text = await page.evaluate(n => {
    const bytes = zorvane.file(n);
    let binary = '';
    for (let at = 0; at < bytes.length; at += 8192) binary += String.fromCharCode(...bytes.subarray(at, at + 8192));
    return btoa(binary);
  }, name);
  return Buffer.from(text, 'base64');
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function measure(browser, base, options, root, count) {
  const native = path.join(options.nativeDir, options.program);
  const folder = patternFolder(root, count);
  const page = await browser.newPage();
  const address = `${base}/${options.program}.html?example=default&delay=0` +
                  settings(count).map(setting => `&set=${encodeURIComponent(setting)}`).join('');
  await page.goto(address);
  await waitForKey(page);
  await page.setInputFiles('#upload', kPatternFiles.map(name => path.join(folder, name)));
  const size = fs.statSync(path.join(folder, kPatternFiles[0])).size;
  await page.waitForFunction(s => zorvane.file('anninn1.dat').length === s, size);
  await waitForKey(page);
  const ratios = [];
  let pageSeconds = [];
  let nativeSeconds = [];
  for (let round = 0; round < options.rounds; ++round) {
    // The menu's bar down to Run, as the browser test reaches it.
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await waitForKey(page);
    const inPage = await timeRunInPage(page);
    const natively = timeNative(native, folder, count);
    pageSeconds.push(inPage);
    nativeSeconds.push(natively);
    ratios.push(inPage / natively);
  }
  for (const name of fs.readdirSync(folder).filter(name => !kPatternFiles.includes(name)).sort()) {
    assert.ok((await pageFile(page, name)).equals(fs.readFileSync(path.join(folder, name))),
              `${count} patterns: the page's ${name} differs from the native Run's`);
  }
  await page.close();
  const spread = `(${Math.min(...ratios).toFixed(2)} to ${Math.max(...ratios).toFixed(2)})`;
  console.log(`${count} patterns: page ${(median(pageSeconds) * 1000).toFixed(0)} ms, native ` +
              `${(median(nativeSeconds) * 1000).toFixed(0)} ms, page / native ${median(ratios).toFixed(2)} ${spread}`);
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  for (const file of [path.join(options.webDir, `${options.program}.html`), path.join(options.nativeDir, options.program)]) {
    if (!fs.existsSync(file)) usage(`${file} does not exist`);
  }
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvane-page-speed-'));
  const server = await serve(options.webDir);
  const base = `http://127.0.0.1:${server.address().port}`;
  const chromiumProcess = await chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  try {
    const browser = await chromiumProcess.newContext();
    console.log(`${options.program}, ${options.rounds} rounds, processors ${os.cpus().length > 0 ? os.cpus()[0].model : '?'}`);
    for (const count of options.patterns) await measure(browser, base, options, root, count);
  } finally {
    await chromiumProcess.close();
    server.close();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main().catch(error => {
  console.error(error.message);
  process.exit(1);
});
