// Where the first frame's time goes in headless Chromium (not a test: prints what it measures):
//   node web/tests/first_frame.js [RUNS]
// Each run is a first visit in a fresh browser (nothing cached). Beside the game, a baseline: a trivial
// page that makes a WebGL 2 context and draws one frame, which is what the browser itself costs.
// Times are milliseconds from navigation (performance.now() of the page).
'use strict';
const os = require('os');
const {startBrowser, openGame} = require('./browser.js');

const kBaseline = 'data:text/html,' + encodeURIComponent(
    '<canvas id=c width=540 height=960></canvas><script>' +
    'const gl = document.getElementById("c").getContext("webgl2");' +
    'requestAnimationFrame(() => { gl.clearColor(0.2, 0.3, 0.5, 1); gl.clear(gl.COLOR_BUFFER_BIT);' +
    '  requestAnimationFrame(() => { window.firstFrameMs = performance.now(); }); });</script>');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function baseline() {
  const session = await startBrowser();
  try {
    const page = await session.browser.newPage();
    await page.goto(kBaseline);
    const handle = await page.waitForFunction(() => window.firstFrameMs, {timeout: 30000});
    return Math.round(await handle.jsonValue());
  } finally {
    await session.close();
  }
}

async function game() {
  const session = await startBrowser();
  try {
    const page = await openGame(session, {args: '--ads none --startup-log'});
    await page.waitForFunction(() => window.Module && Module.cubefillFirstFrameMs, {timeout: 30000});
    const figures = await page.evaluate(() => {
      const out = {};
      for (const entry of performance.getEntriesByType('resource')) {
        const name = entry.name.split('/').pop().split('?')[0];
        out[name + ' loaded'] = Math.round(entry.responseEnd);
      }
      for (const [what, ms] of Object.entries(Module.cubefillMarks || {})) out[what] = Math.round(ms);
      out['first frame'] = Math.round(Module.cubefillFirstFrameMs);
      return out;
    });
    // The game's own marks: milliseconds from the start of its runtime.
    for (const line of page.cubefillLines) {
      const m = /^\[info\]\s+([\d.]+) ms\s+(.*) \(Startup\)$/.exec(line);
      if (m) figures['game: ' + m[2]] = Math.round(Number(m[1]));
    }
    return figures;
  } finally {
    await session.close();
  }
}

(async () => {
  const runs = Number(process.argv[2] || 5);
  console.log(`load average before: ${os.loadavg().map((l) => l.toFixed(1)).join(' ')} (${os.cpus().length} cores)`);
  const baselines = [], games = [];
  for (let run = 0; run < runs; ++run) {
    baselines.push(await baseline());
    games.push(await game());
  }
  console.log(`baseline page (WebGL 2 context, one frame): ${baselines.join(', ')} ms, median ${median(baselines)}`);
  const keys = [...new Set(games.flatMap((g) => Object.keys(g)))];
  keys.sort((a, b) => median(games.map((g) => g[a] ?? 0)) - median(games.map((g) => g[b] ?? 0)));
  for (const key of keys) {
    const values = games.map((g) => g[key]).filter((v) => v !== undefined);
    console.log(`${key}: ${values.join(', ')} ms, median ${median(values)}`);
  }
  console.log(`load average after: ${os.loadavg().map((l) => l.toFixed(1)).join(' ')}`);
})();
