// The web build played in headless Chromium: loading, dragging with a mouse and with a finger, sound
// after the first tap, the bot in the page, progress kept across reloads and tab hides, and the canvas
// at phone and desktop viewports.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {startBrowser, openGame, query, waitFor, waitForLine, dragNextBlockHome} = require('./browser.js');

// Each test gets its own browser profile, so IndexedDB starts empty. A page that asked for a file the
// server does not have, logged an error to the console or threw fails the test, whatever it showed.
async function withBrowser(body) {
  const session = await startBrowser();
  try {
    await body(session);
    assert.deepStrictEqual(session.problems, [], 'the page had problems');
  } finally {
    await session.close();
  }
}

test('the loading bar shows while the data downloads, then level 1 plays', async () => {
  await withBrowser(async (session) => {
    const page = await session.browser.newPage();
    // A slow line, so the download takes long enough to be seen.
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions',
                      {offline: false, latency: 20, downloadThroughput: 1.5e6, uploadThroughput: 1e6});
    const shares = [];
    const opened = openGame(session, {page});
    // Watch the bar while the page loads.
    const watch = (async () => {
      for (let i = 0; i < 400; ++i) {
        const bar = await page.evaluate(() => {
          const loading = document.getElementById('loading');
          const fill = loading && loading.querySelector('.fill');
          return loading ? {shown: !loading.hidden, width: fill.style.width} : null;
        }).catch(() => null);
        if (bar && bar.shown) shares.push(parseFloat(bar.width) || 0);
        if (bar && !bar.shown && shares.length > 0) return;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    })();
    await opened;
    await watch;
    assert.ok(shares.length > 0, 'the loading screen was never shown');
    assert.ok(shares.some((s) => s > 0 && s < 100), 'the bar never showed part of the download: ' + shares);
    assert.ok(shares.every((s, i) => i === 0 || s >= shares[i - 1]), 'the bar went backwards: ' + shares);
    const state = await waitFor(page, (s) => s.loaded && s.next, {what: 'level 1 with a block to drag'});
    assert.strictEqual(state.level, 1);
    assert.ok(state.blocks > 0);
    assert.strictEqual(await page.evaluate(() => document.getElementById('loading').hidden), true);
    // SwiftShader draws here: the game must see through WebGL's masked renderer name and leave
    // multisampling off.
    const window = await waitForLine(page, /^\[info\] window \d+ x \d+ on emscripten/);
    assert.match(window, /\(software rasteriser\), no MSAA/);
  });
});

for (const kind of ['mouse', 'touch']) {
  test(`a ${kind} drag takes the first block home`, async () => {
    await withBrowser(async (session) => {
      const page = await openGame(session, {viewport: {width: 540, height: 960, deviceScaleFactor: 1,
                                                       hasTouch: kind === 'touch', isMobile: kind === 'touch'}});
      await waitFor(page, (s) => s.loaded && s.next, {what: 'level 1 with a block to drag'});
      // A browser keeps a page's sound suspended until its first gesture (headless Chromium lets it
      // run at once): suspend it as a phone's browser would, and see the first press start it.
      const audioBefore = await page.evaluate(async () => {
        await Promise.all(Module.cubefillAudioContexts.map((c) => c.suspend()));
        return Module.cubefillAudioContexts.map((c) => c.state);
      });
      const drop = await dragNextBlockHome(page, kind);
      assert.strictEqual(drop.after, drop.before - 1, 'the block was not placed');
      // Browsers let sound start only with a gesture: before the first press it waited, now it runs.
      assert.ok(audioBefore.length > 0 && audioBefore.every((s) => s === 'suspended'),
                'audio before the first tap: ' + audioBefore);
      const audioAfter = await page.evaluate(() => Module.cubefillAudioContexts.map((c) => c.state));
      assert.ok(audioAfter.every((s) => s === 'running'), 'audio after the first tap: ' + audioAfter);
    });
  });
}

test('the bot plays 3 levels in the page, and a reload finds them stored', async () => {
  await withBrowser(async (session) => {
    const page = await openGame(session, {args: '--autoplay 3'});
    const started = Date.now();
    const closing = await waitForLine(page, /^autoplay: \d+\/\d+ levels completed/, {timeout: 240000});
    console.log(`# the bot's 3 levels took ${((Date.now() - started) / 1000).toFixed(1)} s in the page`);
    assert.match(closing, /^autoplay: 3\/3 levels completed$/);
    await waitForLine(page, /the game ended \(status 0\) and its progress is saved/);
    await openGame(session, {page});
    const state = await waitFor(page, (s) => s.loaded, {what: 'the level after the reload'});
    // Levels 1 to 3 were completed, and the bot ended only once its last NEXT tap had taken the game
    // on: the page opens at the fourth.
    assert.strictEqual(state.completed, 3);
    assert.strictEqual(state.level, 4, 'the stored level is not the one after the bot\'s last');
  });
});

test('hiding the tab right after a level ends keeps that level', async () => {
  await withBrowser(async (session) => {
    // No ads: between waves an interstitial would wait for its close button.
    const page = await openGame(session, {args: '--ads none'});
    // Only the hide may write the progress out here: the sync after each save is turned off.
    await waitFor(page, (s) => s.loaded && s.next, {what: 'level 1'});
    await page.evaluate(() => { Module.cubefillSyncAfterSaves = false; });
    // Every block of level 1 home: the level ends, the picture goes to the showcase.
    for (let guard = 0; guard < 40 && (await query(page)).completed < 1; ++guard) {
      const state = await waitFor(page, (s) => s.completed >= 1 || (s.loaded && s.next), {what: 'the next block'});
      if (state.completed >= 1) break;
      await dragNextBlockHome(page, 'mouse');
    }
    await waitFor(page, (s) => s.completed === 1, {what: 'level 1 to count as completed', timeout: 10000});
    const syncsBefore = await page.evaluate(() => Module.cubefillSyncCount);
    // Another tab in front hides this one, as switching tabs does.
    const other = await session.browser.newPage();
    await other.bringToFront();
    await waitFor(page, () => true);
    assert.strictEqual(await page.evaluate(() => document.visibilityState), 'hidden');
    await waitForLine(page, /progress saved to IndexedDB \(hidden\)/, {timeout: 10000});
    assert.ok((await page.evaluate(() => Module.cubefillSyncCount)) > syncsBefore);
    await other.close();
    await page.bringToFront();
    await openGame(session, {page});
    const state = await waitFor(page, (s) => s.loaded, {what: 'the level after the reload'});
    assert.strictEqual(state.completed, 1, 'the completed level was not kept');
  });
});

const kViewports = [
  {width: 360, height: 780, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  {width: 1280, height: 720, deviceScaleFactor: 1},
];
for (const viewport of kViewports) {
  test(`at ${viewport.width} x ${viewport.height} (pixel ratio ${viewport.deviceScaleFactor}) the board and ` +
           'the tray are inside the canvas', async () => {
    await withBrowser(async (session) => {
      const page = await openGame(session, {viewport});
      const state = await waitFor(page, (s) => s.loaded && s.next && s.tray, {what: 'level 1 with its tray'});
      const ratio = Math.min(viewport.deviceScaleFactor, 2);
      assert.deepStrictEqual(state.canvas, {cssWidth: viewport.width, cssHeight: viewport.height,
                                            width: viewport.width * ratio, height: viewport.height * ratio});
      assert.deepStrictEqual(state.screen, {width: viewport.width * ratio, height: viewport.height * ratio});
      for (const [name, rect] of [['board', state.board], ['tray', state.tray]]) {
        assert.ok(rect.left >= 0 && rect.top >= 0 && rect.right <= viewport.width && rect.bottom <= viewport.height,
                  `the ${name} ${JSON.stringify(rect)} is not inside ${viewport.width} x ${viewport.height}`);
      }
    });
  });
}

test('the canvas follows a resize and a turn of the phone', async () => {
  await withBrowser(async (session) => {
    const page = await openGame(session, {viewport: {width: 390, height: 844, deviceScaleFactor: 2}});
    await waitFor(page, (s) => s.loaded && s.next, {what: 'level 1'});
    await page.setViewport({width: 844, height: 390, deviceScaleFactor: 2, isLandscape: true});
    const turned = await waitFor(page, (s) => s.screen.width === 1688 && s.screen.height === 780,
                                 {what: 'the game to take the landscape size', timeout: 10000});
    assert.deepStrictEqual(turned.canvas, {cssWidth: 844, cssHeight: 390, width: 1688, height: 780});
    const drop = await dragNextBlockHome(page, 'mouse');
    assert.strictEqual(drop.after, drop.before - 1, 'no block could be placed after the turn');
  });
});

// A canvas keeps its first WebGL context for good, so the game must choose its multisampling before it
// asks for that one, and count only on the samples the context really has. A GPU is played here by a
// page whose unmasked renderer name reads as one (SwiftShader still draws, multisampled when asked); a
// browser that grants no multisampling by one that drops the antialias wish from every request.
const kMsaaCases = [
  {name: 'a GPU, automatic choice', gpu: true, args: '', multisampled: true},
  {name: 'SwiftShader, automatic choice', gpu: false, args: '', multisampled: false},
  {name: 'SwiftShader, --msaa 4', gpu: false, args: '--msaa 4', multisampled: true},
  {name: 'a browser that grants none, --msaa 4', gpu: false, noAntialias: true, args: '--msaa 4',
   multisampled: false},
];
for (const c of kMsaaCases) {
  test(`the samples the game counts on are the canvas context's: ${c.name}`, async () => {
    await withBrowser(async (session) => {
      const page = await session.browser.newPage();
      if (c.gpu) {
        await page.evaluateOnNewDocument(() => {
          const getParameter = WebGL2RenderingContext.prototype.getParameter;
          const kUnmaskedRenderer = 0x9246;
          WebGL2RenderingContext.prototype.getParameter = function (name) {
            return name === kUnmaskedRenderer ? 'ANGLE (Test GPU, Direct3D11)' : getParameter.call(this, name);
          };
        });
      }
      if (c.noAntialias) {
        await page.evaluateOnNewDocument(() => {
          const getContext = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, attributes, ...rest) {
            return getContext.call(this, kind, Object.assign({}, attributes, {antialias: false}), ...rest);
          };
        });
      }
      await openGame(session, {page, args: c.args});
      const line = await waitForLine(page, /^\[info\] window \d+ x \d+ on emscripten/);
      const said = /, (\d+)x MSAA/.exec(line);
      const gameSamples = said ? Number(said[1]) : (/, no MSAA/.test(line) ? 0 : NaN);
      // The canvas hands back the context it already has.
      const context = await page.evaluate(() => {
        const gl = document.getElementById('canvas').getContext('webgl2');
        return {samples: gl.getParameter(gl.SAMPLES), antialias: gl.getContextAttributes().antialias};
      });
      assert.strictEqual(gameSamples, context.samples, `the game says "${line}", its context has ${context.samples}`);
      assert.strictEqual(context.antialias, c.multisampled, 'the context\'s antialias attribute');
      assert.strictEqual(context.samples > 0, c.multisampled, `samples: ${context.samples}`);
      assert.strictEqual(/\(software rasteriser\)/.test(line), !c.gpu, line);
    });
  });
}

test('a browser without WebGL 2 is told so instead of a blank page', async () => {
  await withBrowser(async (session) => {
    const page = await session.browser.newPage();
    // A browser that has WebGL 1 at most: every request for a WebGL 2 context is refused.
    await page.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    });
    await openGame(session, {page});
    await waitForLine(page, /the game ended \(status 1\)/);
    const problem = await page.evaluate(() => {
      const box = document.getElementById('problem');
      return {shown: !box.hidden && box.getBoundingClientRect().height > 0, text: box.textContent};
    });
    assert.deepStrictEqual(problem, {shown: true, text: 'This browser cannot run cubefill: it has no WebGL 2.'});
  });
});
