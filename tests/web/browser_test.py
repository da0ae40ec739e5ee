#!/usr/bin/python3
"""The page in a real browser: Debian's chromium, headless, driven through
chromium-driver with Debian's python3-selenium. Nothing is downloaded.

A whole visit as a player makes it: the title comes up, keys go through the
menu, the sign-in, the calibration and into play, the speaker sounds after
the first key, Pause freezes the game, an arrow moves the marker and a cut
scores, Alt-S shows its message, Esc opens the game-over menu, the way out
ends with the page's ended view; a reload shows the game's entry in the
table; the game's keys neither scroll the page nor navigate; Alt-Enter goes
full screen and back; the screenshot is the canvas at 4:3; the table
downloads as it is stored, and a table loaded in is the one the game shows;
and the title tune sounds tone by tone as logged, through the speaker's
audio worklet and, in a browser without worklets, a ScriptProcessor. What
the page shows and plays is checked against the same moments of a headless
run of the native program.

usage: browser_test.py PAGE_DIR TRAXEL [AUDIO_CHECK]      (exit 77: skipped)

With AUDIO_CHECK (tests/tools/audio_check) the title tune the page's speaker
plays is also compared, tone by tone, with the headless sound log.
"""

import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
W, H = 640, 350

# The default picture: colour number -> EGA colour -> 8-bit RGB.
EGA_RGB = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]


def fail(message):
    print('FAILED: ' + message)
    sys.exit(1)


SHOTS = os.environ.get('TRAXEL_WEB_SHOTS')  # a directory: a picture a step
_driver = [None]


def step(message):
    print('-- ' + message, flush=True)
    if SHOTS and _driver[0]:
        name = '%d.png' % len(os.listdir(SHOTS))
        _driver[0].save_screenshot(os.path.join(SHOTS, name))


# ---- The native program's pictures at the same moments ----

SIGN_IN = """wait 4000
pixels title.pgm
key Enter
wait 1000
type qv
key Enter
type 5
key Enter
type 6
key Enter
type n
key Enter
# The speed calibration runs before the first playfield.
wait 12000
pixels play.pgm
key Alt-S
wait 300
pixels sound.pgm
wait 3000
key Esc
wait 2000
pixels menu.pgm
"""

TUNE = """wait 4000
sound log.txt
"""

# Follows what the page's speaker plays from its first sample: the loudest
# sample, and with traxelKeep a copy of every buffer. The worklet's sound is
# taken beside it on the audio thread by a worklet of the test's own (its
# module added before the page's), the ScriptProcessor's buffers as they
# are filled.
RECORDER = """
window.traxelRecorded = [];
window.traxelRate = 0;
window.traxelLoudest = 0;
window.traxelKeep = window.traxelKeep || false;
var heard = function(context, data) {
  traxelRate = context.sampleRate;
  for (var i = 0; i < data.length; ++i)
    traxelLoudest = Math.max(traxelLoudest, Math.abs(data[i]));
  if (traxelKeep) traxelRecorded.push(new Float32Array(data));
};
var make = AudioContext.prototype.createScriptProcessor;
AudioContext.prototype.createScriptProcessor = function() {
  var node = make.apply(this, arguments), context = this, fill = null;
  Object.defineProperty(node, 'onaudioprocess', {
    get: function() { return fill; },
    set: function(f) {
      if (!fill) node.addEventListener('audioprocess', function(e) {
        fill(e);
        heard(context, e.outputBuffer.getChannelData(0));
      });
      fill = f;
    }});
  return node;
};
if (window.AudioWorkletNode) {
  var recorder = URL.createObjectURL(new Blob([
    "registerProcessor('traxel-recorder', class extends " +
    "AudioWorkletProcessor { process(inputs) { if (inputs[0][0]) " +
    "this.port.postMessage(new Float32Array(inputs[0][0])); return true; } });"
  ], {type: 'text/javascript'}));
  var add = AudioWorklet.prototype.addModule;
  AudioWorklet.prototype.addModule = function(url, options) {
    var worklet = this;
    return add.call(worklet, recorder).then(function() {
      return add.call(worklet, url, options);
    });
  };
  var Worklet = AudioWorkletNode;
  window.AudioWorkletNode = function(context, name, options) {
    var node = new Worklet(context, name, options);
    if (name === 'traxel-speaker') {
      var tap = new Worklet(context, 'traxel-recorder');
      tap.port.onmessage = function(e) { heard(context, e.data); };
      node.connect(tap);
      tap.connect(context.destination);
    }
    return node;
  };
  AudioWorkletNode.prototype = Worklet.prototype;
}
"""

# A browser without audio worklets: the page falls back to a
# ScriptProcessor.
NO_WORKLET = """
delete window.AudioWorkletNode;
Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet',
                      {get: function() { return undefined; }});
"""

# The canvas's size once the game drew its frame at the page's layout (as
# traxel_canvas_size gives it the game), else false.
LAID_OUT = """
var c = document.getElementById('screen'), r = window.devicePixelRatio || 1;
var w = Math.round(TraxelPage.cssWidth * r);
var h = Math.round(TraxelPage.cssHeight * r);
return c.width === w && c.height === h && [w, h];
"""

TABLE = """wait 4000
key Down
key Down
key Enter
wait 2000
pixels scores.pgm
"""


def read_pgm(path):
    with open(path, 'rb') as f:
        data = f.read()
    header = b'P5\n%d %d\n15\n' % (W, H)
    if not data.startswith(header) or len(data) != len(header) + W * H:
        fail(path + ' is not a 640 x 350 colour-number picture')
    return data[len(header):]


def headless(traxel, script, work, table=None):
    """Runs `script` headless in `work`; returns its pictures by name."""
    os.makedirs(work, exist_ok=True)
    if table is not None:
        with open(os.path.join(work, 'traxel.scr'), 'wb') as f:
            f.write(table)
    with open(os.path.join(work, 'run.script'), 'w') as f:
        f.write(script)
    run = subprocess.run([traxel, '--headless', 'run.script'], cwd=work,
                         capture_output=True, timeout=60)
    if run.returncode != 0:
        fail('the headless run failed: ' + run.stderr.decode())
    return {name[:-4]: read_pgm(os.path.join(work, name))
            for name in os.listdir(work) if name.endswith('.pgm')}


def mismatches(shown, colours, x0=0, y0=0, x1=W, y1=H):
    """Pixels of the rectangle where the page's RGBA frame differs from the
    headless colour numbers shown in the default palette."""
    count = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = y * W + x
            if tuple(shown[i * 4:i * 4 + 3]) != EGA_RGB[colours[i] & 15]:
                count += 1
    return count


def flat_places(colours, step_px=10, reach=4):
    """Places whose whole neighbourhood has one colour: there the scaled,
    smoothed canvas shows exactly that colour."""
    places = []
    for y in range(reach, H - reach, step_px):
        for x in range(reach, W - reach, step_px):
            c = colours[y * W + x]
            if all(colours[(y + dy) * W + x + dx] == c
                   for dy in range(-reach, reach + 1)
                   for dx in range(-reach, reach + 1)):
                places.append((x, y, c))
    return places


# ---- The browser ----

class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(profile, flags=()):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium')
    for flag in ['--headless', '--disable-gpu', '--disable-quic',
                 '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync',
                 '--user-data-dir=' + profile, '--window-size=1000,800',
                 '--force-device-scale-factor=1', *flags]:
        options.add_argument(flag)
    # Chromium's sandbox cannot start as root; as anyone else it stays.
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service(shutil.which('chromedriver')),
                            options=options)


class Page:
    def __init__(self, driver):
        self.d = driver

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def presents(self):
        # 0 until the program has loaded (its exports answer only then).
        return self.js('try { return _traxel_present_count(); }'
                       ' catch (e) { return 0; }')

    def shown(self):
        """The picture as shown, 640 x 350 RGBA, before scaling."""
        data = self.js("""
            var p = _traxel_shown_frame(), n = 640 * 350 * 4, s = '';
            var b = new Uint8Array(HEAPU8.buffer, p, n);
            for (var i = 0; i < n; i += 0x8000)
              s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
            return btoa(s);""")
        return base64.b64decode(data)

    def canvas(self):
        """The canvas as the player sees it: (width, height, RGBA)."""
        w, h, data = self.js("""
            var c = document.getElementById('screen');
            var d = c.getContext('2d').getImageData(0, 0, c.width, c.height);
            var s = '';
            for (var i = 0; i < d.data.length; i += 0x8000)
              s += String.fromCharCode.apply(null,
                                             d.data.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];""")
        return w, h, base64.b64decode(data)

    def keys(self, *keys, pause=0.05):
        from selenium.webdriver.common.action_chains import ActionChains
        for key in keys:
            ActionChains(self.d).send_keys(key).perform()
            time.sleep(pause)

    def alt(self, key):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        ActionChains(self.d).key_down(Keys.ALT).send_keys(key).key_up(
            Keys.ALT).perform()

    def errors(self):
        return [e['message'] for e in self.d.get_log('browser')
                if e['level'] == 'SEVERE']

    def wait_for(self, what, test, timeout):
        end = time.time() + timeout
        while time.time() < end:
            value = test()
            if value:
                return value
            time.sleep(0.1)
        fail('timed out waiting for ' + what)

    def until_like(self, what, colours, limit, timeout, box=None):
        """Waits until the shown picture differs from `colours` in at most
        `limit` pixels (of `box`, when given); returns the picture."""
        box = box or (0, 0, W, H)
        best = [None]

        def close():
            shown = self.shown()
            n = mismatches(shown, colours, *box)
            best[0] = n if best[0] is None else min(best[0], n)
            return shown if n <= limit else None
        end = time.time() + timeout
        while time.time() < end:
            shown = close()
            if shown:
                return shown
            time.sleep(0.2)
        fail('%s: the page never showed it (at best %d pixels differ)' %
             (what, best[0]))



def missing_prerequisite(tools=('chromium', 'chromedriver')):
    """Says SKIPPED and gives the reason when a tool or selenium is
    missing; None when everything the browser tests need is there."""
    for tool in tools:
        if not shutil.which(tool):
            return 'SKIPPED: %s is not installed' % tool
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'SKIPPED: python3-selenium is not installed'
    return None


def arguments(doc, optional=0, tools=('chromium', 'chromedriver')):
    """A browser test's command line: its arguments (PAGE_DIR, TRAXEL made
    absolute, then up to `optional` more) and None; or None and the status
    to end with, 2 after the usage for a wrong call, SKIP after the reason
    when a tool or selenium is missing."""
    if not 3 <= len(sys.argv) <= 3 + optional:
        print(doc)
        return None, 2
    missing = missing_prerequisite(tools)
    if missing:
        print(missing)
        return None, SKIP
    return [sys.argv[1], os.path.abspath(sys.argv[2])] + sys.argv[3:], None


def open_session(page_dir, prefix, flags=()):
    """A work directory, the page served from page_dir and a browser with
    a fresh profile there (started with `flags`): (work, server, url,
    driver)."""
    work = tempfile.mkdtemp(prefix=prefix)
    server = serve(page_dir)
    url = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    driver = start_browser(os.path.join(work, 'profile'), flags)
    _driver[0] = driver
    return work, server, url, driver


def close_session(work, server, driver):
    """Ends what open_session began: the browser, the server, the work
    directory."""
    driver.quit()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)


def choose_file(driver, page, chooser_id, path):
    """Gives the page's hidden file chooser `path`, as the player picking
    it does."""
    chooser = driver.find_element('id', chooser_id)
    page.js('arguments[0].hidden = false;', chooser)
    chooser.send_keys(os.path.abspath(path))


def check_no_errors(page, when):
    errors = page.errors()
    if errors:
        fail('console errors %s:\n  %s' % (when, '\n  '.join(errors)))


def region_changed(a, b, x0, y0, x1, y1):
    return any(a[(y * W + x) * 4:(y * W + x) * 4 + 3] !=
               b[(y * W + x) * 4:(y * W + x) * 4 + 3]
               for y in range(y0, y1) for x in range(x0, x1))


def screenshot(page, downloads, take):
    """Takes a screenshot by calling `take`; returns the size of the PNG
    downloaded (None when it is not a PNG)."""
    before = set(os.listdir(downloads))
    take()
    shot = page.wait_for('the screenshot', lambda: [
        n for n in set(os.listdir(downloads)) - before
        if n.startswith('traxel-') and n.endswith('.png')], 10)[0]
    time.sleep(0.5)
    with open(os.path.join(downloads, shot), 'rb') as f:
        png = f.read()
    if not png.startswith(b'\x89PNG'):
        return None
    return (int.from_bytes(png[16:20], 'big'),
            int.from_bytes(png[20:24], 'big'))


def check_sound_settings(page, url):
    """Mute and volume as the window keeps them: ?mute and ?volume=N in the
    address change them as --mute and --volume N do, a reload finds them
    (in localStorage, as the settings file's lines), a bad value changes
    nothing and says so, and the level reaches the speaker."""
    from selenium.webdriver.common.keys import Keys

    def visit(query):
        page.d.get(url + query)
        page.wait_for('the first picture of ' + (query or 'a reload'),
                      lambda: page.presents() > 0, 10)
        return page.js("""return [TraxelPage.volume, !!TraxelPage.audio,
            document.getElementById('sound-hint').hidden,
            document.getElementById('status').textContent,
            localStorage.getItem('traxel-settings')]""")

    # A player's own lines stay; a key given twice is written once, where it
    # stood first (the later one counted, as the window reads it).
    page.js("localStorage.setItem('traxel-settings', '# mine\\nfoo = 1\\n"
            "volume = 5\\nvolume = 9\\n')")
    cases = [
        # query, level, the page's status line, what is kept after
        ('', 9, '', '# mine\nfoo = 1\nvolume = 5\nvolume = 9\n'),
        ('?volume=40', 40, '', '# mine\nfoo = 1\nvolume = 40\nmute = no\n'),
        ('', 40, '', '# mine\nfoo = 1\nvolume = 40\nmute = no\n'),
        ('?mute', 0, '', '# mine\nfoo = 1\nvolume = 40\nmute = yes\n'),
        ('', 0, '', '# mine\nfoo = 1\nvolume = 40\nmute = yes\n'),
        ('?volume=101', 0, '?volume=101: N must be a whole number from 0 to '
         '100; the sound stays as it was.',
         '# mine\nfoo = 1\nvolume = 40\nmute = yes\n'),
        ('?mute=no', 0, '?mute=no: mute takes no value (?mute); the sound '
         'stays as it was.', '# mine\nfoo = 1\nvolume = 40\nmute = yes\n'),
        # --volume N lifts a kept mute.
        ('?volume=50', 50, '', '# mine\nfoo = 1\nvolume = 50\nmute = no\n'),
        ('?volume=0', 0, '', '# mine\nfoo = 1\nvolume = 0\nmute = no\n'),
        ('?volume=30&mute', 0, '',
         '# mine\nfoo = 1\nvolume = 30\nmute = yes\n'),
        ('?volume=30', 30, '', '# mine\nfoo = 1\nvolume = 30\nmute = no\n'),
    ]
    for query, level, status, kept in cases:
        volume, audio, hint_hidden, said, stored = visit(query)
        if (volume, said, stored) != (level, status, kept):
            fail('%r: level %s, status %r, kept %r; not %s, %r, %r' %
                 (query, volume, said, stored, level, status, kept))
        # Muted: no sound to make and nothing to ask for.
        if (level == 0) != (not audio and hint_hidden):
            fail('%r: level %d with the speaker %s and its hint %s' %
                 (query, level, 'made' if audio else 'not made',
                  'hidden' if hint_hidden else 'shown'))
    # The level the speaker sounds at: 30 of the window's 0.2.
    page.keys(Keys.SPACE)
    page.wait_for('the title tune at the level kept', lambda: page.js(
        'return traxelLoudest > 0.03'), 10)
    loudest = page.js('return traxelLoudest')
    if not 0.05 < loudest <= 0.075:
        fail('at volume 30 the speaker peaks at %.3f, not 0.06' % loudest)
    page.js("localStorage.removeItem('traxel-settings')")


def check_title_tune(traxel, audio_check, url, work, kind):
    """The title tune as the page's speaker renders it against the log of
    the same seconds headless, through the audio worklet (`kind`
    'worklet') or, in a browser without one, a ScriptProcessor ('script').
    The browser is told to allow sound without a gesture, so the tune is
    heard from its first note. On a loaded machine a tone change can reach
    the speaker late once (the page then learns a longer delay, and that
    tone is long by as much): a tune heard wrong is heard once more in a
    fresh browser, and only a second wrong hearing fails."""
    heard = title_tune_heard(traxel, audio_check, url, work, kind, 1)
    if heard is not None:
        print('the first hearing was off; once more:\n' + heard)
        heard = title_tune_heard(traxel, audio_check, url, work, kind, 2)
    if heard is not None:
        fail('the speaker (%s) did not play the title tune as logged:\n' %
             kind + heard)


def title_tune_heard(traxel, audio_check, url, work, kind, attempt):
    """One hearing of the title tune: None when it matched the log, else
    what the comparison said."""
    tune = os.path.join(work, 'tune-%s-%d' % (kind, attempt))
    headless(traxel, TUNE, tune)
    driver = start_browser(os.path.join(work, 'profile-' +
                                        os.path.basename(tune)),
                           ['--autoplay-policy=no-user-gesture-required'])
    try:
        source = ('window.traxelKeep = true;' +
                  (NO_WORKLET if kind == 'script' else '') + RECORDER)
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                               {'source': source})
        driver.get(url)
        time.sleep(5)
        used = driver.execute_script('return TraxelPage.speakerKind')
        if used != kind:
            fail('the speaker runs on "%s", not "%s"' % (used, kind))
        rate, data = driver.execute_script("""
            var n = 0;
            traxelRecorded.forEach(function(b) { n += b.length; });
            var all = new Float32Array(n), at = 0;
            traxelRecorded.forEach(function(b) { all.set(b, at); at += b.length; });
            var bytes = new Uint8Array(all.buffer), s = '';
            for (var i = 0; i < bytes.length; i += 0x8000)
              s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            return [traxelRate, btoa(s)];""")
    finally:
        driver.quit()
    raw = os.path.join(tune, 'speaker.raw')
    with open(raw, 'wb') as f:
        f.write(base64.b64decode(data))
    if not rate:
        fail('the speaker rendered nothing')
    run = subprocess.run([audio_check, os.path.join(tune, 'log.txt'), raw,
                          str(rate)], capture_output=True, text=True)
    print(run.stdout.strip().splitlines()[-1] if run.stdout else '')
    return None if run.returncode == 0 else run.stdout + run.stderr


def main():
    args, status = arguments(__doc__, optional=1)
    if args is None:
        return status
    page_dir, traxel = args[:2]
    audio_check = args[2] if len(args) == 3 else None
    from selenium.webdriver.common.keys import Keys

    work = tempfile.mkdtemp(prefix='traxel-web.')
    server = serve(page_dir)
    url = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    driver = start_browser(os.path.join(work, 'profile'))
    _driver[0] = driver
    try:
        ref = headless(traxel, SIGN_IN, os.path.join(work, 'signin'))
        page = Page(driver)

        step('the page loads and the title screen comes up')
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                               {'source': RECORDER})
        driver.get(url)
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.until_like('the title screen', ref['title'], 0, 10)
        w, h, canvas = page.canvas()
        if abs(w * 3 - h * 4) > 4:
            fail('the canvas is %d x %d, not 4:3' % (w, h))
        places = flat_places(ref['title'])
        if len(places) < 50:
            fail('the title has too few flat places to check')
        for x, y, c in places:
            cx, cy = int((x + 0.5) * w / W), int((y + 0.5) * h / H)
            got = canvas[(cy * w + cx) * 4:(cy * w + cx) * 4 + 3]
            if any(abs(g - e) > 2 for g, e in zip(got, EGA_RGB[c])):
                fail('canvas at %d,%d (title %d,%d) is %s, not %s' %
                     (cx, cy, x, y, tuple(got), EGA_RGB[c]))
        check_no_errors(page, 'at the title')

        step('menu, sign-in, calibration, play')
        if page.js('return document.getElementById("sound-hint").hidden'):
            fail('the sound hint is not shown before the first key')
        # The loudest sample the page's speaker sends to the output.
        page.js('traxelLoudest = 0')
        page.keys(Keys.ENTER)
        time.sleep(1)
        page.keys('q', 'v', Keys.ENTER, '5', Keys.ENTER, '6', Keys.ENTER, 'n',
                  Keys.ENTER)
        # Meanies move from places drawn at random: the playfield matches
        # but for them, the status bar exactly.
        page.until_like('the status bar of level 1', ref['play'], 0, 30,
                        box=(0, 336, W, H))
        play = page.until_like('the playfield', ref['play'], 2000, 5)

        step('Pause freezes the game until the next key')
        page.keys(Keys.PAUSE)
        time.sleep(0.3)
        frozen = page.shown()
        time.sleep(1)
        if page.shown() != frozen:
            fail('the meanies moved while paused')
        if page.js('return document.title') != 'TRAXEL (paused)':
            fail('the page does not say it is paused')
        page.keys('x')
        time.sleep(0.5)
        if page.shown() == frozen:
            fail('the game did not go on after the pause')
        if page.js('return document.title') != 'TRAXEL':
            fail('the page still says it is paused')

        step('an arrow moves the marker, a cut scores')
        # The player's test key for "qv" stops the meanies: the cut is safe.
        page.alt('-')
        time.sleep(0.3)
        before = page.canvas()
        # Left along the bottom, then straight up to the top: a cut that
        # claims the ground on its left.
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(driver).send_keys(Keys.ARROW_LEFT).pause(0.1).send_keys(
            Keys.ARROW_UP).perform()
        time.sleep(3)
        after = page.shown()
        if not region_changed(play, after, 300, 322, 341, 338):
            fail('the marker did not move from 320,330')
        if mismatches(after, ref['play'], 0, 40, 100, 320) < 5000:
            fail('the cut claimed no ground left of the marker')
        cut = page.canvas()
        w, h = before[0], before[1]
        x0, y0, x1, y1 = (int(v * s) for v, s in
                          ((300, w / W), (322, h / H), (341, w / W),
                           (338, h / H)))
        if all(before[2][(y * w + x) * 4:(y * w + x) * 4 + 3] ==
               cut[2][(y * w + x) * 4:(y * w + x) * 4 + 3]
               for y in range(y0, y1) for x in range(x0, x1)):
            fail('the canvas did not change where the marker was')
        step('cut made')

        step('the speaker sounds after the first key')
        if not page.js('return document.getElementById("sound-hint").hidden'):
            fail('the sound hint stayed after the first key')
        state = page.js('return TraxelPage.audio && TraxelPage.audio.state')
        if state != 'running':
            fail('the audio context is %s, not running' % state)
        kind = page.js('return TraxelPage.speakerKind')
        if kind != 'worklet':
            fail('the speaker runs on "%s", not in the audio worklet' % kind)
        loudest = page.js('return traxelLoudest')
        if not 0.1 < loudest <= 0.25:
            fail('the speaker gave no tone at its level (loudest %.3f)' %
                 loudest)

        step('Alt-S shows its message')
        page.alt('s')
        page.until_like('the sound message', ref['sound'], 0, 3,
                        box=(270, 145, 381, 161))
        time.sleep(3)

        step('Esc opens the game-over menu')
        page.keys(Keys.ESCAPE)
        page.until_like('the game-over menu', ref['menu'], 0, 5)

        step('the way out ends with the ended view')
        page.keys(Keys.ARROW_UP, Keys.ENTER)
        time.sleep(3)
        page.keys(Keys.SPACE)
        page.wait_for('the ended view', lambda: page.js(
            'return !document.getElementById("ended").hidden'), 15)
        check_no_errors(page, 'in play')
        table = bytes(page.js(
            'return Array.from(FS.readFile("/home/traxel/traxel.scr"))'))
        if not table.startswith(b'qv\r\n') and not table.startswith(b'qv\n'):
            fail('the table does not begin with the game: %r' % table[:40])

        step('the table survives a reload')
        driver.refresh()
        page.wait_for('the first picture after the reload',
                      lambda: page.presents() > 0, 10)
        stored = bytes(page.wait_for('the table read back', lambda: page.js(
            'try { return Array.from(FS.readFile('
            '"/home/traxel/traxel.scr")); } catch (e) { return null; }'), 10))
        if stored != table:
            fail('the table read back differs from the one written')
        scores = headless(traxel, TABLE, os.path.join(work, 'table'),
                          table=table)['scores']
        page.until_like('the title after the reload', ref['title'], 0, 10)
        page.keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        # The names, scores and levels (the heading changes colour).
        page.until_like('the table with the entry', scores, 0, 10,
                        box=(0, 100, W, 330))
        check_no_errors(page, 'after the reload')

        step("the game's keys neither scroll nor navigate")
        page.js("""
            document.body.style.overflow = 'auto';
            var tall = document.createElement('div');
            tall.id = 'tall';
            tall.style.height = '5000px';
            document.body.appendChild(tall);
            window.scrollTo(0, 0);
            history.pushState({}, '', '#here');
            window.keysSeen = [];
            window.addEventListener('keydown', function(e) {
              keysSeen.push([e.code, e.defaultPrevented]);
            });
            document.getElementById('screen').focus();""")
        page.keys(Keys.ESCAPE)  # leaves the table for the menu
        page.keys(Keys.SPACE, Keys.ARROW_DOWN, Keys.PAGE_DOWN, Keys.END,
                  Keys.BACKSPACE, Keys.F1, Keys.TAB, Keys.ARROW_UP)
        page.alt(Keys.ARROW_LEFT)
        page.alt(Keys.ARROW_RIGHT)
        time.sleep(0.5)
        page.keys(Keys.F12)
        time.sleep(0.3)
        seen = page.js('return keysSeen')
        loose = [code for code, prevented in seen
                 if not prevented and code != 'F12']
        if loose:
            fail('the browser kept its action for %s' % loose)
        if ['F12', False] not in seen:
            fail('F12 did not stay the browser\'s: %s' % seen)
        if page.js('return window.scrollY') != 0:
            fail('the page scrolled')
        if not page.js('return location.hash === "#here"'):
            fail('the page navigated to ' + page.js('return location.href'))
        check_no_errors(page, 'after the keys')
        # The page as it was: the tall block leaves the stage no room, and
        # the next layout (full screen) would give the picture none.
        page.js("""
            document.getElementById('tall').remove();
            document.body.style.overflow = '';""")

        step('full screen, the screenshot, the table file')
        w, h = page.wait_for('the canvas laid out for the window', lambda:
                             page.js(LAID_OUT), 10)
        if abs(w * 3 - h * 4) > 4:
            fail('the canvas is %d x %d, not 4:3' % (w, h))
        page.alt(Keys.ENTER)
        page.wait_for('full screen', lambda: page.js(
            'return document.fullscreenElement &&'
            ' document.fullscreenElement.id'), 5)
        page.alt(Keys.ENTER)
        page.wait_for('the end of full screen', lambda: page.js(
            'return !document.fullscreenElement'), 5)
        # The page lays the window out again a moment after full screen
        # ends, and the game draws that with its next frame: on a busy
        # machine the canvas keeps the full screen's size a while.
        page.wait_for('the canvas laid out for the window again', lambda:
                      page.js(LAID_OUT) == [w, h], 10)
        downloads = os.path.join(work, 'downloads')
        os.makedirs(downloads)
        driver.execute_cdp_cmd('Browser.setDownloadBehavior', {
            'behavior': 'allow', 'downloadPath': downloads})
        size = screenshot(page, downloads, driver.find_element(
            'id', 'screenshot').click)
        if size != (w, h):
            fail('the screenshot is not the %d x %d canvas: %s' %
                 (w, h, size))
        # A window too short for the picture: the stage has no room, the
        # game draws on at the size it had, and a screenshot is that size.
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': 1000, 'height': 40, 'deviceScaleFactor': 1,
            'mobile': False})
        page.wait_for('a stage with no room', lambda: page.js(
            'return document.getElementById("stage").clientHeight === 0'), 5)
        time.sleep(1)  # the game's frames at the new layout
        # (The button is out of sight: clicked as a script.)
        size = screenshot(page, downloads, lambda: page.js(
            'document.getElementById("screenshot").click()'))
        if size != (w, h):
            fail('with no room for the picture the screenshot is %s, not'
                 ' %d x %d' % (size, w, h))
        driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
        page.wait_for('the canvas laid out again', lambda:
                      page.js(LAID_OUT) == [w, h], 10)
        driver.find_element('id', 'save-table').click()
        path = os.path.join(downloads, 'traxel.scr')
        page.wait_for('the table download', lambda: os.path.exists(path) and
                      os.path.getsize(path) == len(table), 10)
        with open(path, 'rb') as f:
            if f.read() != table:
                fail('the downloaded table is not the stored one')
        # A table brought in from elsewhere is the one the game reads next.
        brought = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               '..', 'scenarios', 'front_whole_run.scr')
        with open(brought, 'rb') as f:
            brought_bytes = f.read()
        choose_file(driver, page, 'table-file', brought)
        page.wait_for('the loaded table stored', lambda: page.js(
            'return document.getElementById("status").textContent'
            '.indexOf("Table loaded") >= 0'), 10)
        driver.refresh()
        page.wait_for('the first picture after loading',
                      lambda: page.presents() > 0, 10)
        page.until_like('the title after loading', ref['title'], 0, 10)
        page.keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        loaded = headless(traxel, TABLE, os.path.join(work, 'loaded'),
                          table=brought_bytes)['scores']
        page.until_like('the loaded table', loaded, 0, 10,
                        box=(0, 100, W, 330))
        check_no_errors(page, 'at the end')

        step('mute and volume: the address changes them, a reload keeps them')
        check_sound_settings(page, url)
        check_no_errors(page, 'after the sound settings')

        if audio_check:
            step('the title tune, tone by tone, through the audio worklet')
            check_title_tune(traxel, audio_check, url, work, 'worklet')
            step('the same where no worklet is had, through a '
                 'ScriptProcessor')
            check_title_tune(traxel, audio_check, url, work, 'script')
        print('PASSED')
        return 0
    finally:
        close_session(work, server, driver)


if __name__ == '__main__':
    sys.exit(main())
