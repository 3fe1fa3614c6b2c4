// The magazine in headless Chromium driven as a person would: mouse, wheel,
// touch, keys; the tune playing; the screen shot, the print job and the
// copied text arriving where the browser puts them. No request leaves the
// site's origin.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
// The page's bar is 28 CSS pixels; a 640x520 page letterboxes the 640x480
// picture 6 pixels below it.
const TOP = 34;
const at = (x, y) => [x, y + TOP];

let server, browser, downloads;

before(async () => {
  server = await site.serve();
  browser = await site.launch();
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-web-downloads-'));
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function start(query = '', touch = false) {
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1, hasTouch: touch});
  await page.evaluateOnNewDocument(PROBE);
  page.foreign = [];
  page.on('request', (r) => {
    if (!r.url().startsWith(server.origin) && !/^(data|blob):/.test(r.url())) page.foreign.push(r.url());
  });
  const client = await page.target().createCDPSession();
  await client.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  await page.goto(server.base + 'veltmoor.html' + query, {waitUntil: 'load'});
  await rest(page);
  return page;
}

// Until the program has presented nothing for a while: it waits for input.
function rest(page, quietMs = 300) {
  return site.rest(page, quietMs);
}

const region = site.region;

// The left part of the article's text area, where the pointer never is.
const TEXT = [40, 60, 295, 330];

async function openReview(page) {
  await page.mouse.click(...at(286, 133));  // the Reviews tab
  await rest(page);
  await page.mouse.click(...at(300, 204));  // its first article
  await rest(page);
  await page.mouse.click(...at(320, 328), {delay: 80});  // View
  await rest(page, 800);
}

test('the wheel scrolls an article, and scrolls it back', async () => {
  const page = await start();
  await openReview(page);
  const top = await region(page, ...TEXT);
  await page.mouse.move(...at(300, 200));
  for (let i = 0; i < 3; i++) await page.mouse.wheel({deltaY: 100});
  await rest(page);
  const down = await region(page, ...TEXT);
  assert.notEqual(down, top, 'three notches down move the text');
  for (let i = 0; i < 3; i++) await page.mouse.wheel({deltaY: -100});
  await rest(page);
  assert.equal(await region(page, ...TEXT), top, 'three notches up bring the top back');
  await page.keyboard.press('PageDown');
  await rest(page);
  assert.notEqual(await region(page, ...TEXT), top, 'Page Down moves the text');
  assert.deepEqual(page.foreign, []);
  await page.close();
});

test('a finger drags an article and taps a list row', async () => {
  const page = await start('', true);
  const list = [190, 198, 432, 330];
  const before = await region(page, ...list);
  // A tap (no hold) after a rest selects the row under the finger.
  await page.touchscreen.tap(...at(300, 244));
  await rest(page);
  assert.notEqual(await region(page, ...list), before, 'the tapped row is selected');
  await openReview(page);
  const top = await region(page, ...TEXT);
  const [x, y] = at(300, 250);
  await page.touchscreen.touchStart(x, y);
  for (let d = 8; d <= 64; d += 8) await page.touchscreen.touchMove(x, y - d);
  await page.touchscreen.touchEnd();
  await rest(page);
  assert.notEqual(await region(page, ...TEXT), top, 'dragging up scrolls the article down');
  await page.touchscreen.touchStart(x, y);
  for (let d = 8; d <= 64; d += 8) await page.touchscreen.touchMove(x, y + d);
  await page.touchscreen.touchEnd();
  await rest(page);
  assert.equal(await region(page, ...TEXT), top, 'dragging back down shows the top again');
  await page.close();
});

test('the tune waits for the first click, then plays: the worklet gets blocks with sound in them', async () => {
  // A browser of its own, looked at without puppeteer's evaluate (which
  // counts as a gesture): one that has seen a gesture lets sound start at once.
  const own = await site.launch();
  const page = await own.newPage();
  await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  const cdp = await page.target().createCDPSession();
  const look = async (expression) =>
    (await cdp.send('Runtime.evaluate', {expression, returnByValue: true, userGesture: false})).result.value;
  await page.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
  for (let i = 0; i < 200 && !(await look('Module.orsRestingSince != null')); i++)
    await new Promise((r) => setTimeout(r, 50));
  assert.equal(await look('Module.orsSoundState()'), 'suspended', 'held back until a gesture');
  assert.equal(await look('Module.orsSoundStats.loud'), 0);
  await page.mouse.click(...at(600, 470));  // on the desk, where a click does nothing else
  const stats = await site.until(page, () => Module.orsSoundStats.loud > 20 && Module.orsSoundStats, 15000,
                                 'sound from the worklet');
  assert.equal(await look('Module.orsSoundState()'), 'running');
  assert.ok(stats.blocks >= stats.loud);
  await own.close();
});

function waitForDownload(suffix, ms = 15000) {
  return site.waitForFile(downloads, suffix, ms);
}

test('Ctrl+F5 downloads the screen as a PNG, printing downloads the job, Ctrl+C copies', async () => {
  const page = await start('?printer=text');  // the text sink; the pdf one in print.test.js
  await browser.defaultBrowserContext().overridePermissions(server.origin, ['clipboard-read', 'clipboard-write',
                                                                            'clipboard-sanitized-write']);
  await page.keyboard.down('Control');
  await page.keyboard.press('F5');
  await page.keyboard.up('Control');
  const png = fs.readFileSync(await waitForDownload('.png'));
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  assert.equal(png.readUInt32BE(16), 640);
  assert.equal(png.readUInt32BE(20), 480);

  await openReview(page);
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  const copied = await site.until(page, async () => (await navigator.clipboard.readText()) || false, 10000,
                                  'the clipboard');
  assert.ok(copied.split('\n').length > 20, 'the article is on the clipboard');

  await page.mouse.click(...at(185, 380), {delay: 80});  // Print
  await rest(page);
  await page.mouse.click(...at(245, 288), {delay: 80});  // Yes
  const printed = fs.readFileSync(await waitForDownload('.txt', 30000), 'utf8');
  const firstLine = copied.split('\n').find((l) => l.trim());
  assert.ok(printed.includes(firstLine.trim()), 'the job holds the article');
  assert.deepEqual(page.foreign, []);
  await page.close();
});

// Typing as the desktop's window takes it: a key that types a character
// sends that character (with its key's place), a dead key sends nothing of
// its own and the letter after it the composed character, an input method
// sends its text once, when it is committed, and nothing for the keys it
// took meanwhile. Neither program has a free-text field, so what is checked
// is what the page queues for the program; the program turns those
// characters into code page 437 as the desktop does (tests/sdl/keymap_test).
test('dead keys and an input method give the program the composed text once', async (t) => {
  const page = await start();
  // The page's keys go to the program from its start.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keys');
  const cdp = await page.createCDPSession();
  const key = (type, key, code, vk, text) =>
    cdp.send('Input.dispatchKeyEvent', {type, key, code, windowsVirtualKeyCode: vk, text, unmodifiedText: text});
  const press = async (k, code, vk, text) => {
    await key('keyDown', k, code, vk, text);
    await key('keyUp', k, code, vk);
  };
  const usage = {KeyE: 8, KeyN: 17, KeyA: 4, Quote: 52, Enter: 40};
  const cases = [
    ['a plain letter', async () => press('a', 'KeyA', 65, 'a'), [[6, 0x61, usage.KeyA]]],
    ['a dead acute, then e', async () => {
      await press('Dead', 'Quote', 222);
      await press('é', 'KeyE', 69, 'é');
    }, [[6, 0xe9, usage.KeyE]]],
    ['an input method composing n, then ñ, committed', async () => {
      // The keys it takes arrive as key 229 while it composes.
      await key('keyDown', 'Process', 'KeyN', 229);
      await cdp.send('Input.imeSetComposition', {text: 'n', selectionStart: 1, selectionEnd: 1});
      await key('keyUp', 'n', 'KeyN', 78);
      await cdp.send('Input.imeSetComposition', {text: 'ñ', selectionStart: 1, selectionEnd: 1});
      await key('keyDown', 'Process', 'Enter', 229);
      await cdp.send('Input.insertText', {text: 'ñ'});
      await key('keyUp', 'Enter', 'Enter', 13);
    }, [[6, 0xf1, usage.Enter]]],
    ['text put in at once', async () => cdp.send('Input.insertText', {text: 'ü€'}), [[6, 0xfc], [6, 0x20ac]]],
    ['Enter itself', async () => press('Enter', 'Enter', 13, '\r'), [[5, usage.Enter, 0]]],
  ];
  await page.evaluate(() => {
    const queue = Module.orsInput;
    window.queued = [];
    Module.orsInput = (...e) => {
      window.queued.push(e);
      return queue(...e);
    };
  });
  for (const [what, typing, want] of cases) {
    await t.test(what, async () => {
      await page.evaluate(() => (window.queued = []));
      await typing();
      await new Promise((r) => setTimeout(r, 100));
      const got = (await page.evaluate(() => window.queued)).filter((e) => e[0] === 5 || e[0] === 6);
      assert.deepEqual(got.map((e, i) => e.slice(0, want[i] ? want[i].length : 3)), want);
    });
  }
  await page.close();
});
