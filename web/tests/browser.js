// What every browser test shares: the built page served from 127.0.0.1, Debian's Chromium started
// headless with WebGL 2 on SwiftShader, and a few ways to ask the game what it shows.
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const puppeteer = require('puppeteer-core');
const {serve} = require('./serve.js');

const kPageFolder = process.env.CUBEFILL_WEB_DIR || path.resolve(__dirname, '../../build/web');
const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';

// Starts the server and a browser with its own profile (so IndexedDB starts empty). Call close() after.
async function startBrowser() {
  if (!fs.existsSync(path.join(kPageFolder, 'cubefill.wasm')))
    throw new Error(`no web build in ${kPageFolder}: run make web`);
  const server = await serve(kPageFolder, 0);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'cubefill-chromium-'));
  const args = [
    // WebGL 2 drawn in software: there is no GPU on these machines.
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-sync', '--no-first-run', '--disable-extensions', '--mute-audio',
    // Sound may start only after a tap, as on a phone: the test checks that.
    '--autoplay-policy=user-gesture-required',
  ];
  // Chromium's sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    args,
    protocolTimeout: 120000,
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser,
    base,
    // What went wrong in the pages opened by openGame: failed requests (a 404 included), console errors
    // and uncaught exceptions. Each test expects none (see expectNoProblems).
    problems: [],
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Opens the page (with the game's arguments, if any) and gathers its console lines.
async function openGame(session, {args = '', viewport = {width: 540, height: 960, deviceScaleFactor: 1},
                                  page = null} = {}) {
  page = page || (await session.browser.newPage());
  const lines = page.cubefillLines || [];
  if (!page.cubefillLines) {
    page.cubefillLines = lines;
    page.on('console', (message) => {
      lines.push(message.text());
      if (message.type() === 'error') {
        const where = message.location() && message.location().url ? ` (${message.location().url})` : '';
        session.problems.push(`console error: ${message.text()}${where}`);
      }
    });
    page.on('pageerror', (error) => {
      lines.push('pageerror: ' + error.message);
      session.problems.push('uncaught: ' + error.message);
    });
    page.on('response', (response) => {
      if (response.status() >= 400) session.problems.push(`HTTP ${response.status()} for ${response.url()}`);
    });
    page.on('requestfailed', (request) => {
      const failure = request.failure();
      // A reload cuts the old page's downloads short: that is not a fault of the page.
      if (failure && failure.errorText === 'net::ERR_ABORTED') return;
      session.problems.push(`request failed: ${request.url()} (${failure ? failure.errorText : '?'})`);
    });
    page.on('dialog', (dialog) => dialog.accept());
  }
  await page.setViewport(viewport);
  const query = args ? '?args=' + encodeURIComponent(args) : '';
  await page.goto(session.base + 'index.html' + query, {waitUntil: 'load'});
  return page;
}

// The game's view of the screen (see cubefill_query in app/web_page.cpp), with points in CSS pixels of
// the page, or null before the game runs.
async function query(page) {
  return page.evaluate(() => {
    if (!window.Module || !Module.calledRun || !Module._cubefill_query) return null;
    const state = JSON.parse(Module.UTF8ToString(Module._cubefill_query()));
    const canvas = document.getElementById('canvas');
    const sx = canvas.clientWidth / canvas.width, sy = canvas.clientHeight / canvas.height;
    const css = (p) => (p ? {x: p.x * sx, y: p.y * sy} : p);
    const rect = (r) => (r ? {left: r.left * sx, top: r.top * sy, right: r.right * sx, bottom: r.bottom * sy} : r);
    const block = (b) => (b ? {press: css(b.press), steer: css(b.steer), gap: b.gap} : b);
    state.next = block(state.next);
    state.held = block(state.held);
    state.board = rect(state.board);
    state.tray = rect(state.tray);
    state.canvas = {cssWidth: canvas.clientWidth, cssHeight: canvas.clientHeight, width: canvas.width,
                    height: canvas.height};
    return state;
  });
}

// Polls until test(state) holds or the time runs out (then throws with the last state).
async function waitFor(page, test, {timeout = 60000, what = 'the game'} = {}) {
  const end = Date.now() + timeout;
  let state = null;
  while (Date.now() < end) {
    state = await query(page);
    if (state && test(state)) return state;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}; last state: ${JSON.stringify(state)}\n` +
                  (page.cubefillLines || []).slice(-20).join('\n'));
}

// Waits for a console line matching re; returns it.
async function waitForLine(page, re, {timeout = 60000} = {}) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    const line = page.cubefillLines.find((l) => re.test(l));
    if (line) return line;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for a console line matching ${re}\n` + page.cubefillLines.slice(-30).join('\n'));
}

// Moves a pointer (mouse, or one finger through CDP touch events) in CSS pixels of the page.
function pointer(page, kind) {
  if (kind === 'mouse') {
    return {
      down: async (p) => { await page.mouse.move(p.x, p.y); await page.mouse.down(); },
      move: (p) => page.mouse.move(p.x, p.y),
      up: (p) => page.mouse.up(),
    };
  }
  let client = null;
  const touch = async (type, p) => {
    client = client || (await page.createCDPSession());
    await client.send('Input.dispatchTouchEvent',
                      {type, touchPoints: type === 'touchEnd' ? [] : [{x: p.x, y: p.y, id: 1}]});
  };
  return {
    down: (p) => touch('touchStart', p),
    move: (p) => touch('touchMove', p),
    up: (p) => touch('touchEnd', p),
  };
}

// Drags the next block home as a player would: presses on it, then moves the pointer by part of what
// the game says is left between the block and its home, and lets go once it is there. A drop that does
// not place it (the block flies back to the tray) is tried again, as a player would, up to 3 times.
// Returns the blocks of the wave still to place before and after, and the game's state after the drop
// (a placed block leaves the wave's list soon after it lands).
async function dragNextBlockHome(page, kind, {timeout = 60000} = {}) {
  const left = (s) => s.blocks - s.placed;
  const start = await waitFor(page, (s) => s.loaded && s.next, {timeout, what: 'a block to drag'});
  const done = (s) => left(s) < left(start) || !s.loaded || s.level !== start.level;
  for (let attempt = 0; attempt < 3; ++attempt) {
    const ready = await waitFor(page, (s) => done(s) || (s.loaded && s.next), {timeout, what: 'a block to drag'});
    if (done(ready)) return {before: left(start), after: left(ready), state: ready};
    const hand = pointer(page, kind);
    let at = {...ready.next.press};
    await hand.down(at);
    let settled = 0, picked = false;
    for (let step = 0; step < 300 && settled < 3; ++step) {
      await new Promise((resolve) => setTimeout(resolve, 30));
      const state = await query(page);
      const held = state && state.held;
      if (!held) {
        if (picked || step > 20) break;  // dropped, or never picked up
        continue;
      }
      picked = true;
      let dx = held.steer.x * 0.5, dy = held.steer.y * 0.5;
      const longest = Math.max(6, state.canvas.cssHeight * 0.04);
      const length = Math.hypot(dx, dy);
      if (length > longest) { dx *= longest / length; dy *= longest / length; }
      at = {x: at.x + dx, y: at.y + dy};
      await hand.move(at);
      settled = held.gap < 0.2 ? settled + 1 : 0;
    }
    await hand.up(at);
    try {
      const after = await waitFor(page, done, {timeout: 5000, what: 'the drop'});
      return {before: left(start), after: left(after), state: after};
    } catch (error) {
      // Not placed: the block goes back to the tray; try again.
    }
  }
  throw new Error('three drags did not place the block: ' + JSON.stringify(await query(page)));
}

module.exports = {startBrowser, openGame, query, waitFor, waitForLine, pointer, dragNextBlockHome, kPageFolder};
