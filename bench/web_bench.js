// Figures of the web build in headless Chromium (scripts/web.sh --bench):
// program files gzip-compressed, the first screen after the page's load
// event, and the main thread's task time at rest on the first working
// screen (music playing, and with the music off); every action of the
// responsiveness cases, timed from its input.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const site = require('../tests/web/site.js');
const responsive = require('../tests/web/responsive.js');

const PROBE = fs.readFileSync(path.join(__dirname, '..', 'tests', 'web', 'probe.js'), 'utf8');
const ROUNDS = Number(process.env.WEB_BENCH_ROUNDS || 5);
const IDLE_SECONDS = Number(process.env.WEB_BENCH_IDLE_SECONDS || 20);

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(file), {level: 9}).length;
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

// A fresh page with the probe (or, where its own cost would count, only a
// count of the presents); resolves once the load event has fired, with that
// moment on the page's clock.
async function load(browser, url, probe = true) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 1000, deviceScaleFactor: 1});
  if (probe) {
    await page.evaluateOnNewDocument(PROBE);
  } else {
    await page.evaluateOnNewDocument(() => {
      window.orsFrames = {length: 0};
      window.orsOnPresent = () => window.orsFrames.length++;
    });
  }
  await page.evaluateOnNewDocument(() => {
    window.addEventListener('load', () => (window.orsLoadAt = performance.now()));
  });
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

async function taskSeconds(client) {
  const {metrics} = await client.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// Every action of the desktop's responsiveness cases (tests/web/responsive.js)
// in a 640x480 picture below the page's bar, printed as bench/responsive.py
// prints the window's: for each input the milliseconds to the first and to
// the last change of the canvas (followed until the finished screen has
// stood still for 0.3 s), beside the emulated time the harness charged for
// it; the goal as on the desktop, the emulated time + 16 ms. A launch is
// timed from the page's navigation and from the program's start.
const FRAME_MS = 16;

async function responsiveness(browser) {
  const cases = responsive.loadCases();
  if (!cases) return [`responsiveness: no cases in ${responsive.DIR} (the native build has no headless_script)`];
  const server = await responsive.serve(cases);
  const ms = (v) => (v === null ? 'never' : v.toFixed(0));
  const rows = [], notes = [];
  try {
    for (const plan of cases.programs) {
      const {outcomes, probe} = await responsive.runProgram(browser, server, cases, plan, {bench: true});
      let launched = false;
      for (const o of outcomes) {
        let name = o.case.name;
        if (name.startsWith('launch-')) {
          if (launched) continue;  // one launch a program is figure enough
          launched = true;
          name = 'launch';
          notes.push(`${plan.program} launch: the program started ${ms(o.started)} ms after the navigation, ` +
                     `its screen ${ms(o.last === null ? null : o.last - o.started)} ms after that`);
        }
        const emu = o.case.emulated_us / 1000;
        if (o.outOfStep) {
          rows.push([`${plan.program} ${name}`, emu.toFixed(1), '-', 'out of step', '', '-']);
          continue;
        }
        const final = o.reached !== null && o.last !== null ? o.last : o.reached;
        const ok = final !== null && final <= emu + FRAME_MS;
        rows.push([`${plan.program} ${name}`, emu.toFixed(1), ms(o.first), ms(final), (emu + FRAME_MS).toFixed(0),
                   ok ? 'ok' : 'OVER']);
        if (o.case.frame && o.framed !== null && o.reached !== null) {
          const goal = o.case.name === 'view-44' ? ' (goal <= 20 ms)' : '';
          notes.push(`${plan.program} ${name}: the frame at ${ms(o.framed)} ms, the text ` +
                     `${(o.reached - o.framed).toFixed(0)} ms after it${goal}`);
        }
        if (!ok && o.dispatch !== null && o.dispatch > 5)
          notes.push(`${plan.program} ${name}: the browser handed the input to the page ${o.dispatch.toFixed(0)} ms ` +
                     'after it came');
        if (o.case.name === 'view-2110')
          notes.push(`${plan.program} ${name}: the truncation notice at ${ms(final)} ms (goal <= 2000 ms)`);
      }
      notes.push(`${plan.program}: the probe took ${(probe.ms / Math.max(1, probe.presents)).toFixed(2)} ms of the ` +
                 `page's thread a present (${probe.presents} presents)`);
    }
  } finally {
    await server.close();
  }
  const head = ['action', 'emulated ms', 'first change ms', 'last change ms', 'goal ms', ''];
  const widths = head.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  const lines = ['responsiveness in the page (ms from the input; the emulated time charged for it on the harness):'];
  for (const r of [head, ...rows])
    lines.push(r.map((c, i) => (i === 0 ? c.padEnd(widths[i]) : c.padStart(widths[i]))).join('  ').trimEnd());
  lines.push(...notes);
  const timed = rows.filter((r) => r[5] !== '-').length, over = rows.filter((r) => r[5] === 'OVER').length;
  lines.push(`${timed - over} of ${timed} actions within their emulated time + ${FRAME_MS} ms` +
             (timed < rows.length ? ` (${rows.length - timed} out of step with the harness, not timed)` : ''));
  return lines;
}

async function main() {
  const server = await site.serve();
  const browser = await site.launch();
  const out = [];
  let files = 0;
  for (const name of ['veltmoor', 'leafmere']) {
    const n = gzipSize(site.file(name + '.wasm')) + gzipSize(site.file(name + '.js'));
    files += n;
    out.push(`${name}: program files ${(n / 1048576).toFixed(2)} MB gzip`);
  }
  out.push(`both programs: ${(files / 1048576).toFixed(2)} MB gzip (goal: at most 2 MB)`);

  for (const name of ['veltmoor', 'leafmere']) {
    const first = [];
    for (let r = 0; r < ROUNDS; r++) {
      const page = await load(browser, server.base + name + '.html');
      const at = await site.until(page, () => {
        const f = window.orsFrames.find((x) => !x.black);
        return f && window.orsLoadAt ? f.at - window.orsLoadAt : false;
      }, 30000, 'the first screen');
      first.push(at);
      await page.close();
    }
    out.push(`${name}: first screen ${median(first).toFixed(0)} ms after the load event (median of ${ROUNDS}: ` +
             `${first.map((v) => v.toFixed(0)).join(' ')}; goal: at most 1000 ms)`);
  }

  for (const [label, url] of [['veltmoor, music playing', 'veltmoor.html'],
                              ['veltmoor, no sound', 'veltmoor.html?audio=none'],
                              ['leafmere', 'leafmere.html']]) {
    // As a user has it: the probe's own work at each present and its input
    // listeners cost about 0.3% of a core here.
    const page = await load(browser, server.base + url, false);
    await site.until(page, () => Module.orsRestingSince != null && performance.now() - Module.orsRestingSince > 3000,
                     60000, 'the program at rest');
    const client = await page.target().createCDPSession();
    await client.send('Performance.enable');
    const t0 = await taskSeconds(client);
    const w0 = Date.now();
    await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
    const busy = (await taskSeconds(client)) - t0;
    const wall = (Date.now() - w0) / 1000;
    const frames = await page.evaluate(() => window.orsFrames.length);
    const sound = await page.evaluate(() => Module.orsSoundStats);
    const sleeps = await page.evaluate(() => JSON.stringify(Module.orsSleeps));
    out.push(`${label}: main thread at rest ${(100 * busy / wall).toFixed(2)}% of a core over ${wall.toFixed(0)} s ` +
             `(goal: at most 1%), ${frames} pictures presented in all` +
             (sound && sound.blocks ? `; sound: ${sound.loud} of ${sound.blocks} blocks loud, ${sound.dry} ran dry` : ''));
    if (process.env.WEB_BENCH_VERBOSE) out.push('  sleeps: ' + sleeps);
    await client.detach();
    await page.close();
  }
  out.push(...(await responsiveness(browser)));
  await browser.close();
  await server.close();
  console.log(out.join('\n'));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
