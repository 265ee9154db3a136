// Runs inside the game's script before main (emcc --pre-js): the save folder and the audio's contexts.

// The save folder /save lives in memory and lasts only once written out to IndexedDB. It is read back
// before main starts (main waits on it); afterwards each save of the game and each hide or close of the
// tab writes it out. One sync runs at a time; a request made meanwhile gets one more sync after it, so a
// burst of saves costs two syncs at most, and every request is answered by a sync that began after it.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('cubefill-save-folder');
  if (Module['cubefillMarks']) Module['cubefillMarks']['save folder asked for'] = performance.now();
  FS.syncfs(true, function (error) {
    if (Module['cubefillMarks']) Module['cubefillMarks']['save folder read'] = performance.now();
    if (error) console.error('cubefill: the saved progress cannot be read from IndexedDB: ' + error);
    removeRunDependency('cubefill-save-folder');
  });
});

(function () {
  var running = false;
  var waiting = null; // callbacks of the requests made while a sync runs, or null
  Module['cubefillSyncCount'] = 0;
  function start(callbacks) {
    running = true;
    FS.syncfs(false, function (error) {
      running = false;
      if (error) console.error('cubefill: the save folder could not be written to IndexedDB: ' + error);
      else Module['cubefillSyncCount']++;
      callbacks.forEach(function (callback) { callback(!error); });
      if (waiting) {
        var next = waiting;
        waiting = null;
        start(next);
      }
    });
  }
  // The game's call after each save (engine::NoteSaved). The tests turn it off to see that a hide of
  // the tab writes the progress out by itself.
  Module['cubefillSyncAfterSaves'] = true;
  Module['cubefillSaved'] = function () {
    if (Module['cubefillSyncAfterSaves']) Module['cubefillSyncSaves']();
  };
  Module['cubefillSyncSaves'] = function (callback) {
    var callbacks = callback ? [callback] : [];
    if (!running) start(callbacks);
    else waiting = (waiting || []).concat(callbacks);
  };
})();

// Every Web Audio context the game makes, so the page (and its tests) can see that sound started with
// the first tap: browsers keep a context suspended until then, and emscripten's OpenAL resumes it on
// the first key, mouse or touch press.
(function () {
  var Original = window.AudioContext || window.webkitAudioContext;
  if (!Original) return;
  Module['cubefillAudioContexts'] = [];
  function Recorded(options) {
    var context = new Original(options);
    Module['cubefillAudioContexts'].push(context);
    return context;
  }
  Recorded.prototype = Original.prototype;
  window.AudioContext = Recorded;
  if (window.webkitAudioContext) window.webkitAudioContext = Recorded;
})();
