// The magazine in headless Chromium shows the same pictures as the native
// build: its welcome screen and its contents screen pixel for pixel (by the
// hash of every picture presented), and nothing the native run never shows.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

let server, browser;

before(async () => {
  server = await site.serve();
  browser = await site.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// The first picture shown and the one the program waits on, against the
// native run's; every picture in between one the native run passes through.
async function sameScreens(program) {
  const ref = site.nativeFrames(program);
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8'));
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await page.goto(server.base + program + '.html', {waitUntil: 'load'});
  try {
    await site.until(page, (h) => window.orsFrames.some((f) => f.hash === h), 20000, 'the screen it waits on',
                     ref.contents);
  } catch (e) {
    const shot = path.join(ref.dir, 'browser.png');
    await page.screenshot({path: shot});
    throw new Error(`${e.message}\nnative frames in ${ref.dir}, the browser's screen in ${shot}\n${logs.join('\n')}`);
  }
  await site.rest(page);
  const frames = await page.evaluate(() => window.orsFrames);
  const shown = frames.filter((f) => !f.black);
  assert.ok(shown.length > 0);
  assert.equal(shown[0].hash, ref.welcome, 'the first screen shown is the native one');
  assert.equal(frames[frames.length - 1].hash, ref.contents, 'the program waits on the native screen');
  const strange = frames.filter((f) => !ref.all.has(f.hash)).map((f) => f.hash);
  assert.deepEqual(strange, [], 'every picture shown is one the native run passes through');
  await page.close();
}

test('the magazine: the welcome and contents screens equal the native ones', () => sameScreens('veltmoor'));

test('the book reader: its first screen and the book choice equal the native ones', () => sameScreens('leafmere'));

test('the program files are at most 2 MB gzip-compressed for both programs', () => {
  const zlib = require('node:zlib');
  let total = 0;
  for (const name of ['veltmoor.wasm', 'veltmoor.js', 'leafmere.wasm', 'leafmere.js'])
    total += zlib.gzipSync(fs.readFileSync(site.file(name)), {level: 9}).length;
  assert.ok(total <= 2 * 1024 * 1024, `${total} bytes`);
});

test('at twice the size the picture is the same, each pixel a sharp 2x2 square', async () => {
  const ref = site.nativeFrames('veltmoor');
  const page = await browser.newPage();
  await page.setViewport({width: 1320, height: 1000, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8'));
  await page.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
  await site.until(page, (h) => window.orsFrames.some((f) => f.hash === h), 20000, 'the contents screen', ref.contents);
  const blurred = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const x0 = Math.floor((c.width - 1280) / 2), y0 = Math.floor((c.height - 960) / 2);
    const d = c.getContext('2d').getImageData(x0, y0, 1280, 960).data;
    let bad = 0;
    for (let y = 0; y < 960; y += 2)
      for (let x = 0; x < 1280; x += 2) {
        const i = (y * 1280 + x) * 4;
        for (const j of [i + 4, i + 1280 * 4, i + 1280 * 4 + 4])
          if (d[j] !== d[i] || d[j + 1] !== d[i + 1] || d[j + 2] !== d[i + 2]) bad++;
      }
    return bad;
  });
  assert.equal(blurred, 0);
  await page.close();
});

// The extent of what is not black on the canvas, in canvas pixels.
function extent(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let x0 = c.width, x1 = -1, y0 = c.height, y1 = -1;
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = (y * c.width + x) * 4;
        if (d[i] | d[i + 1] | d[i + 2]) {
          x0 = Math.min(x0, x);
          x1 = Math.max(x1, x);
          y0 = Math.min(y0, y);
          y1 = Math.max(y1, y);
        }
      }
    return [x1 - x0 + 1, y1 - y0 + 1, c.width];
  });
}

// The page's window resized while the program waits: the picture comes back
// at the new size with no input, at a whole multiple, or filling it with fit.
test('a resized page shows the same picture again at once, whole-multiple or fit', async (t) => {
  const ref = site.nativeFrames('veltmoor');
  // The canvas becomes 1320x1000: twice the picture, or 2.0625 times with fit.
  for (const [query, scale] of [['', 2], ['?scale=fit', 1320 / 640]]) {
    await t.test(query || 'integer', async () => {
      const page = await browser.newPage();
      await page.setViewport({width: 640, height: 508, deviceScaleFactor: 1});
      await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8'));
      await page.goto(server.base + 'veltmoor.html' + query, {waitUntil: 'load'});
      await site.until(page, (h) => window.orsFrames.some((f) => f.hash === h), 20000, 'the contents', ref.contents);
      await site.rest(page);
      const before = (await extent(page)).slice(0, 2);
      await page.setViewport({width: 1320, height: 1028, deviceScaleFactor: 1});
      await site.until(page, () => document.getElementById('screen').width === 1320, 20000, 'the new size');
      const want = before.map((n) => Math.round(n * scale));
      let got;
      const end = Date.now() + 20000;
      do {
        got = await extent(page);
      } while ((Math.abs(got[0] - want[0]) > 3 || Math.abs(got[1] - want[1]) > 3) && Date.now() < end);
      assert.ok(Math.abs(got[0] - want[0]) <= 3 && Math.abs(got[1] - want[1]) <= 3, `${got} against ${want}`);
      await page.close();
    });
  }
});

// A phone has no window to size to the picture: as in full screen on the
// desktop, the picture fills the page's width (a whole multiple would leave
// a 1170-pixel screen with a 640-pixel picture), unless ?scale= says otherwise
// (2: twice 640 CSS pixels, the page scrolling).
// The book reader's window reaches both edges of its picture.
test('on a phone the picture fills the width of the page', async () => {
  for (const [query, across] of [['', 390 * 3], ['?scale=2', 1280 * 3]]) {
    const page = await browser.newPage();
    await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true});
    await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8'));
    await page.goto(server.base + 'leafmere.html' + query, {waitUntil: 'load'});
    await site.rest(page);
    const [w] = await extent(page);
    assert.ok(Math.abs(w - across) <= 3, `${query || 'default'}: ${w} pixels across, not ${across}`);
    await page.close();
  }
});
