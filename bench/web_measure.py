#!/usr/bin/python3
"""Figures for the page, measured in the same headless Chromium as its test:
page weight (every file of the page, raw and gzipped), time from navigation
to the title's first picture (the first visit, then warm, then with the
server stopped: offline, from the service worker's cache), pictures
presented per second while the picture changes, and the CPU time of all of
the browser's processes at the title and in play, with the touch controls
shown (touch emulation on), beside a bare canvas (and beside the same canvas
listening for controllers: the browser then polls for them), both measured
before the page and after it in the same browser, with the threads that
took a notable share named.

usage: bench/web_measure.py PAGE_DIR [SECONDS] [--screenshot FILE.png]
                            [--no-touch]
       (./web --build first, PAGE_DIR is build-web/page; --screenshot: the
       page in play, after a cut; --no-touch: without the touch controls)
"""

import gzip
import re
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'web'))
import browser_test as bt  # noqa: E402

CLOCK_TICKS = os.sysconf('SC_CLK_TCK')


def weight(page_dir):
    rows, total, total_gz = [], 0, 0
    names = sorted(os.path.relpath(os.path.join(d, f), page_dir)
                   for d, _, files in os.walk(page_dir) for f in files)
    for name in names:
        with open(os.path.join(page_dir, name), 'rb') as f:
            data = f.read()
        gz = len(gzip.compress(data, 9))
        rows.append((name, len(data), gz))
        total += len(data)
        total_gz += gz
    rows.append(('total', total, total_gz))
    return rows


def descendants(pid):
    """pid and every process below it."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % entry) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def kind(pid):
    """The browser, or the --type (and utility sub-type) of a child."""
    try:
        with open('/proc/%d/cmdline' % pid, 'rb') as f:
            text = f.read().replace(b'\0', b' ').decode(errors='replace')
    except OSError:
        return '?'
    kinds = re.findall(r'--type=(\S+)', text)
    if not kinds:
        return 'browser'
    sub = re.findall(r'--utility-sub-type=(\S+)', text)
    return kinds[0] + ('(' + sub[0] + ')' if sub else '')


def thread_ticks(pids):
    """(pid, thread id) -> (process kind, thread name, utime + stime)."""
    ticks = {}
    for p in pids:
        k = kind(p)
        try:
            threads = os.listdir('/proc/%d/task' % p)
        except OSError:
            continue
        for t in threads:
            try:
                with open('/proc/%d/task/%s/stat' % (p, t)) as f:
                    text = f.read()
            except OSError:
                continue
            name = text[text.index('(') + 1:text.rindex(')')]
            fields = text.rsplit(')', 1)[1].split()
            ticks[(p, t)] = (k, name, int(fields[11]) + int(fields[12]))
    return ticks


class Share:
    """Percent of one core over a window: per process kind, and per
    thread (process kind, thread name) for saying where it went."""
    def __init__(self, kinds, threads):
        self.kinds, self.threads = kinds, threads

    def total(self):
        return sum(self.kinds.values())


def cpu_share(root, seconds):
    pids = [p for p in descendants(root) if p != root]
    before = thread_ticks(pids)
    time.sleep(seconds)
    after = thread_ticks(pids)
    kinds, threads = {}, {}
    for key, (k, name, t) in after.items():
        if key not in before:
            continue
        used = (t - before[key][2]) / CLOCK_TICKS / seconds * 100
        kinds[k] = kinds.get(k, 0) + used
        threads[(k, name)] = threads.get((k, name), 0) + used
    return Share(kinds, threads)


# What any page pays the browser to change its picture 70 times a second:
# a canvas like the game's, of which 8 x 8 pixels change every 1/70 s.
BARE_CANVAS = """<!DOCTYPE html><html><head><link rel="icon" href="data:,">
</head><body style="margin:0;background:#000"><canvas id="c"></canvas><script>
var c = document.getElementById('c');
c.width = 749; c.height = 561;
var x = c.getContext('2d', {alpha: false, desynchronized: true});
var img = x.createImageData(c.width, c.height), n = 0;
function tick() {
  ++n;
  img.data[(n % 500) * 4] = n & 255;
  x.putImageData(img, 0, 0, n % 700, 10, 8, 8);
  setTimeout(tick, 1000 / 70);
}
tick();
/*LISTEN*/
</script></body></html>"""
# A page that listens for controllers makes the browser poll for them (a
# thread of its own, as long as the page is shown): the same canvas, with a
# listener.
LISTENS_FOR_PADS = "window.addEventListener('gamepadconnected', function() {});"


def bare_canvas_share(driver, root, work, seconds, pads=False):
    bare = os.path.join(work, 'bare-pads' if pads else 'bare')
    os.makedirs(bare, exist_ok=True)
    with open(os.path.join(bare, 'index.html'), 'w') as f:
        f.write(BARE_CANVAS.replace('/*LISTEN*/',
                                    LISTENS_FOR_PADS if pads else ''))
    server = bt.serve(bare)
    try:
        driver.get('http://127.0.0.1:%d/index.html' % server.server_address[1])
        time.sleep(2)
        return cpu_share(root, seconds)
    finally:
        server.shutdown()


def presents_per_second(page, seconds):
    """Presents a second, the page's ms a second running the game and
    drawing the canvas, and the game's wake-ups a second."""
    def sample():
        return (page.presents(), time.time(),
                page.js('return TraxelPage.busyMs'),
                page.js('return TraxelPage.drawMs'),
                page.js('return TraxelPage.wakes || 0'))
    n0, t0, b0, d0, w0 = sample()
    time.sleep(seconds)
    n1, t1, b1, d1, w1 = sample()
    dt = t1 - t0
    return (n1 - n0) / dt, (b1 - b0) / dt, (d1 - d0) / dt, (w1 - w0) / dt


def references(driver, root, work, seconds, when):
    """The bare canvas, and the same listening for pads: measured before
    the page and again after it, in the same browser; the page is set
    beside the mean of the two."""
    bare = bare_canvas_share(driver, root, work, seconds)
    show_cpu('a bare canvas at 70 Hz, ' + when, bare)
    pads = bare_canvas_share(driver, root, work, seconds, pads=True)
    show_cpu('the same listening for pads', pads, bare.total())
    return bare.total(), pads.total()


# Threads named under a figure when they take this much (percent of a
# core): where a page's CPU goes beyond the canvas's frame.
NOTABLE_THREAD = 0.3


def show_cpu(label, share, bare=None):
    total = share.total()
    parts = ', '.join('%s %.1f' % (k, v) for k, v in
                      sorted(share.kinds.items(), key=lambda kv: -kv[1])
                      if v > 0)
    beside = '' if bare is None else ' (%+.1f points)' % (total - bare)
    print('%-28s %5.1f %% of a core%s (%s)' % (label, total, beside, parts))
    notable = sorted(((v, k, n) for (k, n), v in share.threads.items()
                      if v >= NOTABLE_THREAD), reverse=True)
    if notable:
        print('    threads: ' + ', '.join('%s %s %.1f' % (k, n, v)
                                          for v, k, n in notable))


def main():
    args = sys.argv[1:]
    shot = None
    if '--screenshot' in args:
        i = args.index('--screenshot')
        if i + 1 >= len(args):
            print(__doc__)
            return 2
        shot = args[i + 1]
        del args[i:i + 2]
    touch = '--no-touch' not in args
    if not touch:
        args.remove('--no-touch')
    if len(args) not in (1, 2):
        print(__doc__)
        return 2
    page_dir = args[0]
    seconds = float(args[1]) if len(args) == 2 else 10.0
    from selenium.webdriver.common.keys import Keys

    print('page weight (bytes):')
    for name, raw, gz in weight(page_dir):
        print('  %-22s %9d raw %9d gzipped' % (name, raw, gz))

    work = tempfile.mkdtemp(prefix='traxel-web-measure.')
    server = bt.serve(page_dir)
    url = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    driver = bt.start_browser(os.path.join(work, 'profile'))
    try:
        page = bt.Page(driver)
        if touch:
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                   {'enabled': True, 'maxTouchPoints': 5})
        # The browser's process tree: chromedriver starts it.
        root = driver.service.process.pid
        # The references first (the browser's start-up has settled once
        # the bare canvas has been shown for a while), and again at the end.
        before = references(driver, root, work, seconds, 'before')

        def first_picture():
            page.wait_for('the title', lambda: page.js(
                'try { return _traxel_first_picture_ms(); }'
                ' catch (e) { return 0; }'), 10)
            return page.js('return _traxel_first_picture_ms()')
        driver.get(url)
        firsts = [first_picture()]
        page.wait_for('the page kept offline', lambda: page.js(
            'return !!navigator.serviceWorker.controller'), 10)
        for visit in range(2):
            driver.refresh()
            firsts.append(first_picture())
        print('navigation to the first title picture: first visit %.0f ms, '
              'warm %s ms' % (firsts[0], ', '.join('%.0f' % f
                                                    for f in firsts[1:])))
        server.shutdown()
        server.server_close()
        offline = []
        for visit in range(2):
            driver.refresh()
            offline.append(first_picture())
        print('the same offline (the server stopped): %s ms' %
              ', '.join('%.0f' % f for f in offline))
        if touch and not page.js(
                'return document.body.classList.contains("touch")'):
            print('the touch controls are not shown')

        time.sleep(4)  # the title has faded in
        title = cpu_share(root, seconds)
        show_cpu('CPU at the title', title)
        print('at the title: %.1f presents a second; the game ran %.1f ms '
              'a second, %.1f of them drawing; %.1f wake-ups a second' %
              presents_per_second(page, seconds))

        page.keys(Keys.ENTER)
        time.sleep(1)
        page.keys('A', 'n', 'n', Keys.ENTER, '5', Keys.ENTER, '6', Keys.ENTER,
                  'n', Keys.ENTER)
        time.sleep(16)  # the calibration, then the playfield
        # The meanies move all the time: every frame changes.
        print('in play: %.1f presents a second; the game ran %.1f ms '
              'a second, %.1f of them drawing; %.1f wake-ups a second' %
              presents_per_second(page, seconds))
        play = cpu_share(root, seconds)
        show_cpu('CPU in play', play)
        if shot:
            from selenium.webdriver.common.action_chains import ActionChains
            ActionChains(driver).send_keys(Keys.ARROW_LEFT).pause(0.12)\
                .send_keys(Keys.ARROW_UP).perform()
            time.sleep(2.5)
            driver.save_screenshot(shot)
            print('screenshot: ' + shot)
        errors = page.errors()
        if errors:
            print('console errors:\n  ' + '\n  '.join(errors))
        after = references(driver, root, work, seconds, 'after')
        bare = (before[0] + after[0]) / 2
        pads = (before[1] + after[1]) / 2
        print('beside the bare canvas (%.1f %%, the mean of before and '
              'after): title %+.1f, play %+.1f points; beside the one '
              'listening for pads (%.1f %%): title %+.1f, play %+.1f' %
              (bare, title.total() - bare, play.total() - bare, pads,
               title.total() - pads, play.total() - pads))
        return 0
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
