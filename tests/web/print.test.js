// Printing in the page with the PDF sink, in both programs: the PDF part (print-pdf.js/.wasm
// and its font) fetched at the first job, the download equal to the
// desktop's PDF of the same job (the native build on the headless harness),
// and a part that cannot be fetched failing the job, not the program.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
const TOP = 34;  // the page's bar and the letterbox above the picture (interaction.test.js)
const SOURCE = process.env.ORS_SOURCE_DIR || path.join(__dirname, '..', '..');
const HEADLESS = process.env.ORS_HEADLESS_SCRIPT ||
                 path.join(site.SITE, '..', 'host', 'tests', 'e2e_programs', 'headless_script');

// The article printed: the Reviews tab, its first article, View, Print, Yes.
const CLICKS = [[286, 133], [300, 204], [320, 328], [185, 380], [245, 288]];
// Each program's way to its first print job, the last step the one that
// starts it: clicks ([x, y]) and keys (by their X names, as the harness takes them).
const JOBS = [
  {program: 'veltmoor', data: 'magazine', steps: CLICKS},
  // The first book, the Print icon, y to "Print topic...".
  {program: 'leafmere', data: 'books', steps: [[300, 209], [41, 441], 'y']},
];

let server, browser;

before(async () => {
  server = await site.serve();
  browser = await site.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

async function start(downloads, query = '', program = 'veltmoor') {
  const page = await browser.newPage();
  await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
  await page.evaluateOnNewDocument(PROBE);
  page.logs = [];
  page.on('console', (m) => page.logs.push(m.text()));
  const client = await page.target().createCDPSession();
  await client.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  await page.goto(server.base + program + '.html' + query, {waitUntil: 'load'});
  await site.rest(page);
  return page;
}

async function click(page, [x, y]) {
  await page.mouse.click(x, y + TOP, {delay: 80});
  await site.rest(page);
}

// A step of JOBS: a click, or a key.
async function step(page, at, settle = true) {
  if (typeof at === 'string') await page.keyboard.press(at);
  else await page.mouse.click(at[0], at[1] + TOP, {delay: 80});
  if (settle) await site.rest(page);
}

// The desktop's PDF of the same job: the native program on the harness,
// the same clicks, the pdf sink, in the locale the page's program has (the
// browser's language: it picks the paper).
function desktopPdf(job, lang) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-print-native-'));
  fs.mkdirSync(path.join(dir, 'c'));
  fs.mkdirSync(path.join(dir, 'prints'));
  const script = ['idle', ...job.steps.flatMap((at) => typeof at === 'string' ? [`key ${at}`, 'idle']
                                                   : [`move ${at[0]} ${at[1]}`, 'press', 'release', 'idle'])].join('\n');
  const env = {...process.env, LANG: lang};
  delete env.LC_ALL;
  delete env.LC_PAPER;
  execFileSync(HEADLESS, [job.program, path.join(dir, 'out'), '--dir=' + path.join(SOURCE, 'demo', job.data),
                          '--printer=pdf', '--print-dir=' + path.join(dir, 'prints'),
                          '--drive-c=' + path.join(dir, 'c')], {input: script + '\n', env, stdio: 'pipe'});
  const pdfs = fs.readdirSync(path.join(dir, 'prints')).filter((n) => n.endsWith('.pdf'));
  assert.equal(pdfs.length, 1, 'the native run printed one PDF');
  return path.join(dir, 'prints', pdfs[0]);
}

const run = (tool, ...args) => execFileSync(tool, args, {encoding: 'latin1'});

// A portable pixmap's size and its pixels (pdftoppm writes binary P6).
function readPpm(file) {
  const b = fs.readFileSync(file);
  const head = b.toString('latin1', 0, 64).match(/^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  assert.ok(head, file + ' is a pixmap');
  return {w: +head[1], h: +head[2], px: b.subarray(head[0].length)};
}

function firstPage(pdf) {
  const stem = pdf + '-page';
  run('pdftoppm', '-r', '72', '-f', '1', '-l', '1', '-singlefile', pdf, stem);
  return readPpm(stem + '.ppm');
}

test('a print job in the page is the desktop\'s PDF of the same job', async (t) => {
  for (const job of JOBS) await t.test(job.program, () => samePdf(job));
});

async function samePdf(job) {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-print-'));
  const page = await start(downloads, '', job.program);
  const earlier = server.requests.length;  // each page fetches the part anew
  const part = () =>
    server.requests.slice(earlier).filter((r) => /\/(print-pdf\.[0-9a-f]{10}\.(js|wasm)|DejaVuSansMono\.[0-9a-f]{10}\.ttf)$/.test(r));
  for (const at of job.steps.slice(0, -1)) await step(page, at);
  assert.deepEqual(part(), [], 'the PDF part is not fetched before the first PDF job');
  const asked = Date.now();
  await step(page, job.steps.at(-1), false);  // the first PDF job
  const web = await site.waitForFile(downloads, '.pdf', 60000);
  const took = Date.now() - asked;
  console.log(`first PDF job in the page: ${took} ms from the click to the download`);
  assert.match(path.basename(web), new RegExp(`^${job.program}-\\d{8}-\\d{6}(-\\d+)?\\.pdf$`),
               'named as the desktop names a job');
  assert.ok(!fs.readdirSync(downloads).some((n) => n.endsWith('.txt')), 'no text file beside it');
  // The program's LANG, as emscripten's C library makes it of the browser's language.
  const lang = await page.evaluate(() => (navigator.languages[0] || 'C').replace('-', '_') + '.UTF-8');
  const desktop = desktopPdf(job, lang);
  assert.equal(part().length, 3, 'the PDF part fetched once: ' + part().join(' '));

  const pages = (pdf) => +run('pdfinfo', pdf).match(/^Pages:\s+(\d+)/m)[1];
  assert.equal(pages(web), pages(desktop));
  const size = (pdf) => run('pdfinfo', pdf).match(/^Page size:.*$/m)[0];
  assert.equal(size(web), size(desktop));
  const text = run('pdftotext', '-layout', web, '-');
  assert.ok(text.trim().length > 40, 'the text printed is in the PDF');  // not two empty pages
  assert.equal(text, run('pdftotext', '-layout', desktop, '-'));
  const fonts = run('pdffonts', web).split('\n').slice(2).filter(Boolean);
  assert.equal(fonts.length, 1, fonts.join('\n'));
  assert.match(fonts[0], /^[A-Z]{6}\+DejaVuSansMono\s+TrueType\s+\S+\s+yes\s+yes\s+yes/, 'embedded, subset');

  const a = firstPage(web), b = firstPage(desktop);
  assert.deepEqual([a.w, a.h], [b.w, b.h]);
  let differ = 0, most = 0;
  for (let i = 0; i < a.px.length; i += 3) {
    const d = Math.max(Math.abs(a.px[i] - b.px[i]), Math.abs(a.px[i + 1] - b.px[i + 1]),
                       Math.abs(a.px[i + 2] - b.px[i + 2]));
    if (d) differ++;
    most = Math.max(most, d);
  }
  console.log(`first page at 72 dpi: ${differ} pixels differ, by at most ${most}`);
  assert.equal(differ, 0, `${differ} pixels differ, by at most ${most}`);
  await page.close();
}

// Each file of the part refused in turn: the script, its wasm, the font.
const REFUSED = [
  {file: 'print-pdf.js', says: /could not be loaded: print-pdf\.js could not be fetched$/},
  {file: 'print-pdf.wasm', says: /could not be loaded: print-pdf\.wasm could not be started/},
  {file: 'DejaVuSansMono.ttf', says: /could not be loaded: DejaVuSansMono\.ttf could not be fetched/},
];

test('a PDF part that cannot be fetched fails the job with the printer\'s message, and the next job prints', async (t) => {
  for (const c of REFUSED) {
    await t.test(c.file, async () => {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-print-'));
      const page = await start(downloads);
      let refuse = true;
      await page.setRequestInterception(true);
      page.on('request', (r) => {
        if (refuse && path.basename(new URL(r.url()).pathname) === path.basename(site.file(c.file))) r.abort();
        else r.continue();
      });
      for (const at of CLICKS) await click(page, at);
      const said = await site.until(page, () => Module.orsTerminal.find((l) => l.startsWith('Print job failed:')),
                                    30000, 'the printer\'s message');
      assert.match(said, /^Print job failed: the pdf part \(print-pdf\.wasm\) could not be loaded: /);
      assert.match(said, c.says);
      const box = await site.region(page, 150, 180, 490, 320);
      await click(page, [313, 288]);  // Ok in the program's own box about the printer
      assert.notEqual(await site.region(page, 150, 180, 490, 320), box, 'the box is gone: the program goes on');
      assert.deepEqual(fs.readdirSync(downloads), [], 'nothing downloaded');

      refuse = false;
      for (const at of CLICKS.slice(-2)) await click(page, at);  // Print, Yes
      const pdf = fs.readFileSync(await site.waitForFile(downloads, '.pdf', 60000));
      assert.equal(pdf.subarray(0, 5).toString(), '%PDF-');
      await page.close();
    });
  }
});
