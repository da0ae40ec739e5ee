// The page's side of the web backend: the canvas, keyboard events, the
// speaker on Web Audio, the table file's buttons and the game's end. The
// game's C++ calls the traxel_* functions below; the page calls back into
// the exports of web_backend.cpp.
//
// Index: The page (its layout, the speaker, full screen, the screenshot,
// the table file) | Start-up and keys | Sleeping | Picture | Pause | The end

mergeInto(LibraryManager.library, {
  // ---- The page ----
  $TraxelPage__deps: ['$FS'],
  $TraxelPage: {
    canvas: null,
    context: null,
    wake: null,          // ends the current sleep early (a key came)
    cssWidth: 0,         // the canvas's size in CSS pixels
    cssHeight: 0,
    audio: null,         // the AudioContext (it sounds after a gesture)
    speaker: null,       // its ScriptProcessorNode
    audioDelay: 0,       // ms from a tone's stamp to its sound
    heapImage: null,     // ImageData over the output pixels
    heapImageKey: '',
    ended: false,
    tableDir: '/home/traxel',
    // Where the page's time goes (read by bench/web_measure.py): ms the
    // game ran between its sleeps, and ms of that in drawing the canvas.
    woke: 0,
    busyMs: 0,
    drawMs: 0,

    // The largest 4:3 rectangle inside the stage, in CSS pixels.
    Layout: function() {
      var stage = TraxelPage.canvas.parentElement;
      var w = stage.clientWidth, h = stage.clientHeight;
      var cw = Math.max(1, Math.min(w, Math.floor(h * 4 / 3)));
      var ch = Math.max(1, Math.floor(cw * 3 / 4));
      TraxelPage.canvas.style.width = cw + 'px';
      TraxelPage.canvas.style.height = ch + 'px';
      TraxelPage.cssWidth = cw;
      TraxelPage.cssHeight = ch;
    },

    Element: function(id) { return document.getElementById(id); },

    Status: function(text) {
      var line = TraxelPage.Element('status');
      if (line) line.textContent = text;
    },

    // Offers `blob` to the player as a file called `name`.
    Download: function(blob, name) {
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function() { URL.revokeObjectURL(link.href); }, 10000);
    },

    // The speaker's audio context is made as the page starts; browsers let
    // it sound only after a gesture (unless told otherwise), so the first
    // key or click resumes it, and the page says so until then.
    MakeAudio: function() {
      var page = TraxelPage;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      var context;
      try {
        context = new Context({latencyHint: 'interactive'});
      } catch (e) {
        return;  // no sound to be had: the game plays silently
      }
      var n = 1024;  // samples a call; about 21 ms at 48 kHz
      var node = context.createScriptProcessor(n, 0, 1);
      var samples = _traxel_audio_start(n, context.sampleRate);
      // A tone sounds this long after its stamp: at least as long as a
      // buffer is rendered ahead of being heard, plus the frame the game
      // may run behind real time, so every change is known before its
      // buffer is rendered, lands at its own place in it and keeps its
      // length. Learnt from the calls themselves; it only grows.
      var frame = 1000 / 70;
      page.audioDelay = 25;
      node.onaudioprocess = function(e) {
        var now = performance.now();
        var end = e.playbackTime + n / context.sampleRate;  // context s
        var heard = now + (end - context.currentTime) * 1000;
        if (context.getOutputTimestamp) {
          var stamp = context.getOutputTimestamp();
          if (stamp.performanceTime > 0)
            heard = stamp.performanceTime +
                    (end - stamp.contextTime) * 1000;
        }
        var lead = heard - now + frame + 5;
        if (lead > page.audioDelay) page.audioDelay = Math.min(lead, 250);
        _traxel_audio_render(samples, n,
                             Math.max(0, heard - page.audioDelay) * 1000);
        e.outputBuffer.getChannelData(0).set(
            HEAPF32.subarray(samples >> 2, (samples >> 2) + n));
      };
      node.connect(context.destination);
      page.audio = context;
      page.speaker = node;
      var sounding = function() {
        var hint = page.Element('sound-hint');
        if (hint) hint.hidden = context.state === 'running' || page.ended;
      };
      context.onstatechange = sounding;
      sounding();
    },

    StartAudio: function() {
      var page = TraxelPage;
      if (page.ended) return;
      if (!page.audio) page.MakeAudio();
      if (page.audio && page.audio.state === 'suspended') page.audio.resume();
    },

    ToggleFullscreen: function() {
      var stage = TraxelPage.canvas.parentElement;
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (stage.requestFullscreen) {
        stage.requestFullscreen().catch(function() {});
      }
    },

    // The picture as shown, at 4:3, as a PNG download.
    Screenshot: function() {
      var d = new Date();
      var two = function(v) { return (v < 10 ? '0' : '') + v; };
      var name = 'traxel-' + d.getFullYear() + two(d.getMonth() + 1) +
                 two(d.getDate()) + '-' + two(d.getHours()) +
                 two(d.getMinutes()) + two(d.getSeconds()) + '.png';
      TraxelPage.canvas.toBlob(function(blob) {
        if (blob) TraxelPage.Download(blob, name);
      }, 'image/png');
    },

    TablePath: function() { return TraxelPage.tableDir + '/traxel.scr'; },

    // The table as the game keeps it: the real traxel.scr, as DOS wrote it.
    SaveTable: function() {
      var data;
      try {
        data = FS.readFile(TraxelPage.TablePath());
      } catch (e) {
        TraxelPage.Status('There is no table yet.');
        return;
      }
      TraxelPage.Download(new Blob([data], {type: 'application/octet-stream'}),
                          'traxel.scr');
    },

    // A player's own traxel.scr replaces the table: written beside it and
    // renamed over it, then stored. The game reads its file as it always
    // does (a bad file is its own business), so the table shows from its
    // next reading: the next game's entry, or a reload of the page.
    LoadTable: function(e) {
      var chooser = e.target;
      var file = chooser.files && chooser.files[0];
      chooser.value = '';
      if (!file) return;
      if (file.size > 65536) {
        TraxelPage.Status(file.name + ' is too large to be a table.');
        return;
      }
      file.arrayBuffer().then(function(bytes) {
        var path = TraxelPage.TablePath();
        FS.writeFile(path + '.load', new Uint8Array(bytes));
        FS.rename(path + '.load', path);
        FS.syncfs(false, function(error) {
          TraxelPage.Status(error ? 'The table could not be stored.'
                                  : 'Table loaded: it shows from the next ' +
                                    'game, or after a reload.');
        });
      });
    },
  },

  // ---- Start-up and keys ----
  traxel_page_init__deps: ['$TraxelPage'],
  traxel_page_init: function() {
    var page = TraxelPage;
    page.canvas = page.Element('screen');
    // Low-latency ("desynchronized"): the browser spends less on each frame.
    page.context = page.canvas.getContext(
        '2d', {alpha: false, desynchronized: true});
    page.Layout();
    window.addEventListener('resize', page.Layout);
    document.addEventListener('fullscreenchange', page.Layout);

    // Keys: the table in C++ decides what reaches the game and whether the
    // browser may act on the key as well.
    var codeBuffer = _traxel_key_text_buffer();
    var keyBuffer = codeBuffer + 64;
    var onKey = function(e) {
      var target = e.target;
      // Buttons and the file chooser keep their keys.
      if (target && (target.tagName === 'BUTTON' || target.tagName === 'INPUT'))
        return;
      page.StartAudio();
      if (page.ended) return;
      if (e.type === 'keyup') {
        // Alt on its own would reach the browser's menu on release.
        if (e.altKey || e.key === 'Alt') e.preventDefault();
        return;
      }
      stringToUTF8(e.code || '', codeBuffer, 64);
      stringToUTF8(e.key || '', keyBuffer, 64);
      var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) |
                 (e.altKey ? 4 : 0) |
                 (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0) |
                 (e.repeat ? 16 : 0);
      var reply = _traxel_key_down(mods, e.timeStamp);
      if (reply & 1) e.preventDefault();
      // The port's own keys act once a press, not again as it repeats.
      if (reply & 2 && !e.repeat) page.ToggleFullscreen();
      if (reply & 4 && !e.repeat) page.Screenshot();
      if (reply & 8 && page.wake) Promise.resolve().then(page.wake);
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    // The speaker is made now; it sounds from the first gesture on, a
    // click included.
    page.MakeAudio();
    document.addEventListener('pointerdown', page.StartAudio);
    // A hidden page pauses the game (the next key goes on), and its sound
    // stops with it.
    document.addEventListener('visibilitychange', function() {
      var visible = document.visibilityState === 'visible';
      _traxel_visibility(visible ? 1 : 0);
      if (page.audio && !page.ended)
        visible ? page.audio.resume() : page.audio.suspend();
      if (page.wake) Promise.resolve().then(page.wake);
    });

    var click = function(id, action) {
      var button = page.Element(id);
      if (button) button.addEventListener('click', function() {
        action();
        page.canvas.focus();
      });
    };
    click('fullscreen', page.ToggleFullscreen);
    click('screenshot', page.Screenshot);
    click('save-table', page.SaveTable);
    click('load-table', function() { page.Element('table-file').click(); });
    var chooser = page.Element('table-file');
    if (chooser) chooser.addEventListener('change', page.LoadTable);
    page.canvas.focus();
  },

  // ---- Sleeping ----
  // Sleeps `ms` milliseconds, or less when a key arrives: the game yields
  // to the browser here, once a frame.
  traxel_sleep__deps: ['$TraxelPage'],
  traxel_sleep: function(ms) {
    var page = TraxelPage;
    if (page.woke) page.busyMs += performance.now() - page.woke;
    Asyncify.handleSleep(function(wakeUp) {
      var timer = 0;
      var done = function() {
        if (TraxelPage.wake !== done) return;
        TraxelPage.wake = null;
        clearTimeout(timer);
        TraxelPage.woke = performance.now();
        wakeUp();
      };
      TraxelPage.wake = done;
      timer = setTimeout(done, Math.max(0, ms));
    });
  },

  // ---- Picture ----
  // The canvas's size in device pixels: what the picture is scaled to.
  traxel_canvas_size__deps: ['$TraxelPage'],
  traxel_canvas_size: function(wPtr, hPtr) {
    var ratio = window.devicePixelRatio || 1;
    HEAP32[wPtr >> 2] = Math.max(1, Math.round(TraxelPage.cssWidth * ratio));
    HEAP32[hPtr >> 2] = Math.max(1, Math.round(TraxelPage.cssHeight * ratio));
  },

  // Shows the w x h RGBA pixels at `pixels` (the whole canvas) where the
  // rectangle x, y, rw, rh changed; a new size resizes the canvas first.
  traxel_present__deps: ['$TraxelPage'],
  traxel_present: function(pixels, w, h, x, y, rw, rh) {
    var page = TraxelPage;
    if (page.canvas.width !== w || page.canvas.height !== h) {
      page.canvas.width = w;
      page.canvas.height = h;
    }
    // The image lies in the wasm heap; a view is made again when the heap
    // grew (its old buffer is gone) or the size changed.
    var key = w + 'x' + h + '@' + pixels;
    if (!page.heapImage || page.heapImageKey !== key ||
        page.heapImage.data.buffer !== HEAPU8.buffer) {
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4);
      page.heapImage = new ImageData(bytes, w, h);
      page.heapImageKey = key;
    }
    var start = performance.now();
    page.context.putImageData(page.heapImage, 0, 0, x, y, rw, rh);
    page.drawMs += performance.now() - start;
  },

  // ---- Pause ----
  // Paused, the picture is shown dimmed (video memory is not touched) and
  // the page says so.
  traxel_paused__deps: ['$TraxelPage'],
  traxel_paused: function(paused) {
    var page = TraxelPage;
    page.canvas.style.filter = paused ? 'brightness(0.5)' : '';
    document.title = paused ? 'TRAXEL (paused)' : 'TRAXEL';
    page.Status(paused ? 'Paused: a key goes on.' : '');
  },

  // ---- The end ----
  traxel_ended__deps: ['$TraxelPage'],
  traxel_ended: function(status) {
    var page = TraxelPage;
    page.ended = true;
    if (page.speaker) page.speaker.disconnect();
    if (page.audio) page.audio.suspend();
    var view = page.Element('ended');
    if (view) view.hidden = false;
    var again = page.Element('again');
    if (again) again.focus();
    document.title = 'TRAXEL (ended)';
    page.Status('The game has ended.');
  },
});
