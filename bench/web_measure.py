#!/usr/bin/python3
"""Figures for the page, measured in the same headless Chromium as its test:
page weight (every file of the page, raw and gzipped), time from navigation
to the title's first picture (the first visit, then warm, then with the
server stopped: offline, from the service worker's cache), pictures
presented per second while the picture changes, and the CPU time of all of
the browser's processes at the title and in play, with the touch controls
shown (touch emulation on), beside a bare canvas.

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


def cpu_ticks(pids):
    ticks = {}
    for p in pids:
        try:
            with open('/proc/%d/stat' % p) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            ticks[p] = int(fields[11]) + int(fields[12])  # utime + stime
        except OSError:
            pass
    return ticks


def cpu_share(root, seconds):
    """Per process kind: percent of one core over `seconds`."""
    pids = [p for p in descendants(root) if p != root]
    before = cpu_ticks(pids)
    time.sleep(seconds)
    after = cpu_ticks(pids)
    shares = {}
    for p, t in after.items():
        used = (t - before.get(p, t)) / CLOCK_TICKS / seconds * 100
        k = kind(p)
        shares[k] = shares.get(k, 0) + used
    return shares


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
</script></body></html>"""


def bare_canvas_share(driver, root, work, seconds):
    bare = os.path.join(work, 'bare')
    os.makedirs(bare)
    with open(os.path.join(bare, 'index.html'), 'w') as f:
        f.write(BARE_CANVAS)
    server = bt.serve(bare)
    try:
        driver.get('http://127.0.0.1:%d/index.html' % server.server_address[1])
        time.sleep(2)
        return cpu_share(root, seconds)
    finally:
        server.shutdown()


def presents_per_second(page, seconds):
    """Presents a second, and the page's ms a second running the game
    and drawing the canvas."""
    def sample():
        return (page.presents(), time.time(),
                page.js('return TraxelPage.busyMs'),
                page.js('return TraxelPage.drawMs'))
    n0, t0, b0, d0 = sample()
    time.sleep(seconds)
    n1, t1, b1, d1 = sample()
    dt = t1 - t0
    return (n1 - n0) / dt, (b1 - b0) / dt, (d1 - d0) / dt


def show_cpu(label, shares):
    total = sum(shares.values())
    parts = ', '.join('%s %.1f' % (k, v) for k, v in
                      sorted(shares.items(), key=lambda kv: -kv[1]) if v > 0)
    print('%-28s %5.1f %% of a core (%s)' % (label, total, parts))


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
        show_cpu('CPU at the title', cpu_share(root, seconds))
        print('at the title: %.1f presents a second; the game ran %.1f ms '
              'a second, %.1f of them drawing' %
              presents_per_second(page, seconds))

        page.keys(Keys.ENTER)
        time.sleep(1)
        page.keys('A', 'n', 'n', Keys.ENTER, '5', Keys.ENTER, '6', Keys.ENTER,
                  'n', Keys.ENTER)
        time.sleep(16)  # the calibration, then the playfield
        # The meanies move all the time: every frame changes.
        print('in play: %.1f presents a second; the game ran %.1f ms '
              'a second, %.1f of them drawing' %
              presents_per_second(page, seconds))
        show_cpu('CPU in play', cpu_share(root, seconds))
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
        show_cpu('CPU, a bare canvas at 70 Hz',
                 bare_canvas_share(driver, root, work, seconds))
        return 0
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
