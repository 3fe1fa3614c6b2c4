// Offline and the site's conventions: a second visit with no network (the
// pages, the program, the demo and a kept set), hashed names with a .gz
// beside every file, the icon and the manifest, the mute control.
'use strict';

const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const {test, before, after} = require('node:test');
const site = require('./site.js');

let server, browser, ref;

before(async () => {
  server = await site.serve();
  browser = await site.launch(undefined, {serviceWorkers: true});
  ref = site.nativeFrames('veltmoor');
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

const tab = (url) => site.probed(browser, url);
const onContents = (p) =>
  site.until(p, (h) => window.orsFrames.some((f) => f.hash === h), 30000, 'the contents screen', ref.contents);

test('a second visit works with no network: the demo, a kept set, the chooser', async () => {
  const p = await tab(server.base + 'veltmoor.html');
  await onContents(p);
  await site.until(p, () => Module.orsOffline === 'kept', 20000, 'the offline copy');
  // An archive of the reader's own, kept, while the network is there.
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}),
                     (await p.$('#open-file')).uploadFile(path.join(site.SITE, 'veltmoor-demo.zip'))]);
  await onContents(p);
  const kept = p.url();
  await site.until(p, () => Module.orsOffline === 'kept', 20000, 'the offline copy');
  // No network for the page, nor for the worker that answers it.
  await p.setOfflineMode(true);
  const worker = await browser.waitForTarget((t) => t.type() === 'service_worker');
  const cdp = await worker.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {offline: true, latency: 0, downloadThroughput: -1,
                                                      uploadThroughput: -1});
  const asked = server.requests.length;
  for (const url of [server.base + 'veltmoor.html', kept]) {
    await p.goto(url, {waitUntil: 'load'});
    await onContents(p);
  }
  await p.goto(server.base, {waitUntil: 'load'});
  assert.match(await p.$eval('h1', (e) => e.textContent), /Veltmoor and Leafmere/);
  await site.until(p, () => document.querySelectorAll('#kept li').length === 1, 10000, 'the kept set listed');
  assert.equal(server.requests.length, asked, 'nothing reached the server');
  await p.setOfflineMode(false);
  await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 0, downloadThroughput: -1,
                                                      uploadThroughput: -1});
  await p.close();
});

test('file names carry their hash, and every file has its .gz beside it', () => {
  const names = JSON.parse(fs.readFileSync(path.join(site.SITE, 'files.json'), 'utf8'));
  for (const [plain, hashed] of Object.entries(names)) {
    const bytes = fs.readFileSync(path.join(site.SITE, hashed));
    const digest = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 10);
    assert.equal(hashed, plain.replace(/\.([a-z0-9]+)$/i, `.${digest}.$1`));
    assert.ok(!fs.existsSync(path.join(site.SITE, plain)), `${plain} is there under its plain name too`);
  }
  for (const name of fs.readdirSync(site.SITE).filter((n) => !n.endsWith('.gz'))) {
    const gz = path.join(site.SITE, name + '.gz');
    assert.ok(fs.existsSync(gz), `${name} has no .gz`);
    assert.ok(zlib.gunzipSync(fs.readFileSync(gz)).equals(fs.readFileSync(path.join(site.SITE, name))), name);
  }
});

test('the pages name an icon and a manifest that are there', async () => {
  const p = await tab(server.base);
  for (const page of ['', 'veltmoor.html', 'leafmere.html']) {
    await p.goto(server.base + page + '?offline=off', {waitUntil: 'domcontentloaded'});
    const links = await p.evaluate(() => ({icon: document.querySelector('link[rel=icon]').href,
                                           manifest: document.querySelector('link[rel=manifest]').href}));
    const manifest = await p.evaluate((u) => fetch(u).then((r) => r.json()), links.manifest);
    assert.ok(manifest.name && manifest.start_url && manifest.icons.length, JSON.stringify(manifest));
    for (const u of [links.icon, ...manifest.icons.map((i) => new URL(i.src, links.manifest).href)])
      assert.equal(await p.evaluate((x) => fetch(x).then((r) => r.status), u), 200, u);
  }
  await p.close();
});

test('the mute control silences the music and is kept for the next visit', async () => {
  const p = await tab(server.base + 'veltmoor.html?offline=off');
  await site.rest(p);
  const state = () => p.$eval('#mute', (b) => b.getAttribute('aria-pressed'));
  assert.equal(await state(), 'false');
  await p.click('#mute');
  assert.equal(await state(), 'true');
  await p.reload({waitUntil: 'load'});
  await site.rest(p);
  assert.equal(await state(), 'true');
  // The music plays on (its blocks reach the worklet), unheard.
  await p.mouse.click(320, 300);
  await site.until(p, () => Module.orsSoundStats.loud > 0, 15000, 'music in the worklet');
  assert.equal(await p.evaluate(() => Module.orsGain()), 0);
  await p.click('#mute');
  assert.equal(await p.evaluate(() => Module.orsGain()), 1);
  await p.close();
});
