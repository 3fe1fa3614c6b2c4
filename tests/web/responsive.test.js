// Every action of the desktop's responsiveness cases in the page: each
// case's finished screen (the harness's, the pointer left out) reached on
// the canvas within the emulated time the harness charged for it plus a
// generous deadline, as the desktop's window must (tests/web/responsive.js
// replays them; scripts/web.sh writes the cases when its native build has
// the harness).
'use strict';

const assert = require('node:assert/strict');
const {test, before, after} = require('node:test');
const site = require('./site.js');
const responsive = require('./responsive.js');

const cases = responsive.loadCases();
const skip = cases ? false : `no cases in ${responsive.DIR} (the native build has no headless_script)`;
let server, browser;

before(async () => {
  if (skip) return;
  server = await responsive.serve(cases);
  browser = await site.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

for (const program of ['veltmoor', 'leafmere']) {
  test(`${program}: every action's screen within its emulated time + 3 s`, {skip}, async () => {
    const plan = cases.programs.find((p) => p.program === program);
    const lines = [];
    const {outcomes, groups} = await responsive.runProgram(browser, server, cases, plan, {log: (l) => lines.push(l)});
    const failed = outcomes.filter((o) => o.errors.length).map((o) => `${o.case.name}: ${o.errors.join('; ')}`);
    const all = groups.reduce((n, g) => n + g.cases.length, 0);
    assert.equal(outcomes.length, all, 'every case ran');
    assert.deepEqual(failed, [], lines.join('\n'));
  });
}
