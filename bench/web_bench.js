// Figures of the web build in headless Chromium (scripts/web.sh --bench):
// program files gzip-compressed, the first screen after the page's load
// event, and the main thread's task time at rest on the first working
// screen (music playing, and with the music off).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const site = require('../tests/web/site.js');

const PROBE = fs.readFileSync(path.join(__dirname, '..', 'tests', 'web', 'probe.js'), 'utf8');
const ROUNDS = Number(process.env.WEB_BENCH_ROUNDS || 5);
const IDLE_SECONDS = Number(process.env.WEB_BENCH_IDLE_SECONDS || 20);

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

// A fresh page with the probe; resolves once the load event has fired,
// with that moment on the page's clock.
async function load(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 1000, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(PROBE);
  await page.evaluateOnNewDocument(() => {
    window.addEventListener('load', () => (window.orsLoadAt = performance.now()));
  });
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

// Until the program has only waited for input for a while.
function settle(page) {
  return site.rest(page, 1500, 60000);
}

async function taskSeconds(client) {
  const {metrics} = await client.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// The magazine answering, in a 640x480 picture below the page's bar: for
// each action the time from the input to the last picture before the
// program rests again, beside the emulated time between the first and the
// last picture it led to (what the program charged for drawing it).
async function responsiveness(browser, server) {
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(PROBE);
  await page.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
  await settle(page);
  const at = (x, y) => [x, y + 34];
  const actions = [
    ['the Reviews tab', () => page.mouse.click(...at(286, 133))],
    ['a list row', () => page.mouse.click(...at(300, 204))],
    ['View, a 36-line review', () => page.mouse.click(...at(320, 328), {delay: 80})],
    ['a wheel notch over the text', () => page.mouse.wheel({deltaY: 100})],
    ['Esc back to the contents', () => page.keyboard.press('Escape')],
    ['the Cheats tab', () => page.mouse.click(...at(352, 133))],
    ['the 2110-line article\'s row', () => page.mouse.click(...at(300, 224))],
    ['View, to the 2110-line article\'s notice', () => page.mouse.click(...at(320, 328), {delay: 80})],
  ];
  const lines = ['responsiveness of the magazine in the page (goal as on the desktop: within the emulated time + 16 ms):'];
  for (const [what, act] of actions) {
    // The pointer over the article's text before a notch, at rest again.
    if (what.startsWith('a wheel notch')) {
      await page.mouse.move(...at(300, 200));
      await site.rest(page, 500);
    }
    const before = await page.evaluate(() => window.orsFrames.length);
    await act();
    await site.rest(page, 500, 120000);
    const r = await page.evaluate((n) => {
      const f = window.orsFrames.slice(n);
      if (!f.length) return null;
      return {real: f[f.length - 1].at - window.orsInputAt, emu: f[f.length - 1].emu - f[0].emu, n: f.length};
    }, before);
    lines.push(r ? `  ${what}: ${r.real.toFixed(0)} ms to the last picture, ${r.emu.toFixed(0)} ms emulated ` +
                   `between its first and last of ${r.n}`
                 : `  ${what}: no picture changed`);
  }
  await page.close();
  return lines;
}

async function main() {
  const server = await site.serve();
  const browser = await site.launch();
  const out = [];
  let files = 0;
  for (const name of ['veltmoor', 'leafmere']) {
    const n = gzipSize(path.join(site.SITE, name + '.wasm')) + gzipSize(path.join(site.SITE, name + '.js'));
    files += n;
    out.push(`${name}: program files ${(n / 1048576).toFixed(2)} MB gzip`);
  }
  out.push(`both programs: ${(files / 1048576).toFixed(2)} MB gzip (goal: at most 2 MB)`);

  for (const name of ['veltmoor', 'leafmere']) {
    const first = [];
    for (let r = 0; r < ROUNDS; r++) {
      const page = await load(browser, server.base + name + '.html');
      const at = await site.until(page, () => {
        const f = window.orsFrames.find((x) => !x.black);
        return f && window.orsLoadAt ? f.at - window.orsLoadAt : false;
      }, 30000, 'the first screen');
      first.push(at);
      await page.close();
    }
    out.push(`${name}: first screen ${median(first).toFixed(0)} ms after the load event (median of ${ROUNDS}: ` +
             `${first.map((v) => v.toFixed(0)).join(' ')}; goal: at most 1000 ms)`);
  }

  for (const [label, url] of [['veltmoor, music playing', 'veltmoor.html'],
                              ['veltmoor, no sound', 'veltmoor.html?audio=none'],
                              ['leafmere', 'leafmere.html']]) {
    const page = await load(browser, server.base + url);
    await settle(page);
    const client = await page.target().createCDPSession();
    await client.send('Performance.enable');
    const t0 = await taskSeconds(client);
    const w0 = Date.now();
    await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
    const busy = (await taskSeconds(client)) - t0;
    const wall = (Date.now() - w0) / 1000;
    const frames = await page.evaluate(() => window.orsFrames.length);
    const sleeps = await page.evaluate(() => JSON.stringify(Module.orsSleeps));
    out.push(`${label}: main thread at rest ${(100 * busy / wall).toFixed(2)}% of a core over ${wall.toFixed(0)} s ` +
             `(goal: at most 1%), ${frames} pictures presented in all`);
    if (process.env.WEB_BENCH_VERBOSE) out.push('  sleeps: ' + sleeps);
    await client.detach();
    await page.close();
  }
  out.push(...(await responsiveness(browser, server)));
  await browser.close();
  await server.close();
  console.log(out.join('\n'));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
