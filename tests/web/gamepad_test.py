#!/usr/bin/python3
"""A controller in the page, through the Gamepad API with the window's
mapping. Headless Chromium has no controller, so the test stands one in:
navigator.getGamepads answers with a pad of the standard layout whose
buttons and stick the test sets, and a 'gamepadconnected' event announces
it, as the browser does when a real one is plugged in.

The pad is read only while connected, about once a frame; A chooses in the
title menu; a held D-pad direction repeats with the keyboard's timing and
stops when let go; the stick steers as the D-pad does; Start pauses and
the next press goes on.

usage: gamepad_test.py PAGE_DIR TRAXEL      (exit 77: skipped)
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

FAKE_PAD = """
window.fakePad = {index: 0, id: 'stand-in', connected: true,
                  mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
                  buttons: Array.from({length: 17}, function() {
                    return {pressed: false, value: 0}; })};
window.padReads = 0;
window.padPlugged = false;
Object.defineProperty(navigator, 'getGamepads', {configurable: true,
  value: function() { ++padReads; return padPlugged ? [fakePad] : []; }});
window.plugPad = function(plugged) {
  padPlugged = plugged;
  fakePad.connected = plugged;
  var e = new Event(plugged ? 'gamepadconnected' : 'gamepaddisconnected');
  e.gamepad = fakePad;
  window.dispatchEvent(e);
};
window.holdButton = function(i, held) {
  fakePad.buttons[i] = {pressed: held, value: held ? 1 : 0};
};
"""

A, START, DPAD_DOWN = 0, 9, 13


def main():
    args, status = bt.arguments(__doc__)
    if args is None:
        return status
    page_dir, traxel = args

    work, server, url, driver = bt.open_session(page_dir, 'traxel-pad.')
    try:
        ref = bt.headless(traxel, bt.SIGN_IN, os.path.join(work, 'signin'))
        page = bt.Page(driver)
        driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                               {'source': FAKE_PAD})
        driver.get(url)
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.until_like('the title screen', ref['title'], 0, 10)

        def count():
            return page.js('return _traxel_pad_key_count()')

        bt.step('no pad: nothing reads one')
        reads = page.js('return padReads')
        time.sleep(1)
        if page.js('return padReads') != reads:
            bt.fail('the page reads controllers with none connected')

        bt.step('a pad plugged in is read once a frame')
        page.js('plugPad(true)')
        reads = page.js('return padReads')
        time.sleep(1)
        rate = page.js('return padReads') - reads
        if not 40 <= rate <= 90:
            bt.fail('the pad was read %d times in a second' % rate)

        bt.step('a held D-pad direction repeats, and stops when let go')
        before = count()
        page.js('holdButton(%d, true)' % DPAD_DOWN)
        time.sleep(1.3)
        page.js('holdButton(%d, false)' % DPAD_DOWN)
        time.sleep(0.1)
        held = count() - before
        if not 7 <= held <= 11:
            bt.fail('a D-pad direction held 1.3 s gave %d keystrokes' % held)
        time.sleep(0.5)
        if count() != before + held:
            bt.fail('the repeat went on after the button was let go')

        bt.step('the stick steers as the D-pad does')
        before = count()
        page.js('fakePad.axes[1] = -0.9')
        time.sleep(0.2)
        page.js('fakePad.axes[1] = 0')
        time.sleep(0.2)
        if count() != before + 1:
            bt.fail('a short push of the stick gave %d keystrokes' %
                    (count() - before))

        bt.step('Start pauses, the next press goes on')
        page.js('holdButton(%d, true)' % START)
        time.sleep(0.2)
        page.js('holdButton(%d, false)' % START)
        page.wait_for('the pause', lambda: page.js(
            'return document.title') == 'TRAXEL (paused)', 3)
        page.js('holdButton(%d, true)' % A)
        time.sleep(0.2)
        page.js('holdButton(%d, false)' % A)
        page.wait_for('the end of the pause', lambda: page.js(
            'return document.title') == 'TRAXEL', 3)

        bt.step('A chooses in the menu')
        title = page.shown()
        page.js('holdButton(%d, true)' % A)
        time.sleep(0.2)
        page.js('holdButton(%d, false)' % A)
        page.wait_for('the menu left', lambda: page.shown() != title, 5)

        bt.step('a pad unplugged is read no more')
        page.js('plugPad(false)')
        time.sleep(0.2)
        reads = page.js('return padReads')
        time.sleep(1)
        if page.js('return padReads') != reads:
            bt.fail('the page still reads a pad that was unplugged')
        bt.check_no_errors(page, 'with the pad')
        print('PASSED')
        return 0
    finally:
        bt.close_session(work, server, driver)


if __name__ == '__main__':
    sys.exit(main())
