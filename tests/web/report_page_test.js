// The --report page in a real browser (Debian's chromium, headless): for each program, a
// --batch --report Run of the letters example in a scratch folder, the page opened from
// the file, and then: no console error, no page error, no request but the page itself,
// every picture decoded, the number of pictures a Run of 8 patterns gives, the weights'
// legend growing lighter, and no warning.
//
// usage: node report_page_test.js PROGRAM...   ($CHROMIUM or the chromium on the PATH)
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { findChromium } = require('./find_chromium');

const kLetters = path.join(__dirname, '..', '..', 'examples', 'letters');
// 8 training and 8 test patterns with three pictures each, and the 64 units.
const kPictures = 16 * 3 + 64;

function makeReport(program) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvane-report-'));
  for (const name of ['anninn1.dat', 'anntest1.dat']) fs.copyFileSync(path.join(kLetters, name), path.join(folder, name));
  const args = ['--batch', '--report', 'run.html'].concat(fs.readFileSync(path.join(kLetters, 'ARGS'), 'utf8').trim().split(/\s+/));
  childProcess.execFileSync(path.resolve(program), args, { cwd: folder, stdio: 'ignore' });
  return folder;
}

async function checkPage(browser, program) {
  const folder = makeReport(program);
  const page = await browser.newPage();
  const problems = [];
  page.on('console', message => { if (message.type() === 'error') problems.push(`console: ${message.text()}`); });
  page.on('pageerror', error => problems.push(`page error: ${error.message}`));
  const address = 'file://' + path.join(folder, 'run.html');
  page.on('request', request => {
    const url = request.url();
    if (url !== address && !url.startsWith('data:')) problems.push(`request: ${url}`);
  });
  await page.goto(address, { waitUntil: 'load' });
  const pictures = await page.evaluate(() => Array.from(document.images).map(image => ({
    source: image.src.slice(0, 22), complete: image.complete, width: image.naturalWidth })));
  assert.deepStrictEqual(problems, [], `${program}: the page is not self-contained`);
  assert.strictEqual(pictures.length, kPictures, `${program}: pictures on the page`);
  for (const picture of pictures) {
    assert.strictEqual(picture.source, 'data:image/png;base64,', `${program}: a picture not inlined`);
    assert.ok(picture.complete && picture.width > 0, `${program}: a picture that does not decode`);
  }
  const totals = await page.evaluate(() => document.body.innerText);
  assert.ok(totals.includes("8 classes for 8 patterns; 8 of 8 test patterns in their training pattern's class"),
            `${program}: the totals of the letters Run`);
  // The legend's swatches as the browser paints them: each lighter than the one before.
  const swatches = await page.evaluate(() => Array.from(document.querySelectorAll('.legend .swatch')).map(swatch => {
    const [r, g, b] = getComputedStyle(swatch).backgroundColor.match(/\d+/g).map(Number);
    return 0.299 * r + 0.587 * g + 0.114 * b;
  }));
  assert.ok(swatches.length >= 4 && swatches.every((light, i) => i === 0 || light > swatches[i - 1]),
            `${program}: the legend's colours grow lighter: ${swatches}`);
  assert.strictEqual(await page.locator('.warning').count(), 0, `${program}: a warning on a Run made with its options`);
  await page.close();
  fs.rmSync(folder, { recursive: true });
  console.log(`${program}: the report page shows ${pictures.length} inlined pictures, with no error and no request`);
}

async function main() {
  const programs = process.argv.slice(2);
  if (programs.length === 0) {
    console.error('usage: node report_page_test.js PROGRAM...');
    process.exit(2);
  }
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  try {
    for (const program of programs) await checkPage(browser, program);
  } finally {
    await browser.close();
  }
}

main().catch(error => {
  console.error(error.message);
  process.exit(1);
});
