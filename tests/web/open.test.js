// Links to an article or a chapter: #open=ENTRY reaches it as the reader
// would (the programs' --open), and an entry that is not there is one line
// and the normal start.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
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
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(PROBE);
  page.logs = [];
  page.on('console', (m) => page.logs.push(m.text()));
  await page.goto(server.base + program + '.html?offline=off' + hash, {waitUntil: 'load'});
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
