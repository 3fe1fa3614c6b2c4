// The magazine in headless Chromium shows the same pictures as the native
// build: its welcome screen and its contents screen pixel for pixel (by the
// hash of every picture presented), and nothing the native run never shows.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const WEBREF = process.env.ORS_WEBREF ||
               path.join(site.SITE, '..', 'host', 'tools', 'webref', 'webref');
let server, browser;

before(async () => {
  server = await site.serve();
  browser = await site.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

function nativeFrames() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-webref-'));
  execFileSync(WEBREF, [dir, path.join(site.SITE, 'veltmoor-demo.zip')], {stdio: 'pipe'});
  const lines = fs.readFileSync(path.join(dir, 'frames.txt'), 'utf8').trim().split('\n');
  const frames = lines.map((l) => {
    const [hash, ...marks] = l.split(' ');
    return {hash, marks};
  });
  return {
    dir,
    all: new Set(frames.map((f) => f.hash)),
    welcome: frames.find((f) => f.marks.includes('welcome')).hash,
    contents: frames.find((f) => f.marks.includes('contents')).hash,
  };
}

test('the welcome and contents screens equal the native ones', async () => {
  const ref = nativeFrames();
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8'));
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  await page.goto(server.base + 'veltmoor.html', {waitUntil: 'load'});
  try {
    await site.until(page, (h) => window.orsFrames.some((f) => f.hash === h), 20000, 'the contents screen', ref.contents);
  } catch (e) {
    const shot = path.join(ref.dir, 'browser.png');
    await page.screenshot({path: shot});
    throw new Error(`${e.message}\nnative frames in ${ref.dir}, the browser's screen in ${shot}\n${logs.join('\n')}`);
  }
  const frames = await page.evaluate(() => window.orsFrames);
  const shown = frames.filter((f) => !f.black);
  assert.ok(shown.length > 0);
  assert.equal(shown[0].hash, ref.welcome, 'the first screen shown is the welcome screen');
  assert.equal(frames[frames.length - 1].hash, ref.contents, 'the program waits on the contents screen');
  const strange = frames.filter((f) => !ref.all.has(f.hash)).map((f) => f.hash);
  assert.deepEqual(strange, [], 'every picture shown is one the native run passes through');
  await page.close();
});
