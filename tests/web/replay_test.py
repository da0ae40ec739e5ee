#!/usr/bin/python3
"""Replays in the page, with the program's own replay code and format.

A game played in the page is recorded as the window records it; its replay,
downloaded with the page's button, verifies with the native `--verify`. A
replay recorded by the native program (headless, `--record`) loaded into
the page plays back to the same final picture, the page saying it is a
playback and the viewer's keys not reaching the game; Esc stops a playback.

usage: replay_test.py PAGE_DIR TRAXEL      (exit 77: skipped)
"""

import os
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

# Into play, a cut (left, then up), a few seconds of it: the end picture.
RECORDED = """wait 4000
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
wait 12000
key Left
wait 100
key Up
wait 3000
"""


def read_png_rgb(path):
    """The pixels of an 8-bit RGB PNG as the program writes it: (width,
    height, bytes R G B a pixel)."""
    with open(path, 'rb') as f:
        data = f.read()
    at, idat, w = 8, b'', 0
    while at < len(data):
        n, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
            if (depth, colour) != (8, 2):
                bt.fail(path + ' is not an 8-bit RGB picture')
        elif kind == b'IDAT':
            idat += body
        at += 12 + n
    raw, stride, out = zlib.decompress(idat), w * 3, bytearray()
    prev = bytearray(stride)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(
            raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = prev[i], prev[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else
                                      b if pb <= pc else c)) & 255
        out += line
        prev = line
    return w, h, bytes(out)


def ended(page):
    return page.js('return !document.getElementById("ended").hidden')


def main():
    args, status = bt.arguments(__doc__)
    if args is None:
        return status
    page_dir, traxel = args
    from selenium.webdriver.common.keys import Keys

    work, server, url, driver = bt.open_session(page_dir, 'traxel-replay.')
    downloads = os.path.join(work, 'downloads')
    os.makedirs(downloads)
    try:
        ref = bt.headless(traxel, bt.SIGN_IN, os.path.join(work, 'signin'))
        page = bt.Page(driver)
        driver.execute_cdp_cmd('Browser.setDownloadBehavior', {
            'behavior': 'allow', 'downloadPath': downloads})

        bt.step('a game in the page, recorded')
        driver.get(url)
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.until_like('the title screen', ref['title'], 0, 10)
        page.keys(Keys.ENTER)
        time.sleep(1)
        page.keys('q', 'v', Keys.ENTER, '5', Keys.ENTER, '6', Keys.ENTER, 'n',
                  Keys.ENTER)
        page.until_like('the status bar of level 1', ref['play'], 0, 30,
                        box=(0, 336, bt.W, bt.H))
        page.keys(Keys.ARROW_LEFT, Keys.ARROW_UP, pause=0.1)
        time.sleep(2)
        page.keys(Keys.ESCAPE)
        time.sleep(2)
        page.keys(Keys.ARROW_UP, Keys.ENTER)
        time.sleep(3)
        page.keys(Keys.SPACE)
        page.wait_for('the ended view', lambda: ended(page), 15)
        bt.check_no_errors(page, 'in the recorded game')

        bt.step('its replay downloaded verifies with the native program')
        driver.find_element('id', 'save-replay').click()
        replay = os.path.join(downloads, 'traxel.trx')
        page.wait_for('the replay download', lambda: os.path.exists(replay)
                      and os.path.getsize(replay) > 0, 10)
        time.sleep(0.5)
        verify = os.path.join(work, 'verify')
        os.makedirs(verify)
        run = subprocess.run([traxel, '--verify', replay], cwd=verify,
                             capture_output=True, text=True, timeout=120)
        print(run.stdout.strip())
        if run.returncode != 0:
            bt.fail('the page\'s replay did not verify (status %d):\n%s%s' %
                    (run.returncode, run.stdout, run.stderr))

        bt.step('a replay recorded natively plays in the page to the same '
                'end')
        native = os.path.join(work, 'native')
        os.makedirs(native)
        with open(os.path.join(native, 'run.script'), 'w') as f:
            f.write(RECORDED)
        # The picture as the run ended (the script's own last look may
        # come a frame before that).
        rec = subprocess.run([traxel, '--headless', 'run.script', '--record',
                              'rec.trx'], cwd=native, capture_output=True,
                             text=True, timeout=120,
                             env=dict(os.environ,
                                      TRAXEL_FINAL_SCREEN='end.png'))
        if rec.returncode != 0:
            bt.fail('the native recording failed: ' + rec.stderr)
        w, h, end = read_png_rgb(os.path.join(native, 'end.png'))
        if (w, h) != (bt.W, bt.H):
            bt.fail('the final picture is %d x %d' % (w, h))
        bt.choose_file(driver, page, 'replay-file',
                       os.path.join(native, 'rec.trx'))
        page.wait_for('the playback', lambda: page.js(
            'return document.title.indexOf("replay") >= 0 &&'
            ' !document.getElementById("playback").hidden'), 15)
        # The viewer's keys do not reach the game.
        time.sleep(2)
        page.keys(Keys.ARROW_DOWN, 'x', Keys.ENTER, Keys.SPACE)
        page.wait_for('the end of the playback', lambda: ended(page), 60)
        shown = page.shown()
        where = [(i % bt.W, i // bt.W) for i in range(bt.W * bt.H)
                 if shown[i * 4:i * 4 + 3] != end[i * 3:i * 3 + 3]]
        differ = len(where)
        if differ:
            xs, ys = [p[0] for p in where], [p[1] for p in where]
            bt.fail('the playback ended on another picture (%d pixels '
                    'differ, within %d,%d - %d,%d)' %
                    (differ, min(xs), min(ys), max(xs), max(ys)))
        status = page.js('return document.getElementById("status")'
                         '.textContent')
        print('the page says: ' + status)
        if 'replay played to its end' not in status:
            bt.fail('the page gave no verdict of the playback: %r' % status)
        bt.check_no_errors(page, 'in the playback')

        bt.step('Esc stops a playback')
        bt.choose_file(driver, page, 'replay-file',
                       os.path.join(native, 'rec.trx'))
        page.wait_for('the playback', lambda: page.js(
            'return document.title.indexOf("replay") >= 0'), 15)
        time.sleep(3)
        page.keys(Keys.ESCAPE)
        page.wait_for('the stopped playback', lambda: ended(page), 5)
        status = page.js('return document.getElementById("status")'
                         '.textContent')
        if 'replay stopped at' not in status:
            bt.fail('Esc did not stop the playback: %r' % status)

        bt.step('a reload after a playback plays a game again')
        driver.refresh()
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        if page.js('return document.title') != 'TRAXEL':
            bt.fail('the page still plays a replay')
        bt.check_no_errors(page, 'at the end')
        print('PASSED')
        return 0
    finally:
        bt.close_session(work, server, driver)


if __name__ == '__main__':
    sys.exit(main())
