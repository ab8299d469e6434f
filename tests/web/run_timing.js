// The seconds of a Run in the page, from the Run key on the menu to the menu after it,
// by the page's own clock; each of the Run's three waits answered at once.
'use strict';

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

module.exports = { timeRunInPage };
