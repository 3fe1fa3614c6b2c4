// The page around the picture: the picture sized to the screen, the size
// control, the pointer on a touch screen, and a clear word at every moment
// (the progress bar, no script, no WebAssembly, errors that wrap and name
// their cause, the Open buttons on the keyboard).
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
const DEMO = fs.readFileSync(path.join(site.SITE, 'veltmoor-demo.zip'));
let server, browser;

before(async () => {
  // A name with a bare % once decoded (?data=issues/100%25.zip).
  server = await site.serve({'/sub/site/issues/100%.zip': DEMO});
  browser = await site.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function newPage(width, height, dpr = 1, touch = false) {
  const p = await browser.newPage();
  await p.setViewport({width, height, deviceScaleFactor: dpr, hasTouch: touch, isMobile: touch});
  await p.evaluateOnNewDocument(PROBE);
  p.logs = [];
  p.on('console', (m) => p.logs.push(m.text()));
  p.on('pageerror', (e) => p.logs.push('page error: ' + e.message));
  return p;
}

// The extent of what is not black on the canvas: [x, y, w, h] in canvas
// pixels, and the canvas's own size.
function extent(p) {
  return p.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let x0 = c.width, x1 = -1, y0 = c.height, y1 = -1;
    for (let y = 0; y < c.height; y++)
      for (let x = 0; x < c.width; x++) {
        const i = (y * c.width + x) * 4;
        if (d[i] | d[i + 1] | d[i + 2]) {
          if (x < x0) x0 = x;
          if (x > x1) x1 = x;
          if (y < y0) y0 = y;
          if (y > y1) y1 = y;
        }
      }
    return {x: x0, y: y0, w: x1 - x0 + 1, h: y1 - y0 + 1, cw: c.width, ch: c.height};
  });
}

// The book reader's picture reaches both edges of its 640x480: its extent is
// the picture's place on the canvas.
async function bookPicture(p, query = '') {
  await p.goto(server.base + 'leafmere.html' + query, {waitUntil: 'load'});
  await site.rest(p);
  return extent(p);
}

// Screens as readers have them (CSS size, device ratio, touch): the picture a
// whole multiple from 2 up (CSS pixels: on a screen of ratio 2, 2 device
// pixels a pixel is 1x), else the sharp fit of the canvas.
test('the picture is sized to the screen: whole from twice up, else the sharp fit', async (t) => {
  const cases = [
    {name: 'laptop 1280x800', w: 1280, h: 800, dpr: 1, touch: false, want: 'fit'},
    {name: 'desktop 1920x969', w: 1920, h: 969, dpr: 1, touch: false, want: 'fit'},  // 941 high: just short of 2
    {name: 'desktop 1920x1080', w: 1920, h: 1080, dpr: 1, touch: false, want: 2},
    {name: 'phone 390x844', w: 390, h: 844, dpr: 3, touch: true, want: 'fit'},
    {name: 'tablet 820x1180', w: 820, h: 1180, dpr: 2, touch: true, want: 'fit'},  // 1.28 CSS pixels a pixel
    {name: 'high-DPI laptop 1920x1200', w: 1920, h: 1200, dpr: 2, touch: false, want: 4},  // 2 CSS pixels
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const p = await newPage(c.w, c.h, c.dpr, c.touch);
      const e = await bookPicture(p);
      if (c.want === 'fit') {
        // 4:3, touching the canvas's edges on one side at least.
        const fitW = Math.min(e.cw, Math.floor((e.ch * 4) / 3));
        assert.ok(Math.abs(e.w - fitW) <= 2, `${e.w} pixels across, the fit is ${fitW}`);
        assert.ok(Math.abs(e.h - (fitW * 3) / 4) <= 2, `${e.h} pixels down`);
        assert.ok(e.w > 640 * Math.max(1, Math.floor(Math.min(e.cw / 640, e.ch / 480))), 'more than the whole multiple');
      } else {
        assert.equal(e.w, 640 * c.want);
        assert.equal(e.h, 480 * c.want);
        assert.equal(e.x, Math.floor((e.cw - e.w) / 2), 'centred');
      }
      await p.close();
    });
  }
});

// 1x and 2x are CSS pixels per pixel (a larger picture scrolls), fit fills
// the page; ?scale= wins over the choice kept from the last visit.
test('the size control: 1x, 2x and fit, kept for the next visit, ?scale= winning', async (t) => {
  const p = await newPage(1280, 800);
  await bookPicture(p);
  const cases = [
    {choose: '1', w: 640, h: 480},
    {choose: '2', w: 1280, h: 960},
    {choose: 'fit', w: Math.floor((772 * 4) / 3), h: 772},
    {choose: 'auto', w: Math.floor((772 * 4) / 3), h: 772},
  ];
  for (const c of cases) {
    await t.test(c.choose, async () => {
      await p.select('#size', c.choose);
      let e;
      const end = Date.now() + 10000;
      do {
        await new Promise((r) => setTimeout(r, 100));
        e = await extent(p);
      } while ((Math.abs(e.w - c.w) > 2 || Math.abs(e.h - c.h) > 2) && Date.now() < end);
      assert.ok(Math.abs(e.w - c.w) <= 2 && Math.abs(e.h - c.h) <= 2, `${e.w}x${e.h} against ${c.w}x${c.h}`);
    });
  }
  await p.select('#size', '1');
  await t.test('kept for the next visit', async () => {
    const e = await bookPicture(p);
    assert.equal(await p.$eval('#size', (s) => s.value), '1');
    assert.equal(e.w, 640);
  });
  await t.test('?scale= wins', async () => {
    const e = await bookPicture(p, '?scale=2');
    assert.equal(await p.$eval('#size', (s) => s.value), '2');
    assert.equal(e.w, 1280);
    const f = await bookPicture(p, '?scale=fit');
    assert.equal(f.h, 772);
  });
  await p.select('#size', 'auto');
  await p.close();
});

test('the full-screen button puts the picture in full screen', async () => {
  const p = await newPage(1280, 800);
  await bookPicture(p);
  await p.click('#fullscreen');
  const got = await site.until(p, () => document.fullscreenElement && document.fullscreenElement.id, 5000, 'full screen');
  assert.equal(got, 'view');
  await p.close();
});

// A touch screen has no pointer: the driver's arrow is not drawn until a
// mouse moves; ?pointer=always draws it. At 640x480 exactly the two pages
// differ only where the arrow is.
test('on a touch screen the pointer is drawn only once a mouse moves', async () => {
  const shot = async (query) => {
    const p = await newPage(640, 508, 1, true);
    await p.goto(server.base + 'veltmoor.html' + query, {waitUntil: 'load'});
    await site.rest(p);
    return p;
  };
  const pixels = (p) => p.evaluate(() => {
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  const bare = await shot(''), drawn = await shot('?pointer=always');
  const a = await pixels(bare), b = await pixels(drawn);
  let x0 = 640, y0 = 480, x1 = -1, y1 = -1;
  for (let i = 0; i < a.length; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
      const x = (i / 4) % 640, y = Math.floor(i / 4 / 640);
      x0 = Math.min(x0, x), x1 = Math.max(x1, x), y0 = Math.min(y0, y), y1 = Math.max(y1, y);
    }
  assert.ok(x1 >= 0, 'the arrow is drawn with ?pointer=always only');
  assert.ok(x1 - x0 < 12 && y1 - y0 < 17, `the pages differ in ${x1 - x0 + 1}x${y1 - y0 + 1} pixels, not just the arrow`);
  // A mouse on the touch screen: the arrow comes.
  await bare.mouse.move(100, 100 + 28);
  await site.rest(bare);
  const moved = await pixels(bare);
  const at = (100 * 640 + 100) * 4;  // the arrow's tip
  assert.deepEqual(moved.slice(at, at + 3), [0, 0, 0], 'the arrow where the mouse is');
  await bare.close();
  await drawn.close();
});

// --- A clear word at every moment.

// The emulated line of a slow connection.
const SLOW = {offline: false, latency: 150, download: (1.6e6 / 8), upload: (1.6e6 / 8)};

test('on a slow line the progress bar is up at once and counts the bytes', async () => {
  const p = await newPage(1280, 800);
  const cdp = await p.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: SLOW.latency,
                                                      downloadThroughput: SLOW.download, uploadThroughput: SLOW.upload});
  const seen = [];
  p.on('console', () => {});
  const t0 = Date.now();
  await p.goto(server.base + 'veltmoor.html', {waitUntil: 'domcontentloaded'});
  // The first paint shows the bar: it is in the page's own markup.
  const paint = await site.until(p, () => {
    const e = performance.getEntriesByType('paint').find((x) => x.name === 'first-contentful-paint');
    const bar = document.querySelector('progress');
    return e && bar && bar.offsetWidth > 0 && {at: e.startTime, text: document.getElementById('loading').textContent};
  }, 20000, 'the first paint');
  assert.ok(paint.at <= 300, `first paint with the bar ${paint.at.toFixed(0)} ms after the navigation`);
  for (let i = 0; i < 3; i++) {
    await new Promise((r) => setTimeout(r, 1500));
    seen.push(await p.evaluate(() => ({text: document.getElementById('progress-text').textContent,
                                       value: document.getElementById('progress').value,
                                       max: document.getElementById('progress').max})));
  }
  assert.match(seen[2].text, /^Fetching Veltmoor: [0-9.]+ (kB|MB) of [0-9.]+ MB …$/, JSON.stringify(seen));
  assert.ok(seen[2].value > seen[0].value && seen[2].value < seen[2].max, JSON.stringify(seen));
  assert.equal(seen[2].max, fs.statSync(site.file('veltmoor.wasm')).size, 'of the whole program');
  console.log(`# first paint with the progress bar: ${paint.at.toFixed(0)} ms (${Date.now() - t0} ms in all so far)`);
  await p.close();
});

test('with no script the page says so; with no WebAssembly the page names it', async (t) => {
  await t.test('no script', async () => {
    const p = await newPage(390, 844);
    await p.setJavaScriptEnabled(false);
    await p.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
    const text = await p.evaluate(() => document.body.innerText);
    assert.match(text, /JavaScript, which is turned off here/);
    await p.close();
  });
  await t.test('no WebAssembly', async () => {
    const p = await newPage(390, 844);
    await p.evaluateOnNewDocument(() => {
      delete window.WebAssembly;
    });
    await p.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
    const said = await site.until(p, () => document.getElementById('status').textContent, 10000, 'the message');
    assert.match(said, /no WebAssembly/);
    assert.equal(await p.$eval('#loading', (e) => e.hidden), true, 'no bar that never moves');
    await p.close();
  });
});

// Each error in full at 390 CSS pixels: the banner wraps, naming the address
// and the likely cause.
test('a failed fetch names its address and cause, the whole of it shown on a phone', async (t) => {
  const cases = [
    {name: 'not found', data: 'issues/missing.zip', said: /^Could not fetch http:\/\/127\.0\.0\.1:\d+\/sub\/site\/issues\/missing\.zip: not found on the server \(404/},
    {name: 'cross-origin', data: 'http://localhost:' + '%PORT%' + '/sub/site/veltmoor-demo.zip',
     said: /^Could not fetch http:\/\/localhost:\d+\/sub\/site\/veltmoor-demo\.zip: the server at http:\/\/localhost:\d+ did not let this page read it \(a cross-origin address needs CORS\)/},
    {name: 'not an address', data: 'http://[bad', said: /is not an address a browser can fetch/},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const p = await newPage(390, 844, 3, true);
      const data = c.data.replace('%PORT%', new URL(server.base).port);
      await p.goto(server.base + 'veltmoor.html?data=' + encodeURIComponent(data), {waitUntil: 'load'});
      const said = await site.until(p, () => document.getElementById('status').textContent, 20000, 'the message');
      assert.match(said, c.said);
      const box = await p.$eval('#status', (e) => {
        const r = e.getBoundingClientRect();
        return {left: r.left, right: r.right, bottom: r.bottom, scroll: e.scrollWidth, client: e.clientWidth,
                scrollH: e.scrollHeight, clientH: e.clientHeight};
      });
      assert.ok(box.left >= 0 && box.right <= 390, `the banner spans ${box.left}..${box.right}`);
      assert.ok(box.scroll <= box.client && box.scrollH <= box.clientH, 'nothing cut');
      assert.ok(box.bottom <= 844);
      await p.close();
    });
  }
});

test('?data= is decoded once: a name with a % in it loads', async () => {
  const p = await newPage(640, 520);
  await p.goto(server.base + 'veltmoor.html?data=issues/100%25.zip', {waitUntil: 'load'});
  await site.rest(p);
  assert.equal(await p.evaluate(() => Module.orsDataName), '100_.zip');
  assert.equal(await p.$eval('#status', (e) => e.textContent), '');
  assert.ok(!p.logs.some((l) => /page error/.test(l)), p.logs.join('\n'));
  await p.close();
});

// From the page's bar (a click on it, or the browser's own Tab into the
// page) Tab goes through the bar's controls; Enter opens the chooser.
test('the Open buttons are reached with Tab and open the file chooser', async () => {
  const p = await newPage(1280, 800);
  await p.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
  await site.rest(p);
  await p.mouse.click(1250, 14);  // the bar's empty end
  const focused = () => p.evaluate(() => document.activeElement.tagName + ':' + document.activeElement.textContent.trim());
  await p.keyboard.press('Tab');
  assert.equal(await focused(), 'A:Veltmoor');
  await p.keyboard.press('Tab');
  assert.equal(await focused(), 'BUTTON:Open archive…');
  // The chooser's interception is on before the key (puppeteer turns it on
  // as the wait begins).
  const choosing = p.waitForFileChooser({timeout: 15000});
  await new Promise((r) => setTimeout(r, 200));
  await p.keyboard.press('Enter');
  const chooser = await choosing;
  assert.equal(chooser.isMultiple(), false);
  await chooser.cancel();
  await p.keyboard.press('Tab');
  assert.equal(await focused(), 'BUTTON:Open folder…');
  const label = await p.evaluate(() => document.activeElement.textContent);
  assert.equal(label, 'Open folder…', 'a screen reader names it by its text');
  await p.close();
});
