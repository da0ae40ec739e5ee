#!/usr/bin/python3
"""The page on a phone: headless Chromium with the browser's mobile
emulation, touches sent through the DevTools protocol as a touch screen
sends them.

The touch controls show beside the picture (landscape) and under it
(portrait), never over it, with the picture 4:3 and as large as fits; the
first touch starts the sound; the Enter button starts a game; the sign-in
is typed into the text entry the page focuses while the game reads a line
(Backspace included), and let go of after; a swipe on the picture turns the
marker; the pad steers a cut that claims ground; a held pad direction
repeats with the keyboard's timing and stops when let go; a tap is Enter;
and no gesture scrolls, zooms, selects or reloads the page.

usage: touch_test.py PAGE_DIR TRAXEL [SHOTS_DIR]      (exit 77: skipped)

With SHOTS_DIR the landscape and portrait pictures are kept there.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

LANDSCAPE = (844, 390)
PORTRAIT = (390, 844)


def emulate(driver, size):
    w, h = size
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': w, 'height': h, 'deviceScaleFactor': 1, 'mobile': True,
        'screenOrientation': {
            'type': 'landscapePrimary' if w > h else 'portraitPrimary',
            'angle': 90 if w > h else 0}})


class Touch:
    def __init__(self, driver):
        self.d = driver

    def send(self, kind, points):
        self.d.execute_cdp_cmd('Input.dispatchTouchEvent', {
            'type': kind,
            'touchPoints': [{'x': x, 'y': y, 'id': i}
                            for i, (x, y) in enumerate(points)]})

    def tap(self, x, y, hold=0.05):
        self.send('touchStart', [(x, y)])
        time.sleep(hold)
        self.send('touchEnd', [])

    def swipe(self, x0, y0, x1, y1, steps=8):
        self.send('touchStart', [(x0, y0)])
        for i in range(1, steps + 1):
            time.sleep(0.016)
            self.send('touchMove', [(x0 + (x1 - x0) * i / steps,
                                     y0 + (y1 - y0) * i / steps)])
        self.send('touchEnd', [])


def box(page, selector):
    """An element's rectangle: x, y, width, height."""
    return page.js("""
        var r = document.querySelector(arguments[0]).getBoundingClientRect();
        return [r.left, r.top, r.width, r.height];""", selector)


def centre(rect):
    return rect[0] + rect[2] / 2, rect[1] + rect[3] / 2


def overlap(a, b):
    return (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and
            a[1] < b[1] + b[3] and b[1] < a[1] + a[3])


def check_layout(page, size, name, shots):
    """The picture 4:3 and as large as its stage allows; the controls shown,
    inside the screen and clear of the picture."""
    page.wait_for('the layout for ' + name, lambda: page.js(
        'return window.innerWidth') == size[0], 5)
    time.sleep(0.3)
    canvas = box(page, '#screen')
    stage = box(page, '#stage')
    if abs(canvas[2] * 3 - canvas[3] * 4) > 4:
        fail('%s: the picture is %.0f x %.0f, not 4:3' %
             (name, canvas[2], canvas[3]))
    if min(stage[2] - canvas[2], stage[3] - canvas[3]) > 2:
        fail('%s: the picture %s is smaller than its stage %s allows' %
             (name, canvas, stage))
    for selector in ('#touch-pad', '#touch-keys'):
        r = box(page, selector)
        if r[2] < 40 or r[3] < 40:
            fail('%s: %s is not shown (%s)' % (name, selector, r))
        if overlap(r, canvas):
            fail('%s: %s covers the picture' % (name, selector))
        if r[0] < 0 or r[1] < 0 or r[0] + r[2] > size[0] + 1 or \
                r[1] + r[3] > size[1] + 1:
            fail('%s: %s lies off the screen: %s' % (name, selector, r))
    if shots:
        page.d.save_screenshot(os.path.join(shots, 'page-touch-%s.png' %
                                            name))
    return canvas


def fail(message):
    if bt.SHOTS and bt._driver[0]:
        bt._driver[0].save_screenshot(os.path.join(bt.SHOTS, 'failed.png'))
    bt.fail(message)


def page_state(page):
    return page.js("""return [window.scrollX, window.scrollY,
        window.visualViewport ? visualViewport.scale : 1,
        document.scrollingElement.scrollTop, !!window.stillHere,
        String(window.getSelection())];""")


def main():
    args, status = bt.arguments(__doc__, optional=1)
    if args is None:
        return status
    page_dir, traxel = args[:2]
    shots = os.path.abspath(args[2]) if len(args) == 3 else None
    from selenium.webdriver.common.keys import Keys

    work, server, url, driver = bt.open_session(page_dir, 'traxel-touch.')
    try:
        ref = bt.headless(traxel, bt.SIGN_IN, os.path.join(work, 'signin'))
        page = bt.Page(driver)
        touch = Touch(driver)
        driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                               {'enabled': True, 'maxTouchPoints': 5})
        emulate(driver, LANDSCAPE)

        bt.step('a phone held sideways: the controls beside the picture')
        driver.get(url)
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.until_like('the title screen', ref['title'], 0, 10)
        if not page.js('return document.body.classList.contains("touch")'):
            fail('the page did not take the device for a touch screen')
        canvas = check_layout(page, LANDSCAPE, 'landscape', shots)
        pad, keys = box(page, '#touch-pad'), box(page, '#touch-keys')
        if not pad[0] + pad[2] <= canvas[0] <= canvas[0] + canvas[2] <= keys[0]:
            fail('landscape: the pad and the keys are not either side of '
                 'the picture')
        page.js('window.stillHere = true;')
        before = page_state(page)
        if page.js('return TraxelPage.audio.state') != 'suspended':
            fail('the sound ran before any touch')

        bt.step('the Enter button starts a game: the first touch sounds')
        enter = centre(box(page, '#touch-keys [data-key=Enter]'))
        touch.tap(*enter)
        page.wait_for('the sound after the first touch', lambda: page.js(
            'return TraxelPage.audio.state === "running"'), 5)

        bt.step('the sign-in is typed into the device keyboard\'s entry')
        page.wait_for('the text entry focused', lambda: page.js(
            'return document.activeElement.id === "text-entry"'), 5)
        entry = driver.find_element('id', 'text-entry')
        # A slip taken back with Backspace, then each field.
        for text in ('qx', Keys.BACKSPACE, 'v', Keys.ENTER, '5', Keys.ENTER,
                     '6', Keys.ENTER, 'n', Keys.ENTER):
            entry.send_keys(text)
            time.sleep(0.1)
        page.until_like('the status bar of level 1 (name and options as '
                        'typed)', ref['play'], 0, 30, box=(0, 336, bt.W, bt.H))
        play = page.until_like('the playfield', ref['play'], 2000, 5)
        page.wait_for('the text entry let go of', lambda: page.js(
            'return document.activeElement.id !== "text-entry"'), 5)

        bt.step('a swipe on the picture turns the marker')
        # The player's test key for "qv" stops the meanies: only the
        # marker moves.
        page.alt('-')
        time.sleep(0.5)
        still = page.shown()
        time.sleep(0.5)
        if page.shown() != still:
            fail('the playfield moves with the meanies stopped')
        canvas = box(page, '#screen')
        cx, cy = centre(canvas)
        up = centre(box(page, '#touch-pad [data-dir=up]'))
        # Left along the bottom for a moment (the marker goes on until
        # turned), then up with the pad: a cut that claims the ground on
        # its left.
        touch.swipe(cx + 60, cy, cx - 60, cy, steps=4)
        time.sleep(0.1)
        swiped = page.shown()
        touch.tap(*up)
        if not bt.region_changed(play, swiped, 300, 322, 341, 338):
            fail('the swipe did not move the marker from 320,330')
        if bt.mismatches(swiped, ref['play'], 0, 40, 100, 320) > 2000:
            fail('the swipe along the edge claimed ground')

        bt.step('the pad steers a cut that claims ground')
        time.sleep(3)
        cut = page.shown()
        if bt.mismatches(cut, ref['play'], 0, 40, 100, 320) < 5000:
            fail('the cut claimed no ground left of the marker')
        if not bt.region_changed(play, cut, 0, 336, bt.W, bt.H):
            fail('the cut scored nothing (the status bar is unchanged)')

        bt.step('a held pad direction repeats, and stops when let go')
        right = centre(box(page, '#touch-pad [data-dir=right]'))
        count = page.js('return _traxel_pad_key_count()')
        touch.tap(*right, hold=0.1)
        time.sleep(0.3)
        one = page.js('return _traxel_pad_key_count()') - count
        if one != 1:
            fail('a short press gave %d keystrokes, not one' % one)
        count += one
        touch.tap(*right, hold=1.3)
        held = page.js('return _traxel_pad_key_count()') - count
        # The first at once, the next after 0.5 s, then 10.9 a second.
        if not 7 <= held <= 11:
            fail('a pad direction held 1.3 s gave %d keystrokes' % held)
        time.sleep(0.5)
        if page.js('return _traxel_pad_key_count()') != count + held:
            fail('the repeat went on after the finger was lifted')

        bt.step('no gesture scrolls, zooms, selects or reloads')
        touch.swipe(cx, canvas[1] + 5, cx, canvas[1] + canvas[3] - 5)
        touch.swipe(*centre(pad), centre(pad)[0], 5)
        # Two fingers moving apart: a pinch.
        touch.send('touchStart', [(cx - 20, cy), (cx + 20, cy)])
        for i in range(1, 8):
            time.sleep(0.016)
            touch.send('touchMove', [(cx - 20 - 15 * i, cy),
                                     (cx + 20 + 15 * i, cy)])
        touch.send('touchEnd', [])
        # A long press on the keys.
        touch.tap(*enter, hold=1.0)
        time.sleep(0.5)
        after = page_state(page)
        if after != before:
            fail('the gestures moved the page: %s became %s' % (before, after))
        bt.check_no_errors(page, 'in play')

        bt.step('a tap on the picture is Enter')
        page.keys(Keys.ESCAPE)
        page.until_like('the game-over menu', ref['menu'], 0, 5)
        menu = page.shown()
        touch.tap(cx, cy)
        page.wait_for('the menu left', lambda: page.shown() != menu, 5)

        bt.step('a phone held upright: the controls under the picture')
        emulate(driver, PORTRAIT)
        canvas = check_layout(page, PORTRAIT, 'portrait', shots)
        pad, keys = box(page, '#touch-pad'), box(page, '#touch-keys')
        if min(pad[1], keys[1]) < canvas[1] + canvas[3]:
            fail('portrait: the controls are not under the picture')
        if canvas[2] < PORTRAIT[0] - 2:
            fail('portrait: the picture is %.0f wide, not the screen\'s %d' %
                 (canvas[2], PORTRAIT[0]))
        bt.check_no_errors(page, 'at the end')
        print('PASSED')
        return 0
    finally:
        bt.close_session(work, server, driver)


if __name__ == '__main__':
    sys.exit(main())
