// Data and state in the browser: an archive opened through the page's file
// control, a damaged one refused with the desktop's message, an archive the
// site links (?data=), and the program's own files surviving a reload.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
const TOP = 34;  // the page's bar and the letterbox above the 640x480 picture
const DEMO = path.join(site.SITE, 'veltmoor-demo.zip');

let server, browser, ref, tmp;

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-web-data-'));
  server = await site.serve({'/elsewhere/linked-issue.zip': fs.readFileSync(DEMO)});
  browser = await site.launch();
  ref = site.nativeFrames('veltmoor');
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function page(url) {
  const p = await browser.newPage();
  await p.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  await p.evaluateOnNewDocument(PROBE);
  p.foreign = [];
  p.logs = [];
  p.on('console', (m) => p.logs.push(m.text()));
  p.on('pageerror', (e) => p.logs.push('page error: ' + e.message));
  p.on('request', (r) => {
    if (!r.url().startsWith(server.origin) && !/^(data|blob):/.test(r.url())) p.foreign.push(r.url());
  });
  await p.goto(url, {waitUntil: 'load'});
  return p;
}

const onContents = (p) =>
  site.until(p, (h) => window.orsFrames.some((f) => f.hash === h), 30000, 'the contents screen', ref.contents);

test('an archive opened through the page runs, and stays after a reload', async () => {
  const zip = path.join(tmp, 'Issue 7 (copy).zip');
  fs.copyFileSync(DEMO, zip);
  const p = await page(server.base + 'veltmoor.html');
  await onContents(p);
  const input = await p.$('#open-file');
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}), input.uploadFile(zip)]);
  assert.match(new URL(p.url()).search, /set=/);
  await onContents(p);
  const data = await p.evaluate(() => Module.FS.readdir('/persist/sets'));
  assert.ok(data.some((n) => n.startsWith('Issue_7__copy_.zip')), JSON.stringify(data));
  await p.reload({waitUntil: 'load'});
  await onContents(p);
  assert.deepEqual(p.foreign, []);
  await p.close();
});

test('a damaged archive is refused with the desktop message', async () => {
  const bad = path.join(tmp, 'damaged.zip');
  fs.writeFileSync(bad, Buffer.concat([Buffer.from('PK\u0003\u0004'), Buffer.alloc(300, 0x5a)]));
  const p = await page(server.base + 'veltmoor.html');
  await onContents(p);
  const input = await p.$('#open-file');
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}), input.uploadFile(bad)]);
  const status = await site.until(p, () => Module.orsExit !== undefined && document.getElementById('status').textContent,
                                  20000, 'the refusal');
  assert.match(status, /status 1/);
  assert.match(status, /damaged\.zip: cannot read it as an archive: /);
  await p.close();
});

test('?data= opens an archive the site links', async () => {
  const p = await page(server.base + 'veltmoor.html?data=' + encodeURIComponent('/elsewhere/linked-issue.zip'));
  await onContents(p);
  assert.ok(server.requests.includes('/elsewhere/linked-issue.zip'));
  assert.deepEqual(p.foreign, []);
  await p.close();
});

test('state survives a reload: a clean exit keeps the quality chosen, a crash is recovered from', async () => {
  const p = await page(server.base + 'veltmoor.html?set=none-such');
  // No such set: said plainly, nothing started.
  const missing = await site.until(p, () => /No data set/.test(document.getElementById('status').textContent) &&
                                           document.getElementById('status').textContent, 20000, 'the message');
  assert.match(missing, /open it again/);
  const rest = () => site.rest(p);
  // The magazine's own files in the data set's overlay, as the browser keeps them.
  const overlay = () => p.evaluate(() => {
    const FS = Module.FS, out = {};
    const base = '/persist/state/veltmoor/overlays';
    const demo = FS.readdir(base).filter((n) => n.startsWith('veltmoor-demo.zip-'));
    if (demo.length !== 1) return {overlays: demo};
    for (const n of FS.readdir(base + '/' + demo[0]))
      if (n !== '.' && n !== '..') out[n] = FS.readFile(base + '/' + demo[0] + '/' + n, {encoding: 'utf8'});
    return out;
  });
  await p.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
  await onContents(p);
  await rest();
  assert.deepEqual(Object.keys(await overlay()), ['VMRUN.INI'], 'the running marker, nothing else yet');
  await p.mouse.click(322, 430 + TOP, {delay: 80});  // the first quality button
  await rest();
  const chosen = (await overlay())['VM.INI'];
  assert.ok(chosen && chosen.trim(), 'the choice is written');

  // Exit the normal way (the marker goes, the choice stays), then reload.
  await p.mouse.click(225, 418 + TOP, {delay: 80});
  await rest();
  await p.mouse.click(270, 288 + TOP, {delay: 80});
  await site.until(p, () => Module.orsExit === 0, 20000, 'the end of the program');
  await new Promise((r) => setTimeout(r, 500));  // the storage is written as the program ends
  await p.reload({waitUntil: 'load'});
  await onContents(p);
  await rest();
  assert.deepEqual(await overlay(), {'VM.INI': chosen, 'VMRUN.INI': ''}, 'the choice came back with the data set');

  // A reload while it runs is a crash: the next start finds the running
  // marker in the storage and drops the choice, as after a crash on the PC.
  await p.reload({waitUntil: 'load'});
  await onContents(p);
  await rest();
  assert.deepEqual(await overlay(), {'VMRUN.INI': ''}, 'the crash was recovered');
  await p.close();
});
