// For the web tests and the benchmark: the built site served on 127.0.0.1
// (as any static server would: files and their types, nothing more) and
// Debian's Chromium, headless, driven by puppeteer-core.
'use strict';

const {execFileSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const SITE = process.env.ORS_WEB_SITE || path.join(__dirname, '..', '..', 'build-web', 'site');
const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.css': 'text/css', '.zip': 'application/zip', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.webmanifest': 'application/manifest+json',
};

// A file of the built site by its plain name (the build gives most of them
// their content's hash in their names: files.json).
function file(name) {
  const table = path.join(SITE, 'files.json');
  const names = fs.existsSync(table) ? JSON.parse(fs.readFileSync(table, 'utf8')) : {};
  return path.join(SITE, names[name] || name);
}

// Serves the site under a sub-path (it must work from any folder of a
// site); extra files (fixtures) by their URL path.
function serve(extra = {}, prefix = '/sub/site/') {
  const requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    requests.push(url.pathname);
    if (extra[url.pathname]) {
      res.writeHead(200, {'Content-Type': 'application/octet-stream'});
      res.end(extra[url.pathname]);
      return;
    }
    if (!url.pathname.startsWith(prefix)) {
      res.writeHead(404).end();
      return;
    }
    let rel = decodeURIComponent(url.pathname.slice(prefix.length)) || 'index.html';
    const file = path.join(SITE, path.normalize(rel).replace(/^(\.\.[/\\])+/, ''));
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
      res.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const base = `http://127.0.0.1:${server.address().port}${prefix}`;
      resolve({base, origin: new URL(base).origin, requests, close: () => new Promise((r) => server.close(r))});
    });
  });
}

function chromium() {
  for (const p of ['/usr/bin/chromium', '/usr/bin/chromium-browser']) if (fs.existsSync(p)) return p;
  return null;
}

// Pages bypass the site's offline worker unless serviceWorkers is asked for:
// the other tests look at what the server sends.
async function launch(profile, {serviceWorkers = false} = {}) {
  const userDataDir = profile || fs.mkdtempSync(path.join(os.tmpdir(), 'ors-web-profile-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync',
                '--hide-scrollbars', '--mute-audio'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // the sandbox refuses root
  const browser = await puppeteer.launch({executablePath: chromium(), headless: true, userDataDir, args,
                                          defaultViewport: null, protocolTimeout: 120000});
  browser.profile = userDataDir;
  if (!serviceWorkers) {
    const newPage = browser.newPage.bind(browser);
    browser.newPage = async (...args) => {
      const p = await newPage(...args);
      await p.setBypassServiceWorker(true);
      return p;
    };
  }
  return browser;
}

// A page of the site at a size in CSS pixels (the canvas gets the rest
// below the page's bar), every request outside the origin recorded; with
// probe, the frames and the terminal recorded from the start (probe.js).
async function open(browser, url, width = 640, height = 480, {probe = false} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height, deviceScaleFactor: 1});
  if (probe) await page.evaluateOnNewDocument(PROBE);
  page.foreign = [];
  page.logs = [];
  const origin = new URL(url).origin;
  page.on('request', (r) => {
    const u = r.url();
    if (!u.startsWith(origin) && !u.startsWith('data:') && !u.startsWith('blob:')) page.foreign.push(u);
  });
  page.on('console', (m) => page.logs.push(m.text()));
  page.on('pageerror', (e) => page.logs.push('page error: ' + e.message));
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

// The canvas's pixels as the backend drew them, and where the picture is.
// The 640x520 page the programs' tests use: the picture at 1x below the bar.
const probed = (browser, url) => open(browser, url, 640, 520, {probe: true});

async function canvasPixels(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    return {w: c.width, h: c.height, data: Array.from(d)};
  });
}

// The 640x480 picture read back from the canvas at its whole-multiple scale.
function picture(px) {
  const scale = Math.max(1, Math.min(Math.floor(px.w / 640), Math.floor(px.h / 480)));
  const x0 = Math.floor((px.w - 640 * scale) / 2), y0 = Math.floor((px.h - 480 * scale) / 2);
  const out = Buffer.alloc(640 * 480 * 3);
  for (let y = 0; y < 480; y++)
    for (let x = 0; x < 640; x++) {
      const i = ((y0 + y * scale) * px.w + x0 + x * scale) * 4, o = (y * 640 + x) * 3;
      out[o] = px.data[i];
      out[o + 1] = px.data[i + 1];
      out[o + 2] = px.data[i + 2];
    }
  return out;
}

// A short digest of a rectangle of the 640x480 picture (x0, y0 inclusive,
// x1, y1 exclusive) as the canvas shows it, for comparing screens.
function region(page, x0, y0, x1, y1) {
  return page.evaluate((a, b, c, d) => {
    const cv = document.getElementById('screen');
    const oy = Math.floor((cv.height - 480) / 2), ox = Math.floor((cv.width - 640) / 2);
    const data = cv.getContext('2d').getImageData(a + ox, b + oy, c - a, d - b).data;
    let h = 2166136261 >>> 0;
    for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 16777619) >>> 0;
    return h.toString(16);
  }, x0, y0, x1, y1);
}

// Until the program has only waited for input for quietMs (the backend's
// own rest: Machine::Resting) and has shown at least one picture.
function rest(page, quietMs = 300, ms = 30000) {
  return until(page, (q) => Module.orsRestingSince != null && performance.now() - Module.orsRestingSince > q &&
                            window.orsFrames && window.orsFrames.length > 0, ms, 'the program at rest', quietMs);
}

// Waits until fn (run in the page with args) returns something true, or fails after ms.
async function until(page, fn, ms = 20000, what = 'the page', ...args) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await page.evaluate(fn, ...args).catch(() => false);
    if (v) return v;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what + '\n' + (page.logs || []).join('\n'));
    await new Promise((r) => setTimeout(r, 50));
  }
}

// The first file in dir whose name ends in suffix (a download), or a failure after ms.
function waitForFile(dir, suffix, ms = 15000) {
  const end = Date.now() + ms;
  return new Promise((resolve, reject) => {
    (function look() {
      const f = fs.readdirSync(dir).find((n) => n.endsWith(suffix));
      if (f) return resolve(path.join(dir, f));
      if (Date.now() > end) return reject(new Error('no download ending in ' + suffix));
      setTimeout(look, 50);
    })();
  });
}

// The native build's pictures on the way to the first screen a program
// waits on (tools/webref), by hash, with the first and that one named.
// scripts/web.sh names the one of the native build it used. data: another
// folder or archive than the program's demo.
const WEBREF = process.env.ORS_WEBREF || path.join(SITE, '..', 'host', 'tools', 'webref', 'webref');
function nativeFrames(program = 'veltmoor', data = path.join(SITE, program + '-demo.zip')) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ors-webref-'));
  execFileSync(WEBREF, [...(program === 'leafmere' ? ['--program=leafmere'] : []), dir, data], {stdio: 'pipe'});
  const frames = fs.readFileSync(path.join(dir, 'frames.txt'), 'utf8').trim().split('\n').map((l) => {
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

module.exports = {SITE, file, serve, chromium, launch, open, probed, canvasPixels, picture, region, rest, until, waitForFile,
                  nativeFrames};
