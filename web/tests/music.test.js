// The background music in the page: kept encoded and streamed through OpenAL's queued buffers, which
// emscripten plays as one Web Audio buffer after another, each as long as one of the stream's buffers.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {startBrowser, openGame, waitFor, dragNextBlockHome} = require('./browser.js');

// engine/audio/voice_stream.h: the frames in each of a stream's buffers.
const kStreamBufferFrames = 32768;

test('the music streams on in buffers of the stream\'s size while level 1 plays', async () => {
  const session = await startBrowser();
  try {
    const page = await session.browser.newPage();
    // Every Web Audio buffer started, by its length in frames.
    await page.evaluateOnNewDocument(() => {
      window.cubefillStarted = [];
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function(...args) {
        if (this.buffer) window.cubefillStarted.push(this.buffer.length);
        return start.apply(this, args);
      };
    });
    await openGame(session, {page});
    await waitFor(page, (s) => s.loaded && s.next, {what: 'level 1 with a block to drag'});
    await dragNextBlockHome(page, 'mouse');  // the first gesture lets sound start
    const counted = () => page.evaluate(
        (frames) => window.cubefillStarted.filter((n) => n === frames).length, kStreamBufferFrames);
    const first = await counted();
    // Four buffers are queued at once; a few seconds later more have followed (each is 0.74 s).
    await new Promise((resolve) => setTimeout(resolve, 5000));
    const later = await counted();
    console.log(`buffers of the stream: ${first} after the first drop, ${later} 5 s later`);
    assert.ok(first >= 1, `no buffer of the stream's size was played: ${first}`);
    assert.ok(later >= first + 3, `the stream did not go on: ${first} buffers, then ${later}`);
    const lines = page.cubefillLines.filter((l) => /did not play/.test(l));
    assert.deepStrictEqual(lines, [], 'a sound did not play');
    assert.deepStrictEqual(session.problems, [], 'the page had problems');
  } finally {
    await session.close();
  }
});
