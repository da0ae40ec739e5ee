#!/usr/bin/python3
"""One table for all the page's tabs. Two tabs open at once, each plays a
game that scores and saves it: both entries are in the stored table (each
save reads the stored table afresh under the browser's lock and enters its
one entry, where a tab's old copy would drop the other's). A stored table
the page cannot read (another program's entry at the same address) is said
on the page, and "Load table" replaces it.

usage: tables_test.py PAGE_DIR TRAXEL      (exit 77: skipped)
"""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

STORED = """
var done = arguments[arguments.length - 1];
var open = indexedDB.open('/home/traxel');
open.onsuccess = function() {
  var get = open.result.transaction(['FILE_DATA'], 'readonly')
      .objectStore('FILE_DATA').get('/home/traxel/traxel.scr');
  get.onsuccess = function() {
    var e = get.result, c = e && e.contents;
    done(c && ArrayBuffer.isView(c) ?
         Array.from(new Uint8Array(c.buffer, c.byteOffset, c.byteLength)) :
         null);
  };
  get.onerror = function() { done(null); };
};
open.onerror = function() { done(null); };
"""

# Another program's entry under the table's name: not a file.
FOREIGN = """
var done = arguments[arguments.length - 1];
var open = indexedDB.open('/home/traxel');
open.onsuccess = function() {
  var t = open.result.transaction(['FILE_DATA'], 'readwrite');
  t.objectStore('FILE_DATA').put({timestamp: new Date(), mode: 16877,
                                  contents: 42}, '/home/traxel/traxel.scr');
  t.oncomplete = function() { done(true); };
  t.onerror = function() { done(false); };
};
"""


def go_on(page):
    """A window that was hidden is paused: its first key goes on."""
    if page.js('return document.title') == 'TRAXEL (paused)':
        page.keys('x')
        time.sleep(0.3)


def play(page, ref, cuts):
    """Signs in as qv and makes `cuts` cuts with the meanies stopped (left
    along the bottom, then up; then right along the top and down)."""
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.common.action_chains import ActionChains
    go_on(page)
    page.keys(Keys.ENTER)
    time.sleep(1)
    page.keys('q', 'v', Keys.ENTER, '5', Keys.ENTER, '6', Keys.ENTER, 'n',
              Keys.ENTER)
    page.until_like('the status bar of level 1', ref['play'], 0, 30,
                    box=(0, 336, bt.W, bt.H))
    page.alt('-')
    time.sleep(0.3)
    for along, across in [(Keys.ARROW_LEFT, Keys.ARROW_UP),
                          (Keys.ARROW_RIGHT, Keys.ARROW_DOWN)][:cuts]:
        ActionChains(page.d).send_keys(along).pause(0.1).send_keys(
            across).perform()
        time.sleep(4)
    if bt.mismatches(page.shown(), ref['play'], 0, 40, 100, 320) < 5000:
        bt.fail('the cut claimed no ground: the game scored nothing')


def leave(page):
    """Leaves by the game-over menu, which saves the score."""
    from selenium.webdriver.common.keys import Keys
    go_on(page)
    page.keys(Keys.ESCAPE)
    time.sleep(2)
    page.keys(Keys.ARROW_UP, Keys.ENTER)
    time.sleep(3)
    page.keys(Keys.SPACE)
    page.wait_for('the ended view', lambda: page.js(
        'return !document.getElementById("ended").hidden'), 15)


def entries(table):
    """The names and scores of a stored table's entries."""
    lines = table.decode('latin-1').split('\r\n')
    return [(lines[i], float(lines[i + 1])) for i in range(0, len(lines) - 2, 3)
            if lines[i] != 'NoName']


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    page_dir, traxel = sys.argv[1], os.path.abspath(sys.argv[2])
    why = bt.missing()
    if why:
        print(why)
        return bt.SKIP

    work = tempfile.mkdtemp(prefix='traxel-tables.')
    server = bt.serve(page_dir)
    url = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    # Both tabs run at full speed, as two windows side by side do.
    driver = bt.start_browser(os.path.join(work, 'profile'), [
        '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding',
        '--disable-backgrounding-occluded-windows'])
    bt._driver[0] = driver
    try:
        page = bt.Page(driver)
        ref = bt.headless(traxel, bt.SIGN_IN, os.path.join(work, 'signin'))

        bt.step('a game in the first tab, then a second tab opens and '
                'reads the table')
        driver.get(url)
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.until_like('the title screen', ref['title'], 0, 10)
        play(page, ref, 1)
        first = driver.current_window_handle
        driver.switch_to.new_window('window')
        driver.get(url)
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.until_like('the title screen', ref['title'], 0, 10)
        second = driver.current_window_handle

        bt.step('the first tab saves')
        driver.switch_to.window(first)
        leave(page)
        after_one = entries(bytes(driver.execute_async_script(STORED) or []))
        if len(after_one) != 1:
            bt.fail('the first save stored %s' % after_one)

        bt.step('the second tab, open all along, plays and saves')
        driver.switch_to.window(second)
        play(page, ref, 2)
        leave(page)
        both = entries(bytes(driver.execute_async_script(STORED) or []))
        print('stored: %s' % both)
        if len(both) != 2 or after_one[0] not in both:
            bt.fail('the table does not hold both games: %s' % both)
        bt.check_no_errors(page, 'after the saves')

        bt.step('a stored table that cannot be read is said, and replaced')
        if not driver.execute_async_script(FOREIGN):
            bt.fail('the foreign entry was not stored')
        driver.close()
        driver.switch_to.window(first)
        driver.refresh()
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.wait_for('the page saying so', lambda: page.js(
            'return document.getElementById("status").textContent'
            '.indexOf("could not be read") >= 0'), 5)
        brought = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               '..', 'scenarios', 'front_whole_run.scr')
        with open(brought, 'rb') as f:
            brought_bytes = f.read()
        bt.choose_file(driver, page, 'table-file', brought)
        page.wait_for('the loaded table stored', lambda: page.js(
            'return document.getElementById("status").textContent'
            '.indexOf("Table loaded") >= 0'), 10)
        stored = bytes(driver.execute_async_script(STORED) or [])
        if stored != brought_bytes:
            bt.fail('"Load table" did not replace the unreadable table')
        driver.refresh()
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        time.sleep(1)
        if 'could not be read' in page.js(
                'return document.getElementById("status").textContent'):
            bt.fail('the replaced table is still said to be unreadable')
        bt.check_no_errors(page, 'at the end')
        print('PASSED')
        return 0
    finally:
        driver.quit()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
