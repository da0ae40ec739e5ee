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
    cssWidth: 640,       // the size the game draws at, in CSS pixels
    cssHeight: 480,
    audio: null,         // the AudioContext (it sounds after a gesture)
    speaker: null,       // its AudioWorkletNode, or a ScriptProcessorNode
    speakerKind: '',     // 'worklet', or 'script' where no worklet is had
    synth: null,         // the ScriptProcessor's synth, on this thread
    audioDelay: 25,      // ms from a tone's stamp to its sound
    volume: 100,         // the speaker's level, 0..100 (0: no sound)
    heapImage: null,     // ImageData over the output pixels
    heapImageAt: 0,      // ... at this address, of this size
    heapImageW: 0,
    heapImageH: 0,
    ended: false,
    tableDir: '/home/traxel',
    // Where the page's time goes (read by bench/web_measure.py): ms the
    // game ran between its sleeps, ms of that in drawing the canvas, and
    // the sleeps that ended (each a rewind of the game's stack).
    woke: 0,
    busyMs: 0,
    drawMs: 0,
    wakes: 0,

    // The largest 4:3 rectangle inside the stage, in CSS pixels.
    Layout: function() {
      var stage = TraxelPage.canvas.parentElement;
      var w = stage.clientWidth, h = stage.clientHeight;
      var cw = Math.max(1, Math.min(w, Math.floor(h * 4 / 3)));
      var ch = Math.max(1, Math.floor(cw * 3 / 4));
      TraxelPage.canvas.style.width = cw + 'px';
      TraxelPage.canvas.style.height = ch + 'px';
      // A stage with no room for a picture (a window too short for it)
      // shows next to nothing; the game goes on drawing at the size it had,
      // so a screenshot then is the picture, not a 1 x 1 file.
      if (cw < 4 || ch < 3) return;
      if (cw === TraxelPage.cssWidth && ch === TraxelPage.cssHeight) return;
      TraxelPage.cssWidth = cw;
      TraxelPage.cssHeight = ch;
      // The game draws the new size at once, also while it waits for a key.
      if (TraxelPage.wake) Promise.resolve().then(TraxelPage.wake);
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
    // key or click resumes it, and the page says so until then. Its synth
    // is the window's (speaker.wasm): in an audio worklet, on the audio
    // thread, or beside a ScriptProcessor where no worklet is to be had.
    MakeAudio: function() {
      var page = TraxelPage;
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context || !page.volume) return;
      var context;
      try {
        context = new Context({latencyHint: 'interactive'});
      } catch (e) {
        return;  // no sound to be had: the game plays silently
      }
      page.audio = context;
      var sounding = function() {
        var hint = page.Element('sound-hint');
        if (hint) hint.hidden = context.state === 'running' || page.ended;
      };
      context.onstatechange = sounding;
      sounding();
      fetch('speaker.wasm').then(function(reply) {
        if (!reply.ok) throw new Error(reply.statusText);
        return reply.arrayBuffer();
      }).then(function(bytes) {
        if (!context.audioWorklet || !window.AudioWorkletNode)
          return page.ScriptSpeaker(bytes);
        return page.WorkletSpeaker(bytes).catch(function() {
          return page.ScriptSpeaker(bytes);
        });
      }).catch(function(e) {
        console.warn('TRAXEL: no speaker (' + e + '): the game plays silently');
      });
    },

    // The synth in speaker.wasm, on whichever thread runs it (`exports`
    // are its instance's): Tones takes the game's tone changes (pairs: the
    // time in us on the synth's clock, the tone in Hz, -1 silenced), Render
    // gives the next `n` samples, which end at `end` us. The audio
    // worklet's scope gets this function as text.
    Synth: function(exports, rate, volume) {
      exports._initialize();  // the module's own start-up (its heap)
      var at = exports.speaker_start(rate, volume), view = null;
      return {
        Tones: function(t) {
          for (var i = 0; i < t.length; i += 2)
            exports.speaker_change(t[i], t[i + 1]);
        },
        Render: function(n, end) {
          exports.speaker_render(n, end);
          if (!view || view.length !== n ||
              view.buffer !== exports.memory.buffer)
            view = new Float32Array(exports.memory.buffer, at, n);
          return view;
        },
      };
    },
    synthImports: {wasi_snapshot_preview1: {proc_exit: function() {}}},

    // The processor, run in the worklet's scope with Synth: it renders on
    // the audio context's own clock, and says how late a change came when
    // one came after its moment was rendered.
    Worklet: function(Synth) {
      registerProcessor('traxel-speaker', class extends AudioWorkletProcessor {
        constructor(options) {
          super();
          var o = options.processorOptions, port = this.port, synth;
          // (Compiled here at once: a worklet may, the page may not.)
          synth = this.synth = Synth(new WebAssembly.Instance(
              new WebAssembly.Module(o.wasm),
              {wasi_snapshot_preview1: {proc_exit: function() {}}}).exports,
              sampleRate, o.volume);
          port.onmessage = function(e) {
            var now = currentFrame / sampleRate * 1e6, late = 0;
            for (var i = 0; i < e.data.length; i += 2)
              if (e.data[i] > 0) late = Math.max(late, now - e.data[i]);
            if (late > 0) port.postMessage(late / 1000);
            synth.Tones(e.data);
          };
        }
        process(inputs, outputs) {
          var out = outputs[0][0];
          out.set(this.synth.Render(
              out.length, (currentFrame + out.length) / sampleRate * 1e6));
          return true;
        }
      });
    },

    WorkletSpeaker: function(bytes) {
      var page = TraxelPage, context = page.audio;
      var url = URL.createObjectURL(new Blob(
          ['(' + page.Worklet + ')(' + page.Synth + ');'],
          {type: 'text/javascript'}));
      return context.audioWorklet.addModule(url).then(function() {
        URL.revokeObjectURL(url);
        var node = new AudioWorkletNode(context, 'traxel-speaker', {
          numberOfInputs: 0,
          outputChannelCount: [1],
          processorOptions: {wasm: bytes, volume: page.volume / 100},
        });
        node.port.onmessage = function(e) {
          page.audioDelay = Math.min(page.audioDelay + e.data + 1, 250);
        };
        node.onprocessorerror = function() {
          node.disconnect();
          page.ScriptSpeaker(bytes);
        };
        page.UseSpeaker(node, 'worklet');
      });
    },

    ScriptSpeaker: function(bytes) {
      var page = TraxelPage, context = page.audio;
      return WebAssembly.instantiate(bytes, page.synthImports).then(
          function(made) {
            var n = 1024;  // samples a call; about 21 ms at 48 kHz
            var synth = page.Synth(made.instance.exports, context.sampleRate,
                                   page.volume / 100);
            var node = context.createScriptProcessor(n, 0, 1);
            node.onaudioprocess = function(e) {
              var end = e.playbackTime + n / context.sampleRate;  // s
              var offset = page.ContextOffset();
              if (offset !== null) page.Lead(end * 1000, offset, 0);
              e.outputBuffer.getChannelData(0).set(synth.Render(n, end * 1e6));
            };
            page.synth = synth;
            page.UseSpeaker(node, 'script');
          });
    },

    UseSpeaker: function(node, kind) {
      var page = TraxelPage;
      if (page.ended) return;
      node.connect(page.audio.destination);
      page.speaker = node;
      page.speakerKind = kind;
      _traxel_speaker_ready();
    },

    // The audio context's clock against the page's: ms to add to the time
    // a sample is heard (on the page's clock) for the context's time it is
    // rendered at; null while the context does not run.
    ContextOffset: function() {
      var context = TraxelPage.audio;
      if (!context || context.state !== 'running') return null;
      var stamp = context.getOutputTimestamp && context.getOutputTimestamp();
      if (stamp && stamp.performanceTime > 0)
        return stamp.contextTime * 1000 - stamp.performanceTime;
      return context.currentTime * 1000 - performance.now();
    },

    // A tone sounds audioDelay ms after its stamp: at least as long as the
    // sound is rendered ahead of being heard (up to `rendered`, ms on the
    // context's clock), plus the frame the game may run behind real time,
    // so every change is known before its samples are rendered, lands at
    // its own place among them and keeps its length. Learnt as the sound
    // goes; it only grows, by `headroom` ms more than it must (the
    // worklet's estimate, made as the game yields, wavers by a few ms: a
    // delay that grew in the middle of a tune would lengthen a tone).
    Lead: function(rendered, offset, headroom) {
      var page = TraxelPage;
      var lead = rendered - offset - performance.now() + 1000 / 70 + 5;
      if (lead > page.audioDelay)
        page.audioDelay = Math.min(lead + headroom, 250);
    },

    // ---- The sound's settings ----
    // Mute and volume are the window's settings, kept as the lines of its
    // settings file ("mute = yes", "volume = 80") in localStorage: a reload
    // finds them. The page's address changes them as the window's command
    // line does, and they are kept: ?mute as --mute, ?volume=N (a whole
    // number from 0 to 100) as --volume N, which also lifts a kept mute. A
    // bad value changes nothing, and the status line says so. Lines of
    // other keys, and comments, stay as they are. Returns the speaker's
    // level, 0 for none.
    SoundLevel: function() {
      var page = TraxelPage, key = 'traxel-settings', text = '';
      try {
        text = localStorage.getItem(key) || '';
      } catch (e) {}  // no storage: nothing kept
      var mute = false, volume = 100, m;
      var lines = text ? text.replace(/\n$/, '').split('\n') : [];
      lines.forEach(function(line) {
        // A bad value is passed over, as the window passes it over.
        m = /^\s*mute\s*=\s*(yes|true|on|1|no|false|off|0)\s*$/.exec(line);
        if (m) mute = /^(yes|true|on|1)$/.test(m[1]);
        if ((m = /^\s*volume\s*=\s*(\d{1,3})\s*$/.exec(line)) && m[1] <= 100)
          volume = +m[1];
      });
      var query = new URLSearchParams(location.search);
      var asked = query.get('volume'), muted = query.get('mute');
      var wrong = muted ? '?mute=' + muted + ': mute takes no value (?mute)'
                : asked === null || /^\d{1,3}$/.test(asked) && asked <= 100
                    ? ''
                    : '?volume=' + asked + ': N must be a whole number from ' +
                      '0 to 100';
      if (wrong) {
        page.Status(wrong + '; the sound stays as it was.');
      } else if (muted !== null || asked !== null) {
        mute = muted !== null;
        if (asked !== null) volume = +asked;
        var put = {mute: 'mute = ' + (mute ? 'yes' : 'no'),
                   volume: 'volume = ' + volume};
        // Each where its key stood first (a later line of it goes), or at
        // the end.
        var kept = [];
        lines.forEach(function(line) {
          var k = /^\s*(mute|volume)\s*=/.exec(line);
          if (!k) kept.push(line);
          else if (put[k[1]]) kept.push(put[k[1]]), put[k[1]] = '';
        });
        if (put.mute) kept.push(put.mute);
        if (put.volume) kept.push(put.volume);
        try {
          localStorage.setItem(key, kept.join('\n') + '\n');
        } catch (e) {}
      }
      return mute ? 0 : volume;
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

    // A key as the keyboard would send it: `code` names the physical key
    // (empty for a character the layout types), `key` its text. Returns
    // the reply bits of traxel_key_down.
    keyBuffer: 0,
    SendKey: function(code, key, mods, stamp) {
      var page = TraxelPage;
      stringToUTF8(code, page.keyBuffer, 64);
      stringToUTF8(key, page.keyBuffer + 64, 64);
      var reply = _traxel_key_down(mods, stamp);
      if (reply & 8 && page.wake) Promise.resolve().then(page.wake);
      return reply;
    },

    // ---- Touch ----
    // On a touch screen: the direction pad and the four keys beside the
    // picture, swipes and taps on the picture, and the device's keyboard
    // while the game reads a line.
    touch: false,
    reading: false,     // the game reads a line of text
    entryTimer: 0,
    padDirection: -1,   // the pad's direction held: 0 up 1 down 2 left 3 right
    // What the text entry holds between inputs: what is typed is read off
    // after it, and a Backspace shortens it.
    entryRest: '________',

    UseTouch: function() {
      var page = TraxelPage;
      if (page.touch) return;
      page.touch = true;
      document.body.classList.add('touch');
      var hint = page.Element('sound-hint');
      if (hint) hint.textContent = 'Touch for sound.';
      page.Layout();
      if (page.reading) page.LineInput(true);
    },

    // The pad's direction under a point: the larger offset from its centre
    // wins; the middle holds none.
    PadDirectionAt: function(pad, x, y) {
      var r = pad.getBoundingClientRect();
      var dx = x - (r.left + r.width / 2), dy = y - (r.top + r.height / 2);
      if (Math.max(Math.abs(dx), Math.abs(dy)) < r.width / 8) return -1;
      if (Math.abs(dx) > Math.abs(dy)) return dx < 0 ? 2 : 3;
      return dy < 0 ? 0 : 1;
    },

    PadHold: function(direction, stamp) {
      var page = TraxelPage;
      if (direction === page.padDirection) return;
      var buttons = page.Element('touch-pad').querySelectorAll('button');
      if (page.padDirection >= 0) _traxel_touch_pad(page.padDirection, 0, stamp);
      page.padDirection = direction;
      if (direction >= 0) _traxel_touch_pad(direction, 1, stamp);
      var names = ['up', 'down', 'left', 'right'];
      buttons.forEach(function(b) {
        b.classList.toggle('held', b.dataset.dir === names[direction]);
      });
      if (page.wake) Promise.resolve().then(page.wake);
    },

    MakeTouch: function() {
      var page = TraxelPage;
      var pad = page.Element('touch-pad');
      var padPointer = null;
      var padAt = function(e) {
        page.PadHold(page.PadDirectionAt(pad, e.clientX, e.clientY),
                     e.timeStamp);
      };
      pad.addEventListener('pointerdown', function(e) {
        e.preventDefault();
        page.StartAudio();
        padPointer = e.pointerId;
        pad.setPointerCapture(e.pointerId);
        padAt(e);
      });
      pad.addEventListener('pointermove', function(e) {
        if (e.pointerId === padPointer) padAt(e);
      });
      var padUp = function(e) {
        if (e.pointerId !== padPointer) return;
        padPointer = null;
        page.PadHold(-1, e.timeStamp);
      };
      pad.addEventListener('pointerup', padUp);
      pad.addEventListener('pointercancel', padUp);
      pad.addEventListener('lostpointercapture', padUp);

      // Enter, Esc, Space and Pause: one key a press.
      page.Element('touch-keys').querySelectorAll('button').forEach(
          function(b) {
            var code = b.dataset.key;
            var key = code === 'Space' ? ' ' : code;
            b.addEventListener('pointerdown', function(e) {
              e.preventDefault();
              page.StartAudio();
              b.classList.add('held');
              page.SendKey(code, key, 0, e.timeStamp);
            });
            var up = function() { b.classList.remove('held'); };
            b.addEventListener('pointerup', up);
            b.addEventListener('pointercancel', up);
            b.addEventListener('pointerleave', up);
          });

      // A swipe on the picture turns the way it went (again each time a
      // finger that goes on turns); a tap is Enter, or brings the device's
      // keyboard back while the game reads a line.
      var stage = page.Element('stage');
      var swipe = null;
      stage.addEventListener('pointerdown', function(e) {
        if (e.pointerType === 'mouse') return;
        e.preventDefault();
        page.StartAudio();
        swipe = {id: e.pointerId, x: e.clientX, y: e.clientY,
                 t: e.timeStamp, direction: -1, turned: false};
        stage.setPointerCapture(e.pointerId);
      });
      stage.addEventListener('pointermove', function(e) {
        if (!swipe || e.pointerId !== swipe.id) return;
        var dx = e.clientX - swipe.x, dy = e.clientY - swipe.y;
        var reach = Math.max(24, stage.clientWidth / 25);
        if (Math.max(Math.abs(dx), Math.abs(dy)) < reach) return;
        var direction = Math.abs(dx) > Math.abs(dy) ? (dx < 0 ? 2 : 3)
                                                    : (dy < 0 ? 0 : 1);
        swipe.x = e.clientX;
        swipe.y = e.clientY;
        swipe.turned = true;
        if (direction === swipe.direction) return;
        swipe.direction = direction;
        var arrow = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
        page.SendKey(arrow[direction], arrow[direction], 0, e.timeStamp);
      });
      var swipeEnd = function(e) {
        if (!swipe || e.pointerId !== swipe.id) return;
        var tap = !swipe.turned && e.type === 'pointerup' &&
                  e.timeStamp - swipe.t < 500;
        swipe = null;
        if (!tap) return;
        if (page.reading) {
          page.Element('text-entry').focus();
        } else {
          page.SendKey('Enter', 'Enter', 0, e.timeStamp);
        }
      };
      stage.addEventListener('pointerup', swipeEnd);
      stage.addEventListener('pointercancel', swipeEnd);
      // No long-press menu, no selection on the game.
      page.Element('play').addEventListener('contextmenu', function(e) {
        e.preventDefault();
      });

      // The text entry: what is typed goes to the game character by
      // character, Backspace and Enter as keys.
      var entry = page.Element('text-entry');
      entry.value = page.entryRest;
      entry.addEventListener('keydown', function(e) {
        page.StartAudio();
        if (e.key === 'Enter' || e.key === 'Escape') {
          e.preventDefault();
          page.SendKey(e.key, e.key, 0, e.timeStamp);
        }
      });
      entry.addEventListener('input', function(e) {
        var rest = page.entryRest, now = entry.value;
        var same = 0;
        while (same < rest.length && same < now.length &&
               rest[same] === now[same])
          ++same;
        for (var i = same; i < rest.length; ++i)
          page.SendKey('Backspace', 'Backspace', 0, e.timeStamp);
        // Each character as its own key ("\n" from a pasted line is Enter).
        Array.from(now.slice(same)).forEach(function(ch) {
          if (ch === '\n') page.SendKey('Enter', 'Enter', 0, e.timeStamp);
          else page.SendKey('', ch, 0, e.timeStamp);
        });
        entry.value = rest;
        entry.setSelectionRange(rest.length, rest.length);
      });
    },

    // The game starts or stops reading a line: on a touch screen the text
    // entry takes the focus, and the device's keyboard comes up, until a
    // moment after the last line (the sign-in reads its fields one after
    // another).
    LineInput: function(reading) {
      var page = TraxelPage;
      page.reading = reading;
      if (reading) page.gameBegun = true;  // the sign-in of a game
      clearTimeout(page.entryTimer);
      if (!page.touch) return;
      var entry = page.Element('text-entry');
      if (reading) {
        entry.value = page.entryRest;
        entry.focus({preventScroll: true});
        entry.setSelectionRange(page.entryRest.length, page.entryRest.length);
      } else {
        page.entryTimer = setTimeout(function() {
          if (page.reading) return;
          entry.blur();
          page.canvas.focus({preventScroll: true});
        }, 300);
      }
    },

    // ---- Offline ----
    // The service worker keeps the page's files for visits without a
    // network. A new build it finds is the one shown from the next visit.
    KeepOffline: function() {
      var page = TraxelPage;
      if (!('serviceWorker' in navigator)) return;
      var hadWorker = !!navigator.serviceWorker.controller;
      navigator.serviceWorker.register('sw.js').then(function(reg) {
        reg.addEventListener('updatefound', function() {
          var worker = reg.installing;
          if (!worker || !hadWorker) return;
          worker.addEventListener('statechange', function() {
            if (worker.state === 'activated')
              page.Status('A new version of the page is kept: it starts ' +
                          'on the next visit.');
          });
        });
      }).catch(function() {
        // Not over HTTPS (or 127.0.0.1), or storage refused: no offline
        // visits, the game plays as ever.
      });
    },

    // ---- Replays ----
    // Every game is recorded as the window records it: last.trx beside the
    // table, in the browser's storage. A replay file the player loads is
    // kept for the next start of the page (this tab only), which plays it
    // back instead of a game.
    playback: false,
    printed: [],  // the program's own lines (a playback's verdict)
    ReplayPath: function() { return TraxelPage.tableDir + '/last.trx'; },

    SaveReplay: function() {
      var data;
      try {
        data = FS.readFile(TraxelPage.ReplayPath());
      } catch (e) {
        TraxelPage.Status('There is no replay yet: it starts with the ' +
                          'first key of a game.');
        return;
      }
      TraxelPage.Download(new Blob([data], {type: 'application/octet-stream'}),
                          'traxel.trx');
    },

    LoadReplay: function(e) {
      var chooser = e.target;
      var file = chooser.files && chooser.files[0];
      chooser.value = '';
      if (!file) return;
      if (file.size > 4 << 20) {
        TraxelPage.Status(file.name + ' is too large to be a replay here.');
        return;
      }
      file.arrayBuffer().then(function(bytes) {
        var b = new Uint8Array(bytes), s = '';
        for (var i = 0; i < b.length; i += 0x8000)
          s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
        try {
          sessionStorage.setItem('traxel-playback', btoa(s));
        } catch (err) {
          TraxelPage.Status('The replay could not be kept for playing.');
          return;
        }
        location.reload();
      });
    },

    ShowPlayback: function(playing) {
      var page = TraxelPage;
      page.playback = playing;
      document.body.classList.toggle('playback', playing);
      document.title = playing ? 'TRAXEL (replay)' : 'TRAXEL';
      var banner = page.Element('playback');
      if (banner) banner.hidden = !playing;
    },

    TablePath: function() { return TraxelPage.tableDir + '/traxel.scr'; },

    // The table as the game keeps it: the real traxel.scr, as DOS wrote it.
    SaveTable: function() {
      var data;
      if (TraxelTable.damaged) return TraxelPage.TableDamaged(true);
      try {
        data = FS.readFile(TraxelPage.TablePath());
      } catch (e) {
        TraxelPage.Status('There is no table yet.');
        return;
      }
      TraxelPage.Download(new Blob([data], {type: 'application/octet-stream'}),
                          'traxel.scr');
    },

    // A stored table the page cannot read is said until it is replaced.
    TableDamaged: function(damaged) {
      var line = TraxelPage.Element('status'), text = 'The table kept in ' +
          'this browser could not be read: the next save, or "Load ' +
          'table", replaces it.';
      if (line && (damaged || line.textContent === text))
        line.textContent = damaged ? text : '';
    },

    // A player's own traxel.scr replaces the table: under the table's lock,
    // written beside it, renamed over it and stored. The game reads its
    // file as it always does (a bad file is its own business). Before a
    // game has begun the page starts afresh with it, so the title's table
    // is the loaded one; in a game, the game's next reading of the table
    // has it (the game-over menu's).
    gameBegun: false,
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
        var page = TraxelPage, path = page.TablePath();
        TraxelTable.Take(function() {
          var stored = function(error) {
            TraxelTable.Release();
            if (error) return page.Status('The table could not be stored.');
            if (page.gameBegun || page.playback || page.ended)
              return page.Status('Table loaded: it shows from the next ' +
                                 'game, or after a reload.');
            try {
              sessionStorage.setItem('traxel-status', 'Table loaded.');
            } catch (err) {}
            location.reload();
          };
          try {
            FS.writeFile(path + '.load', new Uint8Array(bytes));
            FS.rename(path + '.load', path);
          } catch (err) {
            return stored(err);
          }
          TraxelTable.Store(stored);
        });
      });
    },
  },

  // ---- Start-up and keys ----
  traxel_page_init__deps: ['$TraxelPage'],
  traxel_page_init: function() {
    var page = TraxelPage;
    page.volume = page.SoundLevel();
    // Muted (?mute, or ?volume=0): no sound at all, and nothing to start.
    if (!page.volume) page.Element('sound-hint').hidden = true;
    page.canvas = page.Element('screen');
    // Low-latency ("desynchronized"): the browser spends less on each frame.
    page.context = page.canvas.getContext(
        '2d', {alpha: false, desynchronized: true});
    page.Layout();
    window.addEventListener('resize', page.Layout);
    document.addEventListener('fullscreenchange', page.Layout);

    // Keys: the table in C++ decides what reaches the game and whether the
    // browser may act on the key as well.
    page.keyBuffer = _traxel_key_text_buffer();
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
      var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) |
                 (e.altKey ? 4 : 0) |
                 (e.getModifierState && e.getModifierState('NumLock') ? 8 : 0) |
                 (e.repeat ? 16 : 0);
      var reply = page.SendKey(e.code || '', e.key || '', mods, e.timeStamp);
      if (reply & 1) e.preventDefault();
      // The port's own keys act once a press, not again as it repeats.
      if (reply & 2 && !e.repeat) page.ToggleFullscreen();
      if (reply & 4 && !e.repeat) page.Screenshot();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    // The speaker is made now; it sounds from the first gesture on, a
    // click included.
    page.MakeAudio();
    document.addEventListener('pointerdown', page.StartAudio);
    // A touch lets the page sound only as it ends.
    document.addEventListener('pointerup', page.StartAudio);
    // Touch controls on a touch screen (and from the first touch on one
    // that did not say so).
    page.MakeTouch();
    if (navigator.maxTouchPoints > 0 ||
        (window.matchMedia && matchMedia('(pointer: coarse)').matches))
      page.UseTouch();
    window.addEventListener('touchstart', page.UseTouch, {passive: true});
    // Controllers: counted as they come and go; the game reads them.
    var padCount = function() {
      var pads = navigator.getGamepads ? navigator.getGamepads() : [];
      var n = 0;
      for (var i = 0; i < pads.length; ++i) if (pads[i]) ++n;
      return n;
    };
    window.addEventListener('gamepadconnected', function() {
      _traxel_gamepads_connected(padCount());
      if (page.wake) Promise.resolve().then(page.wake);
    });
    window.addEventListener('gamepaddisconnected', function(e) {
      _traxel_gamepad_gone(e.gamepad.index);
      _traxel_gamepads_connected(padCount());
    });
    // A hidden page pauses the game (the next key goes on), and its sound
    // stops with it.
    // A page closed, reloaded or hidden (phones close hidden tabs without
    // a word) keeps the run's best score: saved now, journalled for the
    // next start. A replay being watched is not the viewer's game, and an
    // ended game has saved already.
    var leave = function() {
      if (!page.ended && !page.playback) TraxelJournal.Leave();
    };
    window.addEventListener('pagehide', leave);
    document.addEventListener('visibilitychange', function() {
      var visible = document.visibilityState === 'visible';
      if (!visible) leave();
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
    click('save-replay', page.SaveReplay);
    click('load-replay', function() { page.Element('replay-file').click(); });
    var replayChooser = page.Element('replay-file');
    if (replayChooser) replayChooser.addEventListener('change', page.LoadReplay);
    var chooser = page.Element('table-file');
    if (chooser) chooser.addEventListener('change', page.LoadTable);
    page.canvas.focus();
    page.KeepOffline();
    var said = null;
    try {
      said = sessionStorage.getItem('traxel-status');
      sessionStorage.removeItem('traxel-status');
    } catch (e) {}
    if (said) page.Status(said);
    page.TableDamaged(TraxelTable.damaged);
  },

  // ---- Speaker ----
  // The game's tone changes of a frame: `count` pairs of doubles at `tones`
  // (the page's time in us, the tone in Hz or -1), stamped for the synth's
  // clock (the audio context's) and sent to it. While the context does not
  // run they take effect at once: only the tone they leave is heard.
  traxel_speaker_tones__deps: ['$TraxelPage'],
  traxel_speaker_tones: function(tones, count) {
    var page = TraxelPage, context = page.audio;
    if (!page.speaker) return;
    var t = HEAPF64.slice(tones >> 3, (tones >> 3) + 2 * count);
    var offset = page.ContextOffset();
    if (offset !== null && page.speakerKind === 'worklet')
      page.Lead((context.currentTime + (context.baseLatency || 0.01)) * 1000,
                offset, 10);
    for (var i = 0; i < t.length; i += 2)
      if (t[i] > 0)
        t[i] = offset === null ? 0
                               : (t[i] / 1000 + page.audioDelay + offset) * 1000;
    if (page.speakerKind === 'worklet') {
      page.speaker.port.postMessage(t, [t.buffer]);
    } else {
      page.synth.Tones(t);
    }
  },

  // ---- The shared table ----
  // The game takes (locked 1) or gives up the lock of a file other games
  // share, between reading it afresh and writing it: for the table, the
  // browser's lock is taken and the stored table read into this tab's copy,
  // then what the save wrote is stored and the lock given up. A save made
  // as the page goes waits for nothing (TraxelJournal.Leave).
  // (A replay played back keeps its table in a directory of its own.)
  traxel_shared_file__deps: ['$FS'],
  traxel_shared_file: function(path, locked) {
    path = UTF8ToString(path);
    if (path[0] !== '/') path = FS.cwd() + '/' + path;
    if (path !== TraxelTable.path || TraxelJournal.leaving) return;
    return Asyncify.handleSleep(function(wakeUp) {
      if (locked) {
        TraxelTable.Take(function() { TraxelTable.Refresh(wakeUp); });
        return;
      }
      TraxelTable.Store(function(error) {
        if (error) console.warn('TRAXEL: the table could not be stored');
        TraxelTable.Release();
        wakeUp();
      });
    });
  },

  // The journals of pages that went, entered by the game at its start.
  traxel_journal_next__deps: ['$FS'],
  traxel_journal_next: function() {
    return TraxelJournal.Next('/tmp/journal-read.scr',
                              '/tmp/journal-saved.scr') || 0;
  },
  traxel_journal_done: function(stored) { TraxelJournal.Entered(!!stored); },

  // ---- Gamepads ----
  // Read once a frame by the game while one is connected: each pad of the
  // standard layout as its buttons and left stick stand.
  traxel_read_gamepads__deps: ['$TraxelPage'],
  traxel_read_gamepads: function() {
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length && i < 4; ++i) {
      var pad = pads[i];
      if (!pad || !pad.connected || pad.mapping !== 'standard') continue;
      var mask = 0;
      for (var b = 0; b < pad.buttons.length && b < 17; ++b)
        if (pad.buttons[b].pressed) mask |= 1 << b;
      _traxel_gamepad_state(i, mask, pad.axes[0] || 0, pad.axes[1] || 0,
                            performance.now());
    }
  },

  // ---- Replays ----
  traxel_playback__deps: ['$TraxelPage'],
  traxel_playback: function(playing) { TraxelPage.ShowPlayback(!!playing); },
  traxel_note__deps: ['$TraxelPage'],
  traxel_note: function(text) { TraxelPage.Status(UTF8ToString(text)); },

  // ---- Line input ----
  traxel_line_input__deps: ['$TraxelPage'],
  traxel_line_input: function(reading) { TraxelPage.LineInput(!!reading); },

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
        ++TraxelPage.wakes;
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
    // The image lies in the wasm heap; a view is made again when the heap
    // grew (its old buffer is gone), the pixels moved or the size changed,
    // and only then is the canvas's own size looked at.
    if (!page.heapImage || page.heapImageAt !== pixels ||
        page.heapImageW !== w || page.heapImageH !== h ||
        page.heapImage.data.buffer !== HEAPU8.buffer) {
      if (page.canvas.width !== w || page.canvas.height !== h) {
        page.canvas.width = w;
        page.canvas.height = h;
      }
      var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, w * h * 4);
      page.heapImage = new ImageData(bytes, w, h);
      page.heapImageAt = pixels;
      page.heapImageW = w;
      page.heapImageH = h;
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
    var name = page.playback ? 'TRAXEL (replay' : 'TRAXEL';
    document.title = paused ? (page.playback ? name + ', paused)'
                                             : name + ' (paused)')
                            : (page.playback ? name + ')' : name);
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
    document.title = page.playback ? 'TRAXEL (replay ended)'
                                   : 'TRAXEL (ended)';
    if (page.playback) {
      var verdict = page.Element('ended-text');
      if (verdict) verdict.textContent = 'The replay has ended.';
      page.Status(page.printed.join(' '));
    } else {
      page.Status('The game has ended.');
    }
  },
});
