// Data and state in the browser: an archive opened through the page's file
// control, a damaged one refused with the desktop's message, an archive the
// site links (?data=), and the program's own files surviving a reload.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test, before, after} = require('node:test');
const site = require('./site.js');

const TOP = 34;  // the page's bar and the letterbox above the 640x480 picture
const DEMO = path.join(site.SITE, 'veltmoor-demo.zip');
// The native build's archive writer (libarchive), as scripts/web.sh names it.
const MKARCHIVE = process.env.ORS_MKARCHIVE || path.join(site.SITE, '..', 'host', 'tools', 'archive', 'mkarchive');

let server, browser, ref, tmp, issue, books;

before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-web-data-'));
  // The demo issue and the demo books as folders, from the site's own ZIPs.
  for (const name of ['veltmoor-demo', 'leafmere-demo'])
    execFileSync('python3', ['-m', 'zipfile', '-e', path.join(site.SITE, name + '.zip'), tmp]);
  issue = path.join(tmp, 'veltmoor-demo');
  books = path.join(tmp, 'leafmere-demo');
  server = await site.serve({'/elsewhere/linked-issue.zip': fs.readFileSync(DEMO)});
  browser = await site.launch();
  ref = site.nativeFrames('veltmoor');
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

const page = (url) => site.probed(browser, url);

const onContents = (p) =>
  site.until(p, (h) => window.orsFrames.some((f) => f.hash === h), 30000, 'the contents screen', ref.contents);

// Drops a file or a folder on the page as a person would: the page's own
// drop handler gets real File and directory entries.
async function drop(p, file) {
  const cdp = await p.createCDPSession();
  const data = {items: [], files: [file], dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop']) await cdp.send('Input.dispatchDragEvent', {type, x: 320, y: 300, data});
  await cdp.detach();
}

// A page that opens nothing of its own (no such data set), for opening data on.
async function blank(program = 'veltmoor') {
  const p = await page(server.base + program + '.html?set=none-such');
  await site.until(p, () => /No data set/.test(document.getElementById('status').textContent), 20000, 'the page');
  return p;
}

const endMessage = (p) => site.until(p, () => Module.orsExit !== undefined && document.getElementById('status').textContent,
                                  30000, 'the end of the start');

test('a folder opened through the folder control, or dropped, and an archive dropped, run', async (t) => {
  const zip = path.join(tmp, 'dropped.zip');
  fs.copyFileSync(DEMO, zip);
  const cases = [
    ['the folder control', issue, async (p, f) => (await p.$('#open-folder')).uploadFile(f)],
    ['a dropped folder', issue, drop],
    ['a dropped archive', zip, drop],
  ];
  for (const [how, file, open] of cases) {
    await t.test(how, async () => {
      const p = await blank();
      await Promise.all([p.waitForNavigation({waitUntil: 'load'}), open(p, file)]);
      assert.match(new URL(p.url()).search, /set=/);
      await onContents(p);
      assert.equal(await p.evaluate(() => Module.orsDataName), path.basename(file));
      await p.close();
    });
  }
});

test("a folder that is not the program's data is refused with the desktop's words", async (t) => {
  const readme = path.join(tmp, 'notes');
  fs.mkdirSync(readme);
  fs.writeFileSync(path.join(readme, 'README.TXT'), 'Nothing here.\r\n');
  const empty = path.join(tmp, 'empty');
  fs.mkdirSync(empty);
  // The book reader takes any folder and says in its own dialog that it
  // holds no books, as on the desktop.
  await t.test('leafmere, folder control, veltmoor-demo', async () => {
    const native = site.nativeFrames('leafmere', issue);
    const p = await blank('leafmere');
    await Promise.all([p.waitForNavigation({waitUntil: 'load'}), (await p.$('#open-folder')).uploadFile(issue)]);
    await site.until(p, (h) => window.orsFrames.some((f) => f.hash === h), 30000, 'the dialog', native.contents);
    await p.close();
  });
  const hint = / Open the folder or archive that holds the data with “Open archive…” or “Open folder…”, or drop it on this page\.$/;
  // How the folder is opened, the folder: the magazine names the first file it misses.
  const cases = [['folder control', books], ['drop', readme], ['drop', empty]];
  for (const [how, folder] of cases) {
    await t.test(`veltmoor, ${how}, ${path.basename(folder)}`, async () => {
      const p = await blank('veltmoor');
      const open = how === 'drop' ? drop(p, folder) : (await p.$('#open-folder')).uploadFile(folder);
      await Promise.all([p.waitForNavigation({waitUntil: 'load'}), open]);
      const said = await endMessage(p);
      assert.ok(said.startsWith(`Veltmoor cannot start: Cannot find: *.MOD in ${path.basename(folder)} (status 1).`), said);
      assert.match(said, hint);
      await p.close();
    });
  }
});

test('an archive opened through the page runs, and stays after a reload', async () => {
  const zip = path.join(tmp, 'Issue 7 (copy).zip');
  fs.copyFileSync(DEMO, zip);
  const p = await page(server.base + 'veltmoor.html');
  await onContents(p);
  const input = await p.$('#open-file');
  await Promise.all([p.waitForNavigation({waitUntil: 'load'}), input.uploadFile(zip)]);
  assert.match(new URL(p.url()).search, /set=/);
  await onContents(p);
  const data = await p.evaluate(() => Module.FS.readdir('/sets'));
  assert.ok(data.some((n) => n.startsWith('Issue_7__copy_.zip')), JSON.stringify(data));
  await p.reload({waitUntil: 'load'});
  await onContents(p);
  assert.deepEqual(p.foreign, []);
  await p.close();
});

// Every row of the desktop's table of archive formats, with the demo issue
// in a folder of it: written by libarchive (tools/archive), LHA by the
// Debian lha (libarchive cannot write it). RAR and CAB have no writer here.
const FORMATS = [
  ['ZIP', 'issue.zip', ['--format=zip']],
  ['LHA', 'issue.lzh', null],
  ['7z', 'issue.7z', ['--format=7z']],
  ['tar', 'issue.tar', ['--format=tar']],
  ['tar.gz', 'issue.tar.gz', ['--format=tar', '--filter=gzip']],
  ['tar.bz2', 'issue.tbz2', ['--format=tar', '--filter=bzip2']],
  ['tar.xz', 'issue.tar.xz', ['--format=tar', '--filter=xz']],
  ['tar.lzma', 'issue.tar.lzma', ['--format=tar', '--filter=lzma']],
  ['tar.zst', 'issue.tar.zst', ['--format=tar', '--filter=zstd']],
  ['tar.lz4', 'issue.tar.lz4', ['--format=tar', '--filter=lz4']],
  ['tar.Z', 'issue.tar.Z', ['--format=tar', '--filter=compress']],
  ['cpio', 'issue.cpio', ['--format=cpio']],
  ['ISO 9660', 'issue.iso', ['--format=iso']],
];

function fixture(name, args) {
  const file = path.join(tmp, 'formats', name);
  fs.mkdirSync(path.dirname(file), {recursive: true});
  if (args) execFileSync(MKARCHIVE, [...args, '--prefix=veltmoor-demo/', file, issue]);
  else execFileSync('lha', ['aq', file, 'veltmoor-demo'], {cwd: tmp});
  return file;
}

test('every archive format of the desktop opens through the archive control', async (t) => {
  const p = await blank();
  for (const [format, name, args] of FORMATS) {
    await t.test(format, async () => {
      const file = fixture(name, args);
      await Promise.all([p.waitForNavigation({waitUntil: 'load'}), (await p.$('#open-file')).uploadFile(file)]);
      await onContents(p);
      assert.equal(await p.evaluate(() => Module.orsDataName), name);
    });
  }
  await p.close();
});

test("the archive control offers the suffixes of the desktop's table", async () => {
  const table = fs.readFileSync(path.join(__dirname, '..', '..', 'platform', 'host', 'archive_formats.h'), 'utf8');
  const rows = table.slice(table.indexOf('kArchiveFormats[]'));
  const suffixes = new Set([...rows.matchAll(/"(\.[A-Za-z0-9.]+)"/g)].map((m) => m[1].toLowerCase()));
  assert.ok(suffixes.has('.zip') && suffixes.has('.iso'), [...suffixes].join(' '));
  const p = await blank();
  const accept = (await p.$eval('#open-file', (e) => e.accept)).split(',').map((s) => s.trim().toLowerCase());
  await p.close();
  // A file picker knows a file by its last suffix: ".gz" stands for ".tar.gz".
  const last = (s) => s.slice(s.lastIndexOf('.'));
  for (const s of suffixes) assert.ok(accept.includes(s) || accept.includes(last(s)), `${s} is not offered`);
  for (const a of accept)
    assert.ok([...suffixes].some((s) => s === a || last(s) === a), `${a} is offered but not in the table`);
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
  assert.match(status, /^Veltmoor cannot start: damaged\.zip: cannot read it as an archive: /);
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
    const base = '/sets/veltmoor-demo/state/veltmoor/overlays';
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
