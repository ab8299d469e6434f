// The chromium the browser tests drive: $CHROMIUM, else the first on the PATH. Playwright
// downloads no browser of its own here.
'use strict';
const fs = require('fs');
const path = require('path');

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

module.exports = { findChromium };
