// The page around the game: sizes the canvas, shows the download's progress, hands resizes to the game,
// and saves when the tab is hidden or closed. Arguments for the game come from the address:
// index.html?args=--autoplay%203 runs it as `cubefill --autoplay 3`.
'use strict';

(function () {
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = loading.querySelector('.fill');
  var label = loading.querySelector('.label');
  var problem = document.getElementById('problem');
  var started = false; // main has run: resizes go to the game from now on

  // Sharper than the screen's pixels is not worth it: drawing 3x a phone's CSS pixels costs 9x the
  // fill of 1x and looks no better than 2x.
  var kMaxPixelRatio = 2;

  function pixelRatio() {
    return Math.min(window.devicePixelRatio || 1, kMaxPixelRatio);
  }

  function fitCanvas() {
    var width = window.innerWidth, height = window.innerHeight;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    var ratio = pixelRatio();
    var pixelsWide = Math.max(64, Math.round(width * ratio));
    var pixelsHigh = Math.max(64, Math.round(height * ratio));
    if (started && Module._cubefill_resize) {
      if (canvas.width !== pixelsWide || canvas.height !== pixelsHigh) Module._cubefill_resize(pixelsWide, pixelsHigh);
    } else {
      canvas.width = pixelsWide;
      canvas.height = pixelsHigh;
    }
  }

  // Resizes, orientation changes and moves to a screen of another pixel ratio.
  window.addEventListener('resize', fitCanvas);
  window.addEventListener('orientationchange', fitCanvas);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitCanvas);
  function watchPixelRatio() {
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var onChange = function () {
      query.removeEventListener('change', onChange);
      fitCanvas();
      watchPixelRatio();
    };
    query.addEventListener('change', onChange);
  }
  watchPixelRatio();
  fitCanvas();

  function showProblem(text) {
    problem.textContent = text;
    problem.hidden = false;
  }

  // Saving when the tab goes away: a hidden tab gets no more animation frames, so the game would never
  // see the event itself. The game saves as it does when sent to the background, then the save folder
  // is written out to IndexedDB.
  function saveAndSync(reason) {
    if (!started || !Module._cubefill_pause_and_save) return;
    Module._cubefill_pause_and_save();
    Module.cubefillSyncSaves(function (ok) {
      if (ok) console.log('cubefill: progress saved to IndexedDB (' + reason + ')');
    });
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') saveAndSync('hidden');
  });
  window.addEventListener('pagehide', function () { saveAndSync('pagehide'); });

  var params = new URLSearchParams(window.location.search);
  var args = (params.get('args') || '').split(/\s+/).filter(function (a) { return a.length > 0; });

  // When each step of the start was reached, in milliseconds from navigation (web/tests/first_frame.js
  // prints them beside the game's own marks).
  var marks = {'page script': performance.now()};
  window.Module = {
    cubefillMarks: marks,
    canvas: canvas,
    arguments: args,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // "Downloading data... (1234/5678)" while the data package comes in, then "" once all is ready.
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) {
        var share = Math.min(1, Number(m[1]) / Math.max(1, Number(m[2])));
        fill.style.width = (share * 100).toFixed(1) + '%';
        label.textContent = 'Loading cubefill… ' + Math.round(share * 100) + '%';
      }
    },
    onRuntimeInitialized: function () {
      marks['runtime ready (main starts)'] = performance.now();
      fill.style.width = '100%';
    },
    postRun: [function () {
      started = true;
      loading.hidden = true;
      fitCanvas();
    }],
    onAbort: function (what) {
      showProblem('cubefill stopped: ' + what);
    },
    cubefillEnded: function (result) {
      // The game stopped with a fault: without WebGL 2 it cannot open its window, and the page says so
      // instead of leaving the canvas blank. (Asked only now: a throwaway context made at the start cost
      // the first frame over half a second, the browser's graphics starting up on the page's thread.)
      if (result !== 0 && !hasWebGL2()) showProblem('This browser cannot run cubefill: it has no WebGL 2.');
      Module.cubefillSyncSaves(function () {
        console.log('cubefill: the game ended (status ' + result + ') and its progress is saved');
      });
    },
  };

  function hasWebGL2() {
    return !!(window.WebGL2RenderingContext && document.createElement('canvas').getContext('webgl2'));
  }
})();
