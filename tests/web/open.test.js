// Links to an article or a chapter: #open=ENTRY reaches it as the reader
// would (the programs' --open), and an entry that is not there is one line
// and the normal start.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

let server, browser;
const refs = {};

before(async () => {
  server = await site.serve();
  browser = await site.launch();
  refs.veltmoor = site.nativeFrames('veltmoor');
  refs.leafmere = site.nativeFrames('leafmere');
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// The program at rest after the link, its last picture and its terminal.
async function follow(program, hash) {
  const page = await site.probed(browser, server.base + program + '.html?offline=off' + hash);
  // Every step the link gives it (one at each of its rests), then quiet.
  await site.rest(page, 1500);
  const frames = await page.evaluate(() => window.orsFrames.filter((f) => f.hash));
  await page.close();
  return {last: frames[frames.length - 1].hash, logs: page.logs.join('\n')};
}

const cases = [
  {name: 'an article of the magazine', program: 'veltmoor', hash: '#open=BRICKCOD', reached: true},
  {name: 'a chapter of a book', program: 'leafmere', hash: '#open=001:3', reached: true},
  {name: 'a book', program: 'leafmere', hash: '#open=001', reached: true},
  {name: 'an article that is not there', program: 'veltmoor', hash: '#open=NOPE', reached: false},
  {name: 'a book that is not there', program: 'leafmere', hash: '#open=999', reached: false},
];

for (const c of cases) {
  test(`#open= ${c.name}`, async () => {
    const r = await follow(c.program, c.hash);
    const entry = c.hash.slice('#open='.length);
    if (c.reached) {
      assert.notEqual(r.last, refs[c.program].contents, 'the link left the program on its first screen');
      assert.doesNotMatch(r.logs, new RegExp('--open=' + entry + ':'), 'the entry was said to be missing');
    } else {
      assert.equal(r.last, refs[c.program].contents, 'a missing entry is the normal start');
      assert.match(r.logs, new RegExp('--open=' + entry + ':'), 'a missing entry is said in one line');
    }
  });
}

// The address follows the reader: #open= of what is open, replaced in place
// (no history entry, no reload), the query kept, so it can be copied and
// shared; ?address=off leaves it as it was loaded.
const TOP = 34;  // the bar, and the 640x520 page's letterbox above the picture

async function start(url) {
  const page = await site.probed(browser, url);
  await site.rest(page, 1500);
  return page;
}

async function clicks(page, points) {
  for (const [x, y] of points) {
    await page.mouse.click(x, y + TOP, {delay: 80});
    await site.rest(page, 300);
  }
}

const address = (page) => page.evaluate(() => ({search: location.search, hash: location.hash, href: location.href,
                                               history: history.length, same: window.orsSamePage === true}));
const lastFrame = (page) => page.evaluate(() => window.orsFrames.filter((f) => f.hash).pop().hash);

// The reader's clicks (where --open gives its own), and the way back to the
// contents screen.
const walks = [
  {name: 'an article', program: 'veltmoor', entry: 'BEHINDTH',
   clicks: [[300, 214], [320, 328]],  // row 2 of the Articles list, View
   back: (page) => page.keyboard.press('Escape')},
  {name: 'a chapter', program: 'leafmere', entry: '001:3',
   clicks: [[300, 209], [500, 97]],  // the first book of the list, the heading of chapter 3
   back: (page) => page.mouse.click(137, 441 + TOP, {delay: 80})},  // the Book tile: the book list
];

for (const w of walks) {
  test(`the address names ${w.name} the reader opened, and opens it again`, async () => {
    const search = '?offline=off&pointer=always';
    const page = await start(server.base + w.program + '.html' + search);
    const before = await address(page);
    assert.equal(before.hash, '');
    await page.evaluate(() => (window.orsSamePage = true));
    await clicks(page, w.clicks);
    const there = await address(page);
    assert.equal(there.hash, '#open=' + w.entry);
    assert.equal(there.search, search, 'the query is kept as it is');
    assert.equal(there.history, before.history, 'no history entry is added');
    assert.ok(there.same, 'the page was not loaded again');
    const reached = await lastFrame(page);

    // The address copied into another tab shows the same screen.
    const again = await start(there.href);
    assert.equal(await lastFrame(again), reached, 'the address opens another screen');
    assert.equal((await address(again)).hash, '#open=' + w.entry);
    await again.close();

    await w.back(page);
    await site.rest(page, 300);
    const back = await address(page);
    assert.equal(back.hash, '', 'back on the contents screen the address names nothing');
    assert.ok(!back.href.includes('#'), back.href);
    assert.equal(back.search, search);
    await page.close();
  });
}

test('?address=off leaves the address as it was loaded', async () => {
  const page = await start(server.base + 'leafmere.html?offline=off&address=off#open=001:3');
  const label = () => page.$eval('#text', (e) => e.getAttribute('aria-label'));
  const opened = await label();
  await clicks(page, [[500, 76]]);  // the heading of chapter 2
  assert.notEqual(await label(), opened, 'the click chose another chapter');
  assert.equal((await address(page)).hash, '#open=001:3');
  await page.close();
});

// Other data opened over an article: the new set starts at its contents, not
// at an entry of the set that was shown.
test('data opened while an article is open starts at its contents screen', async () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-web-open-'));
  execFileSync('python3', ['-m', 'zipfile', '-e', path.join(site.SITE, 'veltmoor-demo.zip'), tmp]);
  const page = await start(server.base + 'veltmoor.html?offline=off#open=AWORDFRO');
  assert.equal((await address(page)).hash, '#open=AWORDFRO');
  await Promise.all([page.waitForNavigation({waitUntil: 'load'}),
                     (await page.$('#open-folder')).uploadFile(path.join(tmp, 'veltmoor-demo'))]);
  const now = new URL(page.url());
  assert.match(now.search, /set=/);
  assert.equal(now.hash, '');
  await site.until(page, (h) => window.orsFrames.some((f) => f.hash === h), 30000, 'the contents screen',
                   refs.veltmoor.contents);
  await site.rest(page, 1000);
  assert.equal(await lastFrame(page), refs.veltmoor.contents);
  await page.close();
  fs.rmSync(tmp, {recursive: true, force: true});
});
