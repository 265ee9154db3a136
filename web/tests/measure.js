// Figures of the web build in headless Chromium (not a test: prints what it measures):
//   node web/tests/measure.js
// download sizes (gzipped), time to the first frame from navigation, frame rate and main-thread load
// on a still level and while a block is dragged, and the bot's time for 3 levels in the page.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {startBrowser, openGame, query, waitFor, waitForLine, pointer, dragNextBlockHome, kPageFolder} =
    require('./browser.js');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function sizes() {
  let total = 0;
  for (const name of ['cubefill.wasm', 'cubefill.js', 'cubefill.data', 'index.html', 'page.js']) {
    const bytes = fs.readFileSync(path.join(kPageFolder, name));
    const gz = zlib.gzipSync(bytes, {level: 9}).length;
    total += gz;
    console.log(`${name}: ${(bytes.length / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzipped`);
  }
  console.log(`download: ${(total / 1e6).toFixed(2)} MB gzipped in all`);
}

// Main-thread busy share and frames over `ms`, from Chromium's own task accounting.
async function load(page, client, ms, during) {
  const metric = async () => {
    const {metrics} = await client.send('Performance.getMetrics');
    const get = (n) => metrics.find((m) => m.name === n).value;
    return {task: get('TaskDuration'), time: get('Timestamp')};
  };
  const q0 = await query(page);
  const m0 = await metric();
  await (during ? during(ms) : sleep(ms));
  const m1 = await metric();
  const q1 = await query(page);
  const seconds = m1.time - m0.time;
  return {
    busy: (100 * (m1.task - m0.task)) / seconds,
    frames: (q1.frames - q0.frames) / seconds,
  };
}

(async () => {
  sizes();
  const session = await startBrowser();
  try {
    // The first visit (nothing cached) in a fresh browser each time, then two visits more in the last.
    const firsts = [];
    const firstFrame = async (page) => {
      const handle = await page.waitForFunction(() => window.Module && Module.cubefillFirstFrameMs, {timeout: 30000});
      return Math.round(await handle.jsonValue());
    };
    for (let run = 0; run < 3; ++run) {
      const fresh = await startBrowser();
      const page = await openGame(fresh, {args: '--ads none'});
      firsts.push(await firstFrame(page));
      await fresh.close();
    }
    const again = [];
    for (let run = 0; run < 2; ++run) {
      const page = await openGame(session, {args: '--ads none'});
      again.push(await firstFrame(page));
      await page.close();
    }
    console.log(`first frame after navigation: first visits ${firsts.join(', ')} ms; visits again ${again.join(', ')} ms`);

    const page = await openGame(session, {args: '--ads none'});
    const client = await page.createCDPSession();
    await client.send('Performance.enable');
    // Level 1's guide hand moves until the first block is home.
    await dragNextBlockHome(page, 'mouse');
    const ready = await waitFor(page, (s) => s.loaded && s.next, {what: 'level 1'});
    await sleep(4000);  // the drop's effects settle
    const still = await load(page, client, 5000);
    console.log(`still level: ${still.busy.toFixed(1)} % of the main thread, ${still.frames.toFixed(1)} frames/s`);
    const hand = pointer(page, 'mouse');
    const from = ready.next.press;
    await hand.down(from);
    const dragging = await load(page, client, 5000, async (ms) => {
      const end = Date.now() + ms;
      for (let t = 0; Date.now() < end; t += 0.05) {
        await hand.move({x: from.x + 60 * Math.sin(t), y: from.y - 150 - 60 * Math.cos(t)});
        await sleep(16);
      }
    });
    await hand.up(from);
    console.log(`dragging a block: ${dragging.busy.toFixed(1)} % of the main thread, ` +
                `${dragging.frames.toFixed(1)} frames/s`);
    await page.close();

    const bot = await openGame(session, {args: '--autoplay 3'});
    const started = Date.now();
    const line = await waitForLine(bot, /^autoplay: \d+\/\d+ levels completed/, {timeout: 300000});
    console.log(`the bot in the page: "${line}" in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  } finally {
    await session.close();
  }
})();
