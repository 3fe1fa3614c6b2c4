// The responsiveness cases of the desktop (tests/e2e_programs/responsive.py,
// written out by responsive_export.py: the steps, the harness's screens and
// the emulated time each took, the data as ZIPs) replayed in the page with
// puppeteer's input, each case judged on the canvas as the desktop judges
// its window: the finished screen, the pointer left out, within the
// emulated time and a deadline. For the test (responsive.test.js) and the
// benchmark (bench/web_bench.js).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const site = require('./site.js');
const {orsSpans, orsHash} = require('./probe.js');

const PROBE = fs.readFileSync(path.join(__dirname, 'probe.js'), 'utf8');
// scripts/web.sh writes the cases there (when the native build has the harness).
const DIR = process.env.ORS_WEB_RESPONSIVE || path.join(site.SITE, '..', 'responsive');
// The page's bar and the letterbox above the 640x480 picture in a 640x520 page.
const TOP = 34;
// Beyond the emulated time charged, as on the desktop.
const DEADLINE_S = 3.0;
// After a screen is reached, its last change: the screen stood still this long.
const QUIET_MS = 300;

// The desktop's key names (X keysyms) as puppeteer names the keys.
const KEYS = {Escape: 'Escape', Down: 'ArrowDown', Up: 'ArrowUp', Next: 'PageDown', Prior: 'PageUp', space: ' ',
              plus: '+', minus: '-', equal: '=', Return: 'Enter', F1: 'F1'};

function keyName(name) {
  if (KEYS[name]) return KEYS[name];
  if (name.length === 1) return name;
  throw new Error('no key ' + name);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function loadCases() {
  const file = path.join(DIR, 'cases.json');
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : null;
}

// A harness screen as 640x480 RGBA words, a smaller mode stretched the
// way the window shows it (the nearest source pixel of each pixel's centre).
function readPpm(file) {
  const buf = fs.readFileSync(file);
  const head = buf.toString('latin1', 0, 64).split(/\s+/);
  const w = Number(head[1]), h = Number(head[2]);
  const start = buf.indexOf('\n', buf.indexOf('\n', buf.indexOf('\n') + 1) + 1) + 1;
  const words = new Uint32Array(640 * 480);
  for (let y = 0; y < 480; y++) {
    const sy = Math.floor(((2 * y + 1) * h) / 960);
    for (let x = 0; x < 640; x++) {
      const sx = Math.floor(((2 * x + 1) * w) / 1280);
      const i = start + 3 * (sy * w + sx);
      words[y * 640 + x] = (buf[i] | (buf[i + 1] << 8) | (buf[i + 2] << 16) | 0xff000000) >>> 0;
    }
  }
  return words;
}

class Outcome {
  constructor(c) {
    this.case = c;
    this.reached = null;  // ms from the input to the finished screen (null: never)
    this.first = null;    // to the first change of the screen
    this.last = null;     // to the last change
    this.framed = null;   // to the case's frame as it must look
    this.outOfStep = false;
    this.errors = [];
  }
}

// The cases of one program, each group in a page (a program session) of
// its own, all in one browser context (its storage, as the desktop's
// drive C: and state folder).
class ProgramRun {
  constructor(context, server, plan, {bench = false, log = () => {}} = {}) {
    Object.assign(this, {context, server, plan, bench, log});
    this.frames = path.join(DIR, plan.frames);
    this.box = null;
    this.cache = new Map();
    this.pointsOf = {};
    this.outcomes = [];
    this.probe = {presents: 0, ms: 0};
  }

  expected(name) {
    if (!this.cache.has(name)) this.cache.set(name, readPpm(path.join(this.frames, name + '.ppm')));
    return this.cache.get(name);
  }

  masks(points) {
    const b = this.box;
    return points.map(([x, y]) => [x + b[0], y + b[1], x + b[2], y + b[3]]);
  }

  // What judges a case on the canvas: the regions the page hashes and,
  // for each goal, the hashes (by region; null: any) that reach it.
  judge(c, masks, name) {
    const want = this.expected(name || c.expect || c.name);
    const regions = [[null, masks]];  // 0: the whole screen, for its changes
    const goals = {};
    if (c.moving && c.moving.length) {
      // A held arrow: the scrolled parts as one of the states the harness
      // passed through, two steps on at least; the rest as it left it.
      regions.push([null, masks.concat(c.moving)], ...c.moving.map((r) => [r, masks]));
      const rest = orsHash(want, orsSpans(null, masks.concat(c.moving)));
      goals.reached = c.held.slice(2).map((n) => {
        const s = this.expected(n);
        return [null, rest, ...c.moving.map((r) => orsHash(s, orsSpans(r, masks)))];
      });
    } else {
      goals.reached = [[orsHash(want, orsSpans(null, masks))]];
    }
    if (c.frame) {
      regions.push([c.frame, masks]);
      const f = new Array(regions.length).fill(null);
      f[regions.length - 1] = orsHash(want, orsSpans(c.frame, masks));
      goals.framed = [f];
    }
    return {regions, goals};
  }

  static meets(parts, alternatives) {
    return !!parts && alternatives.some((t) => t.every((h, i) => h === null || h === parts[i]));
  }

  async watch(regions, eager = false) {
    await this.page.evaluate((r, e) => window.orsWatch(r, e), regions, eager);
  }

  // New records of the watch, and the page's clock; all of them once the
  // page's clock has passed lastAt.
  async watched(from, lastAt = null) {
    return this.page.evaluate((k, l) => ({now: performance.now(), records: window.orsWatched(k, l ?? Infinity)}),
                              from, lastAt);
  }

  // The input as puppeteer gives it; returns when the page had its first
  // and its last press, release, key or notch (the page's clock), and how
  // long the last one waited for its handler; or nulls.
  async step(step) {
    const [op, ...a] = step.replace(/^!/, '').split(' ');
    const m = this.page.mouse;
    const before = await this.page.evaluate(() => window.orsInputs.length);
    switch (op) {
      case 'move':
        this.pointer = [Number(a[0]), Number(a[1])];
        await m.move(this.pointer[0], this.pointer[1] + TOP);
        break;
      case 'press': await m.down(); break;
      case 'release': await m.up(); break;
      case 'key': await this.page.keyboard.press(keyName(a[0])); break;
      case 'wheel': {
        const n = Number(a[0]);
        for (let k = 0; k < Math.abs(n); k++) {
          // The one-pixel move of the desktop's, there and back.
          if (a[1] === 'motion') await m.move(this.pointer[0] + (k % 2 === 0 ? 1 : 0), this.pointer[1] + TOP);
          await m.wheel({deltaY: n > 0 ? 100 : -100});  // the page takes 100 pixels as a notch
        }
        break;
      }
      case 'tap':
        await m.down();
        await m.up();
        break;
      case 'hold':
        await m.down();
        await sleep(Number(a[0]) * 1000);
        await m.up();
        break;
      case 'rest': await sleep(Number(a[0]) * 1000); break;
      default: throw new Error('no step ' + step);
    }
    return this.page.evaluate((k) => {
      const e = window.orsInputs.slice(k);
      if (!e.length) return [null, null, null];
      const last = e[e.length - 1];
      return [e[0].at, last.at, last.handled - last.at];
    }, before);
  }

  async steps(steps) {
    for (const s of steps) {
      await this.step(s);
      if (!s.startsWith('rest')) await sleep(120);  // as a person's separate inputs come
    }
  }

  // Until the canvas shows a harness screen (the pointer left out).
  async waitFor(name, ms, masks) {
    const want = [[orsHash(this.expected(name), orsSpans(null, masks))]];
    await this.watch([[null, masks]]);
    const end = Date.now() + ms;
    let seen = 0, latest = null;
    for (;;) {
      const {records} = await this.watched(seen);
      seen += records.length;
      if (records.length) latest = records[records.length - 1];
      if (latest && ProgramRun.meets(latest.parts, want)) return true;
      if (Date.now() > end) return false;
      await sleep(20);
    }
  }

  // One group: a page opened on the program's data (its launch the first
  // case), the rest of its cases run on it, the page closed.
  async group(g) {
    this.page = await this.context.newPage();
    const page = this.page;
    page.logs = [];
    page.on('console', (m) => page.logs.push(m.text()));
    page.on('pageerror', (e) => page.logs.push('page error: ' + e.message));
    await page.setViewport({width: 640, height: 520, deviceScaleFactor: 1});
    await page.evaluateOnNewDocument(PROBE);
    await page.evaluateOnNewDocument(() => (window.orsProbeLean = true));
    this.pointer = [320, 240];
    const [launch, ...rest] = g.cases;
    const j = this.judge(launch, this.masks([this.pointer]));
    // Watched from the page's first moment: the launch is timed from the navigation.
    await page.evaluateOnNewDocument((r) => window.orsWatch(r), j.regions);
    const data = encodeURIComponent('/responsive/' + this.plan.data);
    // The text sink, as the harness's run has it (its print checks count a text job's lines).
    const url = `${this.server.base}${this.plan.program}.html?data=${data}&printer=text`;
    await page.goto(url, {waitUntil: 'load'});
    await page.mouse.move(320, 240 + TOP);
    const launched = await this.judged(launch, [this.pointer], j, 0);
    launched.started = await page.evaluate(() => Module.orsStartedAt ?? null);
    this.outcomes.push(launched);
    for (const c of rest) this.outcomes.push(await this.run(c));
    const cost = await page.evaluate(() => window.orsProbeCost);
    this.probe.presents += cost.presents;
    this.probe.ms += cost.ms;
    await page.close();
  }

  async run(c) {
    let points = [this.pointer.slice()];
    let t0 = null, tStart = null, dispatch = null, preFailed = false;
    let j = null;
    for (let i = 0; i < c.steps.length; i++) {
      if (i === c.timed) {
        if (c.has_pre && !(await this.waitFor(c.name + '.pre', 6000, this.masks(points)))) preFailed = true;
        let all = points;
        if (c.expect) all = all.concat(this.pointsOf[c.expect.split('.')[0]] || []);
        j = this.judge(c, this.masks(all));
        await this.watch(j.regions, c.settle === 0);
        [tStart, t0, dispatch] = await this.step(c.steps[i]);
      } else {
        await this.steps([c.steps[i]]);
      }
      points.push(this.pointer.slice());
    }
    this.pointsOf[c.name] = points;
    const out = await this.judged(c, points, j, t0, tStart);
    out.dispatch = dispatch;  // from the input to the page's handler of it
    if (preFailed) {
      out.errors.unshift('the screen before the input never came to the harness\'s (the page is out of step with it)');
      out.outOfStep = true;
    }
    return out;
  }

  // Follows the watch from the input at t0 (the page's clock) until the
  // case's screen came (and, for the benchmark, stood still), or its
  // deadline. What the step's first input (at tStart) already led to, a
  // press answered before its release came, counts as at once.
  async judged(c, points, j, t0, tStart = t0) {
    const out = new Outcome(c);
    const deadline = (DEADLINE_S + c.emulated_us / 1e6) * 1000;
    let seen = 0, prev = null, latest = null;
    // The benchmark waits as long as the cases after it would.
    const limit = this.bench ? Math.max(deadline, c.patience * 1000) : deadline;
    for (let done = false; !done;) {
      const {now, records} = await this.watched(seen, t0 === null ? null : t0 + limit);
      seen += records.length;
      if (t0 === null) t0 = tStart = now;  // no input event came: from now
      for (const r of records) {
        const after = r.at >= tStart, at = Math.max(0, r.at - t0);
        if (prev && after && (r.parts && r.parts[0]) !== (prev.parts && prev.parts[0])) {
          out.last = at;
          if (out.first === null) out.first = out.last;
        }
        prev = r;
        latest = r;
        if (after && out.framed === null && j.goals.framed && ProgramRun.meets(r.parts, j.goals.framed))
          out.framed = at;
        if (after && out.reached === null && ProgramRun.meets(r.parts, j.goals.reached)) {
          out.reached = at;
          if (c.settle === 0) break;  // the next input comes at once: nothing after this is its
        }
      }
      // The screen as it stands (it may have been reached before the input).
      if (out.reached === null && latest && ProgramRun.meets(latest.parts, j.goals.reached))
        out.reached = Math.max(0, latest.at - t0);
      const since = now - t0;
      if (out.reached !== null && (!this.bench || c.settle === 0)) done = true;
      if (this.bench && out.reached !== null && since - (out.last || 0) >= QUIET_MS) done = true;
      if (since > limit + 50) done = true;  // the records of its last moments hashed too
      if (!done) await sleep(20);
    }
    await this.watch(null);
    if (out.reached === null)
      out.errors.push(`the finished screen did not come within ${(deadline / 1000).toFixed(1)} s`);
    else if (out.reached > deadline)
      out.errors.push(`the finished screen came after ${(out.reached / 1000).toFixed(1)} s, not within ` +
                      `${(deadline / 1000).toFixed(1)} s`);
    if (out.reached === null && (c.recover || c.patience > 6.0)) {
      // In step again for the cases that follow.
      await this.steps(c.recover || []);
      points.push(this.pointer.slice());
      if (!(await this.waitFor(c.expect || c.name, c.patience * 1000, this.masks(points))))
        out.errors.push('the input meant to bring the page back in step did not');
    }
    if (c.check && out.reached !== null) {
      const problem = await this.check(c.check);
      if (problem) out.errors.push(problem);
    }
    if (!this.bench) await sleep(c.settle * 1000);
    const emu = (c.emulated_us / 1000).toFixed(1);
    this.log(`${c.name}: ${out.reached !== null ? out.reached.toFixed(0) + ' ms' : 'never'} (the harness charged ` +
             `${emu} ms)` + (out.errors.length ? ': ' + out.errors.join('; ') : ''));
    return out;
  }

  // The checks a case may name: the print job in the page's print folder.
  async check(what) {
    if (what.print_job) {
      const lines = await this.page.evaluate(() => {
        const dir = '/home/web_user/prints';
        const jobs = Module.FS.readdir(dir).filter((n) => n.endsWith('.txt'));
        return jobs.map((n) => Module.FS.readFile(dir + '/' + n, {encoding: 'utf8'}).split('\n').length - 1);
      });
      if (lines.length !== 1) return `${lines.length} print jobs in the print folder, not one`;
      const {least, below} = what.print_job;
      return least <= lines[0] && lines[0] < below ? null
                                                   : `the cancelled job holds ${lines[0]} lines: it was not cancelled`;
    }
    throw new Error('no check ' + JSON.stringify(what));
  }
}

// The server of the site with the cases' data (?data=/responsive/NAME).
function serve(cases) {
  const extra = {};
  for (const p of cases.programs) extra['/responsive/' + p.data] = fs.readFileSync(path.join(DIR, p.data));
  return site.serve(extra);
}

// Every case of one program (a plan of cases.json), in a browser context
// of its own; {outcomes, probe: what the probe cost the page}.
async function runProgram(browser, server, cases, plan, {bench = false, log = () => {}} = {}) {
  const context = await browser.createBrowserContext();
  try {
    // A print job is a download: none leaves the browser here.
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', {behavior: 'deny', browserContextId: context.id});
    await cdp.detach();
    const run = new ProgramRun(context, server, plan, {bench, log});
    run.box = cases.pointer_box;
    for (const g of plan.groups) await run.group(g);
    return {outcomes: run.outcomes, probe: run.probe, groups: plan.groups};
  } finally {
    await context.close();
  }
}

module.exports = {DIR, TOP, loadCases, serve, runProgram};
