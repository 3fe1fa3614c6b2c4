// The data sets kept in the browser, with several tabs: two tabs on two
// sets keep both through an exit and a reload, a second tab on one set works
// on a copy and writes nothing, a refused archive is not kept, and the
// chooser lists what is kept and deletes it.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const TOP = 34;  // the page's bar and the letterbox above the 640x480 picture
const DEMO = path.join(site.SITE, 'veltmoor-demo.zip');

let server, browser, ref, tmp;

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-web-library-'));
  for (const name of ['first.zip', 'second.zip', 'third.zip']) fs.copyFileSync(DEMO, path.join(tmp, name));
  fs.writeFileSync(path.join(tmp, 'broken.zip'), Buffer.concat([Buffer.from('PK\u0003\u0004'), Buffer.alloc(300, 0x5a)]));
  server = await site.serve();
  browser = await site.launch();
  ref = site.nativeFrames('veltmoor');
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

const tab = (url) => site.probed(browser, url);

const onContents = (p) =>
  site.until(p, (h) => window.orsFrames.some((f) => f.hash === h), 30000, 'the contents screen', ref.contents);

// A tab that opens an archive of tmp through the archive control.
async function opened(name) {
  const p = await tab(server.base + 'veltmoor.html?set=none-such');
  await site.until(p, () => /No data set/.test(document.getElementById('status').textContent), 20000, 'the page');
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}), (await p.$('#open-file')).uploadFile(path.join(tmp, name))]);
  return p;
}

// The magazine's own files in the overlay of the set the tab runs.
const overlay = (p) => p.evaluate(() => {
  const FS = Module.FS, base = Module.orsSet.path + '/state/veltmoor/overlays';
  if (!FS.analyzePath(base).exists) return {};
  const out = {};
  for (const d of FS.readdir(base).filter((n) => n !== '.' && n !== '..'))
    for (const n of FS.readdir(base + '/' + d))
      if (n !== '.' && n !== '..') out[n] = FS.readFile(base + '/' + d + '/' + n, {encoding: 'utf8'});
  return out;
});
const chooseQuality = async (p) => {
  await p.mouse.click(322, 430 + TOP, {delay: 80});  // the first quality button
  await site.rest(p);
};
const exitProgram = async (p) => {
  await p.mouse.click(225, 418 + TOP, {delay: 80});
  await site.rest(p);
  await p.mouse.click(270, 288 + TOP, {delay: 80});
  await site.until(p, () => Module.orsExit === 0, 20000, 'the end of the program');
};
const kept = (p) => p.evaluate(() => OrsKept.list().then((all) => all.map((r) => r.key).sort()));
const databases = (p) => p.evaluate(() => indexedDB.databases().then((all) => all.map((d) => d.name).sort()));
const keyOf = (p) => new URL(p.url()).searchParams.get('set');

test('two tabs on two sets keep both through an exit and a reload', async () => {
  const a = await opened('first.zip');
  await onContents(a);
  const b = await opened('second.zip');
  await onContents(b);
  const [keyA, keyB] = [keyOf(a), keyOf(b)];
  assert.ok(keyA && keyB && keyA !== keyB, `${keyA} ${keyB}`);
  await chooseQuality(a);
  await chooseQuality(b);
  const chosenB = (await overlay(b))['VM.INI'];
  assert.ok(chosenB && chosenB.trim(), 'the choice is written');
  // Both end the normal way (each set written as its program ends; a reload
  // of a running program is a crash, which drops the choice), then reload.
  await exitProgram(a);
  await exitProgram(b);
  await new Promise((r) => setTimeout(r, 500));
  await b.reload({waitUntil: 'load'});
  await onContents(b);
  await a.reload({waitUntil: 'load'});
  await onContents(a);
  assert.ok((await overlay(a))['VM.INI'], 'the first keeps its choice');
  assert.equal((await overlay(b))['VM.INI'], chosenB, 'the second keeps its choice');
  const all = await kept(a);
  assert.ok(all.includes(keyA) && all.includes(keyB), JSON.stringify(all));
  const dbs = await databases(a);
  assert.ok(dbs.includes('/sets/' + keyA) && dbs.includes('/sets/' + keyB), JSON.stringify(dbs));

  // The chooser lists both, by name and size, and deletes one; one open in a
  // tab is not deleted under it.
  const c = await tab(server.base);
  await site.until(c, () => document.querySelectorAll('#kept li').length >= 2, 10000, 'the list');
  const rows = await c.$$eval('#kept li', (li) => li.map((e) => e.textContent));
  for (const name of ['first.zip', 'second.zip'])
    assert.ok(rows.some((r) => r.includes(name) && /\d+ kB|MB/.test(r) && /last opened/.test(r)), rows.join('\n'));
  await b.close();
  await site.until(c, (k) => navigator.locks.query().then((q) => !q.held.some((l) => l.name === 'ors-set:' + k)),
                   10000, 'the closed tab to let go of its set', keyB);
  const del = async (name) => {
    const i = (await c.$$eval('#kept li', (li) => li.map((e) => e.textContent))).findIndex((r) => r.includes(name));
    await c.$eval('#kept-status', (e) => (e.textContent = ''));
    await (await c.$$('#kept li button'))[i].click();
    return site.until(c, () => document.getElementById('kept-status').textContent, 10000, 'the word');
  };
  assert.match(await del('first.zip'), /Could not delete .*open in another tab/);
  assert.match(await del('second.zip'), /^Deleted /);
  await site.until(c, () => document.querySelectorAll('#kept li').length === 1, 10000, 'the list after');
  assert.ok(!(await databases(c)).includes('/sets/' + keyB), 'its database is gone');
  await a.close();
  await c.close();
});

// The files the set's database holds (IndexedDB, as the page's file system
// stores them), read without mounting it.
const stored = (p, key) => p.evaluate((name) => new Promise((done, failed) => {
  const r = indexedDB.open(name);
  r.onsuccess = () => {
    const db = r.result, g = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA').getAllKeys();
    g.onsuccess = () => {
      db.close();
      done(g.result.map(String));
    };
  };
  r.onerror = () => failed(r.error);
}), '/sets/' + key);

test('a second tab on one set works on a copy and writes nothing', async () => {
  const a = await opened('third.zip');
  await onContents(a);
  await site.rest(a);
  const key = keyOf(a);
  const b = await tab(server.base + 'veltmoor.html?set=' + key);
  await onContents(b);
  assert.match(await b.$eval('#status', (e) => e.textContent), /open in another tab too: this tab works on a copy/);
  await chooseQuality(b);
  assert.ok((await overlay(b))['VM.INI'], 'the copy has the choice');
  await exitProgram(b);
  await new Promise((r) => setTimeout(r, 500));
  assert.ok(!(await stored(a, key)).some((f) => f.endsWith('/VM.INI')), 'the copy wrote nothing');
  await b.close();
  // The first tab, the owner, writes its own choice.
  assert.equal(await a.$eval('#status', (e) => e.textContent), '', 'the first tab is the owner');
  await chooseQuality(a);
  await site.until(a, () => true, 1000);
  const files = await stored(a, key);
  assert.ok(files.some((f) => f.endsWith('/VM.INI')), files.join('\n'));
  await a.close();
});

test('a refused archive is not kept', async () => {
  const p = await opened('broken.zip');
  const said = await site.until(p, () => Module.orsExit !== undefined && document.getElementById('status').textContent,
                                20000, 'the refusal');
  assert.match(said, /^Veltmoor cannot start: broken\.zip: cannot read it as an archive: .* It is not kept in this browser\./);
  assert.equal(new URL(p.url()).searchParams.get('set'), null, 'the address names no set');
  await site.until(p, () => indexedDB.databases().then((all) => !all.some((d) => /broken/.test(d.name))), 10000,
                   'the database gone');
  assert.ok(!(await kept(p)).some((k) => /broken/.test(k)));
  await p.close();
});

// A set kept before each set had a database of its own: all of it in one
// ("/persist", as the page's file system stored it). Its link still opens
// it, with its drive C:, and from then on it is a set of its own.
test('a set kept in the earlier single database still opens, and is listed', async () => {
  const key = 'old.zip-1234abcd';
  const p = await tab(server.base + 'index.html');
  await p.evaluate((key) => fetch('veltmoor-demo.zip').then((r) => r.arrayBuffer()).then((zip) => new Promise((done, failed) => {
    const r = indexedDB.open('/persist', 21);
    r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', {unique: false});
    r.onerror = () => failed(r.error);
    r.onsuccess = () => {
      const db = r.result, t = db.transaction('FILE_DATA', 'readwrite'), s = t.objectStore('FILE_DATA');
      const dir = {timestamp: new Date(), mode: 16877}, file = (bytes) => ({timestamp: new Date(), mode: 33188, contents: bytes});
      for (const d of ['/persist', '/persist/sets', '/persist/sets/' + key, '/persist/c', '/persist/c/set-' + key]) s.put(dir, d);
      s.put(file(new Uint8Array(zip)), '/persist/sets/' + key + '/old.zip');
      s.put(file(new TextEncoder().encode('old.zip')), '/persist/sets/' + key + '.open');
      s.put(file(new TextEncoder().encode('kept on drive C:')), '/persist/c/set-' + key + '/NOTE.TXT');
      t.oncomplete = () => {
        db.close();
        done();
      };
    };
  })), key);
  await p.goto(server.base + 'veltmoor.html?set=' + key, {waitUntil: 'load'});
  await onContents(p);
  assert.equal(await p.evaluate(() => Module.orsDataName), 'old.zip');
  assert.equal(await p.evaluate(() => Module.FS.readFile(Module.orsSet.path + '/c/NOTE.TXT', {encoding: 'utf8'})),
               'kept on drive C:');
  assert.ok((await stored(p, key)).includes('/sets/' + key + '/data/old.zip'), 'in its own database now');
  assert.ok((await kept(p)).includes(key), 'listed');
  await p.close();
});
