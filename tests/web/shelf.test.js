// The chooser's search over the demos and the kept sets: a word finds its
// article or chapter and the hit's link opens the program there (as the
// #open= link does), a word of a kept set opens that set, accents need not
// be typed, a snippet is text, the keys reach it all, a changed set is read
// again, a broken set is one line, a deleted one leaves the index, the
// shelf's part is fetched only when the search is used, never by the
// programs' pages, and reading a kept set writes nothing into it.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const MKARCHIVE = process.env.ORS_MKARCHIVE || path.join(site.SITE, '..', 'host', 'tools', 'archive', 'mkarchive');
const SOURCE = process.env.ORS_SOURCE_DIR || path.join(__dirname, '..', '..');
const SHELF_PART = /\/shelf\.[0-9a-f]{10}\.(js|wasm)$/;

let server, browser, tmp, fixture, changed, keptKey;

before(async () => {
  // The demo issue with a word no demo has, an accented one (Café is
  // "Caf\x82" in the code page) and what would be markup in its editor's article.
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-web-shelf-'));
  const issue = path.join(tmp, 'issue');
  fs.cpSync(path.join(SOURCE, 'demo', 'magazine'), issue, {recursive: true});
  for (const state of ['VMRUN.INI', 'VM.INI', 'GUI.INI']) fs.rmSync(path.join(issue, state), {force: true});
  const article = path.join(issue, 'AWORDFRO.TXT');
  fs.writeFileSync(article, Buffer.concat([fs.readFileSync(article),
                                           Buffer.from('\r\nThe <b>zeppelinwright</b> met us at the Caf\x82 Lantern.\r\n',
                                                                       'latin1')]));
  fixture = path.join(tmp, 'winter.zip');
  execFileSync(MKARCHIVE, ['--format=zip', '--prefix=winter/', fixture, issue]);
  // The same set with another word, as if its file had been written again.
  fs.writeFileSync(article, fs.readFileSync(article, 'latin1').replace('zeppelinwright', 'dirigiblesmith'), 'latin1');
  changed = path.join(tmp, 'changed.zip');
  execFileSync(MKARCHIVE, ['--format=zip', '--prefix=winter/', changed, issue]);
  server = await site.serve();
  browser = await site.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

const tab = (url) => site.probed(browser, url);

// The hits for words in the chooser: link, title, set, the snippet's marks.
async function search(p, words) {
  await p.click('#words', {clickCount: 3});
  await p.keyboard.press('Backspace');
  await p.type('#words', words);
  await p.keyboard.press('Enter');
  await site.until(p, (w) => window.orsShelf.state === 'ready' &&
                             document.getElementById('search-status').textContent.includes('“' + w + '”'),
                   60000, 'the hits for ' + words, words);
  return p.$$eval('#hits li', (li) => li.map((e) => ({
    href: e.querySelector('a').getAttribute('href'),
    title: e.querySelector('a').textContent,
    text: e.textContent,
    marks: Array.from(e.querySelectorAll('mark')).map((m) => m.textContent),
    markup: e.querySelector('.snippet').innerHTML,
  })));
}

// The program's last picture once a link's steps are done (open.test.js).
async function reached(p) {
  await site.rest(p, 1500);
  return p.evaluate(() => {
    const f = window.orsFrames.filter((x) => x.hash);
    return f[f.length - 1].hash;
  });
}
async function follow(url) {
  const p = await tab(url);
  const last = await reached(p);
  const logs = p.logs.join('\n');
  await p.close();
  return {last, logs};
}

test('the shelf part is fetched by the chooser only when the search is used, never by the programs', async () => {
  const before = server.requests.length;
  for (const page of ['veltmoor.html', 'leafmere.html']) {
    const p = await tab(server.base + page + '?offline=off');
    await site.rest(p);
    await p.close();
  }
  const c = await tab(server.base + '?offline=off');
  // The lists and their links are there without it.
  assert.deepEqual(await c.$$eval('#demos a', (a) => a.map((e) => e.getAttribute('href'))),
                   ['veltmoor.html', 'leafmere.html']);
  await new Promise((r) => setTimeout(r, 1000));
  assert.deepEqual(server.requests.slice(before).filter((r) => SHELF_PART.test(r)), []);
  await c.focus('#words');
  await site.until(c, () => window.orsShelf.state === 'ready', 60000, 'the search ready');
  const fetched = server.requests.slice(before).filter((r) => SHELF_PART.test(r)).map((r) => r.split('.').pop());
  assert.deepEqual(fetched.sort(), ['js', 'wasm']);
  await c.close();
});

test('without the shelf part the lists still open the sets, the search says why, and tries again', async () => {
  const p = await browser.newPage();
  await p.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  let blocked = true;
  await p.setRequestInterception(true);
  p.on('request', (r) => (blocked && SHELF_PART.test(new URL(r.url()).pathname) ? r.abort() : r.continue()));
  await p.goto(server.base + '?offline=off', {waitUntil: 'load'});
  await p.type('#words', 'stacking');
  await p.keyboard.press('Enter');
  const said = await site.until(p, () => /cannot run here/.test(document.getElementById('search-status').textContent) &&
                                         document.getElementById('search-status').textContent, 20000, 'the word');
  assert.match(said, /shelf\.js could not be fetched/);
  assert.equal(await p.$$eval('#hits li', (li) => li.length), 0);
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}), p.click('#demos a[href="leafmere.html"]')]);
  assert.equal(new URL(p.url()).pathname.split('/').pop(), 'leafmere.html');
  await p.goBack({waitUntil: 'load'});
  blocked = false;
  const hits = await search(p, 'stacking');
  assert.ok(hits.some((h) => h.href === 'veltmoor.html#open=BRICKCOD'), JSON.stringify(hits));
  await p.close();
});

const DEMO_WORDS = [
  {name: 'an article of the demo issue', words: 'stacking', href: 'veltmoor.html#open=BRICKCOD', mark: 'stacking'},
  {name: 'a chapter of the demo books', words: 'parsnips', href: 'leafmere.html#open=001:5', mark: 'Parsnips'},
];
for (const c of DEMO_WORDS) {
  test(`a word finds ${c.name}, and its link opens it there`, async () => {
    const p = await tab(server.base + '?offline=off');
    const hits = await search(p, c.words);
    assert.equal(hits.length, 1, JSON.stringify(hits));
    assert.equal(hits[0].href, c.href);
    assert.deepEqual(hits[0].marks.map((m) => m.toLowerCase()), [c.mark.toLowerCase()]);
    // The hit's link, followed from the chooser, reaches what #open= reaches.
    await Promise.all([p.waitForNavigation({waitUntil: 'load'}), p.click('#hits a')]);
    const viaHit = await reached(p);
    const direct = await follow(server.base + c.href.replace('#', '?offline=off#'));
    assert.equal(viaHit, direct.last);
    assert.doesNotMatch(p.logs.join('\n'), /--open=.*:/, 'the entry was said to be missing');
    await p.close();
  });
}

test('the search field and its hits are reached with Tab, and Enter opens a hit', async () => {
  const p = await tab(server.base + '?offline=off');
  await p.keyboard.press('Tab');
  assert.equal(await p.evaluate(() => document.activeElement.id), 'words', 'the first stop is the search field');
  await p.keyboard.type('parsnips');
  await p.keyboard.press('Enter');
  await site.until(p, () => document.querySelectorAll('#hits a').length === 1, 60000, 'the hit');
  await p.keyboard.press('Tab');  // the Search button
  await p.keyboard.press('Tab');
  assert.equal(await p.evaluate(() => document.activeElement.getAttribute('href')), 'leafmere.html#open=001:5');
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}), p.keyboard.press('Enter')]);
  assert.match(p.url(), /\/leafmere\.html#open=001:5$/);
  await p.close();
});

// The files a set's database holds with their times and bytes, read as the
// page's file system stores them.
const snapshot = (p, key) => p.evaluate((name) => new Promise((done, failed) => {
  const r = indexedDB.open(name);
  r.onsuccess = () => {
    const db = r.result, store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
    const keys = store.getAllKeys(), values = store.getAll();
    values.onsuccess = () => {
      db.close();
      done(keys.result.map((k, i) => {
        const v = values.result[i];
        let h = 2166136261 >>> 0;
        for (const b of v.contents || []) h = Math.imul(h ^ b, 16777619) >>> 0;
        return [String(k), +v.timestamp, v.mode, h];
      }));
    };
  };
  r.onerror = () => failed(r.error);
}), '/sets/' + key);

test('a kept set: its own word finds it, accents need not be typed, and reading it writes nothing there', async () => {
  const p = await tab(server.base + 'veltmoor.html?set=none-such&offline=off');
  await site.until(p, () => /No data set/.test(document.getElementById('status').textContent), 20000, 'the page');
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}), (await p.$('#open-file')).uploadFile(fixture)]);
  await site.rest(p);
  const key = (keptKey = new URL(p.url()).searchParams.get('set'));
  await p.close();

  const c = await tab(server.base + '?offline=off');
  const stored = await snapshot(c, key);
  assert.ok(stored.some(([k]) => k.endsWith('/data/winter.zip')), JSON.stringify(stored));
  const hits = await search(c, 'zeppelinwright');
  assert.equal(hits.length, 1, JSON.stringify(hits));
  assert.equal(hits[0].href, 'veltmoor.html?set=' + encodeURIComponent(key) + '#open=AWORDFRO');
  // The set as the list of kept sets names it.
  const named = await c.$eval(`#kept a[href="veltmoor.html?set=${key}"]`, (a) => a.textContent);
  assert.ok(hits[0].text.includes(' in ' + named), hits[0].text);
  // What the snippet holds is text, whatever it looks like.
  assert.match(hits[0].text, /<b>zeppelinwright<\/b>/);
  assert.doesNotMatch(hits[0].markup.replace(/<\/?mark>/g, ''), /</, hits[0].markup);
  const cafe = await search(c, 'cafe lantern');
  assert.equal(cafe.length, 1, JSON.stringify(cafe));
  assert.deepEqual(cafe[0].marks, ['Café', 'Lantern']);
  assert.deepEqual(await snapshot(c, key), stored, 'the set is as it was');

  await Promise.all([c.waitForNavigation({waitUntil: 'load'}), c.click('#hits a')]);
  const viaHit = await reached(c);
  const start = await follow(server.base + 'veltmoor.html?offline=off&set=' + key);
  assert.notEqual(viaHit, start.last, 'the link left the program on its first screen');
  assert.doesNotMatch(c.logs.join('\n'), /--open=AWORDFRO:/, 'the entry was said to be missing');
  await c.close();
});

test('a kept set whose files changed is read again', async () => {
  const p = await tab(server.base + '?offline=off');
  assert.equal((await search(p, 'zeppelinwright')).length, 1);
  await p.evaluate((name, bytes) => new Promise((done, failed) => {
    const r = indexedDB.open(name);
    r.onsuccess = () => {
      const db = r.result, t = db.transaction('FILE_DATA', 'readwrite'), s = t.objectStore('FILE_DATA');
      const at = name + '/data/winter.zip', g = s.get(at);
      g.onsuccess = () => s.put({...g.result, timestamp: new Date(), contents: new Uint8Array(bytes)}, at);
      t.oncomplete = () => {
        db.close();
        done();
      };
      t.onerror = () => failed(t.error);
    };
  }), '/sets/' + keptKey, Array.from(fs.readFileSync(changed)));
  await p.reload({waitUntil: 'load'});
  assert.deepEqual(await search(p, 'zeppelinwright'), []);
  const hits = await search(p, 'dirigiblesmith');
  assert.equal(hits.length, 1, JSON.stringify(hits));
  assert.equal(hits[0].href, 'veltmoor.html?set=' + encodeURIComponent(keptKey) + '#open=AWORDFRO');
  await p.close();
});

// A set whose database holds a damaged archive (as no page keeps one, made
// here): one line, and every other set is searched.
const keepBroken = (p) => p.evaluate(() => new Promise((done, failed) => {
  const name = '/sets/broken-0000', r = indexedDB.open(name, 21);
  r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
  r.onsuccess = () => {
    const db = r.result, t = db.transaction('FILE_DATA', 'readwrite'), s = t.objectStore('FILE_DATA');
    const now = new Date();
    s.put({timestamp: now, mode: 16877}, name + '/data');
    s.put({timestamp: now, mode: 33188, contents: new TextEncoder().encode('broken.zip')}, name + '/open');
    s.put({timestamp: now, mode: 33188, contents: new TextEncoder().encode('PK\u0003\u0004 not a zip at all')},
          name + '/data/broken.zip');
    t.oncomplete = () => {
      db.close();
      OrsKept.update('broken-0000', {program: 'veltmoor', name: 'broken.zip', title: 'broken.zip', size: 30})
        .then(done, failed);
    };
  };
  r.onerror = () => failed(r.error);
}));

test('a broken set is one line, the rest searched; a deleted set leaves the index', async () => {
  const p = await tab(server.base + '?offline=off');
  await keepBroken(p);
  const hits = await search(p, 'stacking');
  assert.ok(hits.some((h) => h.href === 'veltmoor.html#open=BRICKCOD'), JSON.stringify(hits));
  const said = await p.$eval('#search-status', (e) => e.textContent);
  assert.equal(said.match(/could not be read/g).length, 1, said);
  assert.match(said, /broken\.zip could not be read for the search: .*archive/);

  // Deleted from the list: its hits go with it.
  const rows = await p.$$eval('#kept li', (li) => li.map((e) => e.textContent));
  const winter = rows.findIndex((r) => r.includes('winter.zip'));
  assert.ok(winter >= 0, rows.join('\n'));
  await (await p.$$('#kept li button'))[winter].click();
  await site.until(p, () => /^Deleted /.test(document.getElementById('kept-status').textContent), 10000, 'the delete');
  assert.deepEqual(await search(p, 'dirigiblesmith'), []);
  await p.close();
});

test('a second visit reads nothing again: the index is kept with each set\'s stamp', async () => {
  const before = server.requests.length;
  const p = await tab(server.base + '?offline=off');
  const hits = await search(p, 'parsnips');
  assert.equal(hits.length, 1);
  const read = server.requests.slice(before).filter((r) => /-demo\.zip$/.test(r));
  assert.deepEqual(read, [], 'a demo read again');
  await p.close();
});

test('after a first visit the search works offline', async () => {
  const b = await site.launch(null, {serviceWorkers: true});
  try {
    const p = await b.newPage();
    await p.goto(server.base, {waitUntil: 'load'});
    await site.until(p, () => navigator.serviceWorker.controller, 20000, 'the offline worker');
    p.logs = [];
    await search(p, 'stacking');
    await site.until(p, () => window.orsShelf.offline === 'kept', 20000, 'the shelf kept offline');
    const cdp = await p.target().createCDPSession();
    await cdp.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: 0,
                                                        uploadThroughput: 0});
    await p.reload({waitUntil: 'load'});
    const hits = await search(p, 'parsnips');
    assert.equal(hits.length, 1, JSON.stringify(hits));
    await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1,
                                                        uploadThroughput: -1});
  } finally {
    await b.close();
  }
});
