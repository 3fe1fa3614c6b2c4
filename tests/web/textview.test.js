// The text view: the article that is open as the page's own text, equal to
// the export's text of that article, following the reader; offered first on
// a narrow portrait screen, reached with Tab.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {execFileSync} = require('node:child_process');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
const TOP = 34;  // the bar, and the 640x520 page's letterbox above the picture
const at = (x, y) => [x, y + TOP];

let server, browser, exported, books;

before(async () => {
  server = await site.serve();
  browser = await site.launch();
  // The export of the same demo issue, by the native build the tests' tools come from.
  const host = path.resolve(process.env.ORS_WEBREF, '..', '..', '..');
  exported = fs.mkdtempSync(path.join(os.tmpdir(), 'textview-'));
  const out = path.join(exported, 'html');
  execFileSync(path.join(host, 'magazine', 'veltmoor'),
               ['--export=html', '--output=' + out, path.join(process.env.ORS_SOURCE_DIR, 'demo', 'magazine')],
               {stdio: 'ignore'});
  exported = out;
  books = path.join(path.dirname(out), 'books');
  execFileSync(path.join(host, 'bookreader', 'leafmere'),
               ['--export=html', '--output=' + books, path.join(process.env.ORS_SOURCE_DIR, 'demo', 'books')],
               {stdio: 'ignore'});
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  if (exported) fs.rmSync(path.dirname(exported), {recursive: true, force: true});
});

function unescape(s) {
  return s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

// The lines of an exported article as the viewer shows them: its heading and
// screen shots left out, up to the viewer's end where the file goes on.
function exportedLines(file) {
  const html = fs.readFileSync(path.join(exported, file), 'utf8');
  let body = html.slice(html.indexOf('<article>'), html.indexOf('</article>'));
  for (const end of ['<p class="viewer-end"', '<section class="shots">']) {
    if (body.includes(end)) body = body.slice(0, body.indexOf(end));
  }
  const title = unescape(/<h1>([^<]*)<\/h1>/.exec(body)[1]);
  body = body.replace(/<h1>[^<]*<\/h1>/, '');
  return {title, lines: lines(unescape(body.replace(/<[^>]*>/g, '')))};
}

function lines(text) {
  return text.split('\n').map((l) => l.trimEnd()).filter((l) => l !== '');
}

async function start(hash, width = 640, height = 520, program = 'veltmoor') {
  const page = await browser.newPage();
  await page.setViewport({width, height, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(PROBE);
  page.logs = [];
  page.on('console', (m) => page.logs.push(m.text()));
  page.on('pageerror', (e) => page.logs.push('page error: ' + e.message));
  await page.goto(server.base + program + '.html?offline=off' + hash, {waitUntil: 'load'});
  await site.rest(page, 800);
  return page;
}

function shown(page) {
  return page.$eval('#text', (e) => ({label: e.getAttribute('aria-label'), text: e.querySelector('pre').textContent,
                                      hidden: e.hidden}));
}

test('the text view shows the article a link opens, as the export has it', async () => {
  const page = await start('#open=BRICKCOD');
  // The viewer keeps 2000 lines of it and says so first.
  await site.rest(page, 1500);
  assert.equal((await shown(page)).label, 'The contents list', 'the article is not open while it is loading');
  await page.mouse.click(...at(313, 288), {delay: 80});  // its Ok
  await site.rest(page, 800);
  const want = exportedLines('brickcod.html');
  const got = await shown(page);
  assert.equal(got.label, `The article "${want.title}"`);
  assert.deepEqual(lines(got.text), want.lines);
  // Text, not markup: the page's text view holds one block of plain text.
  assert.equal(await page.$eval('#text pre', (e) => e.children.length), 0);
  await page.close();
});

test('the text view shows the chapter a link opens, as the export has it', async () => {
  const page = await start('#open=001:3', 640, 520, 'leafmere');
  await site.rest(page, 1500);
  const html = fs.readFileSync(path.join(books, 'book-001.html'), 'utf8');
  const section = /<section id="chapter-3">\n<h2>([^<]*)<\/h2>([^]*?)<\/section>/.exec(html);
  const got = await shown(page);
  assert.equal(got.label, `The chapter "${unescape(section[1])}"`);
  assert.deepEqual(lines(got.text), lines(unescape(section[2].replace(/<[^>]*>/g, ''))));
  await page.close();
});

test('the text view follows the reader from the contents to an article', async () => {
  const page = await start('');
  const list = await shown(page);
  assert.equal(list.label, 'The contents list');
  await page.mouse.click(...at(300, 204));  // the first article
  await site.rest(page);
  await page.mouse.click(...at(320, 328), {delay: 80});  // View
  await site.rest(page, 800);
  const got = await shown(page);
  const m = /^The article "(.*)"$/.exec(got.label);
  assert.ok(m, 'an article is open: ' + got.label);
  const file = fs.readdirSync(exported).find((f) => f !== 'index.html' && f.endsWith('.html') &&
                                                    exportedLines(f).title === m[1]);
  assert.ok(file, 'the export has the article ' + m[1]);
  assert.deepEqual(lines(got.text), exportedLines(file).lines);
  assert.notDeepEqual(lines(got.text), lines(list.text));
  await page.close();
});

const screens = [
  {name: 'a phone held upright', width: 390, height: 844, textFirst: true},
  {name: 'a laptop', width: 1280, height: 800, textFirst: false},
];
for (const s of screens) {
  test(`on ${s.name} the ${s.textFirst ? 'text' : 'picture'} is shown first, the other one button away`, async () => {
    const page = await start('#open=BRICKCOD', s.width, s.height);
    const view = () => page.evaluate(() => {
      const t = document.getElementById('text');
      return {text: !t.hidden && t.getBoundingClientRect().height > 100,
              button: document.getElementById('text-button').textContent};
    });
    assert.deepEqual(await view(), {text: s.textFirst, button: s.textFirst ? 'Picture' : 'Text'});
    // ORS_SHOTS=DIR keeps a picture of each screen to look at.
    if (process.env.ORS_SHOTS) await page.screenshot({path: path.join(process.env.ORS_SHOTS, `textview-${s.width}x${s.height}.png`)});
    await page.click('#text-button');
    assert.deepEqual(await view(), {text: !s.textFirst, button: s.textFirst ? 'Text' : 'Picture'});
    await page.close();
  });
}

test('the Text button is reached with Tab and switches the view with Enter', async () => {
  const page = await start('', 1280, 800);
  await page.mouse.click(1250, 14);  // the bar's empty end
  let name = '';
  for (let i = 0; i < 8 && name !== 'Text'; i++) {
    await page.keyboard.press('Tab');
    name = await page.evaluate(() => document.activeElement.id === 'text-button' && document.activeElement.textContent);
  }
  assert.equal(name, 'Text');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#text', (e) => e.hidden), false);
  // Keys in the text view are the browser's: the program is left alone.
  const frames = await page.evaluate(() => window.orsFrames.length);
  await page.keyboard.press('PageDown');
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await page.evaluate(() => window.orsFrames.length), frames);
  await page.close();
});
