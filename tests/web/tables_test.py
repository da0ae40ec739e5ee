#!/usr/bin/python3
"""One table for all the page's tabs.

- Two tabs open at once each play a game that scores and save it: both
  entries are in the stored table (each save reads the stored table afresh
  under the browser's lock and enters its one entry; a tab's old copy
  would drop the other's).
- A tab reloaded in play journals its game; the next start enters it into
  the stored table by the table's rules, keeping what was saved meanwhile.
- A stored table the page cannot read (another program's entry under the
  table's name) is said on the page; a new save replaces it, and so does
  "Load table", whose table the title's "High Score Review" then shows at
  once.

usage: tables_test.py PAGE_DIR TRAXEL      (exit 77: skipped)
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

# The table as the browser's storage holds it (null: none, or not a file).
STORED = """
var done = arguments[arguments.length - 1];
var open = indexedDB.open('/home/traxel');
open.onsuccess = function() {
  var get = open.result.transaction(['FILE_DATA'], 'readonly')
      .objectStore('FILE_DATA').get('/home/traxel/traxel.scr');
  get.onsuccess = function() {
    var e = get.result, c = e && e.contents;
    open.result.close();
    done(c && ArrayBuffer.isView(c) ?
         Array.from(new Uint8Array(c.buffer, c.byteOffset, c.byteLength)) :
         null);
  };
  get.onerror = function() { done(null); };
};
open.onerror = function() { done(null); };
"""

# Puts arguments[0] under the table's name: what another tab (or another
# program) stores there.
PUT = """
var entry = arguments[0], done = arguments[arguments.length - 1];
if (Array.isArray(entry.contents))
  entry.contents = new Uint8Array(entry.contents);
entry.timestamp = new Date();
var open = indexedDB.open('/home/traxel');
open.onsuccess = function() {
  var t = open.result.transaction(['FILE_DATA'], 'readwrite');
  t.objectStore('FILE_DATA').put(entry, '/home/traxel/traxel.scr');
  t.oncomplete = function() { open.result.close(); done(true); };
  t.onerror = function() { done(false); };
};
open.onerror = function() { done(false); };
"""
# Not a file at all: a directory's mode, a number for contents.
FOREIGN = {'mode': 16877, 'contents': 42}

JOURNALS = """
var n = 0;
for (var i = 0; i < localStorage.length; ++i)
  if (localStorage.key(i).indexOf('traxel-table-journal') === 0) ++n;
return n;
"""
STATUS = 'return document.getElementById("status").textContent'

LEFT_UP, RIGHT_DOWN = 'left-up', 'right-down'


def go_on(page):
    """A window that was hidden is paused: its first key goes on."""
    if page.js('return document.title') == 'TRAXEL (paused)':
        page.keys('x')
        time.sleep(0.3)


def play(page, ref, cuts):
    """Signs in as qv and makes `cuts` with the meanies stopped (LEFT_UP:
    left along the bottom, then up; RIGHT_DOWN: right along the top, then
    down)."""
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.common.action_chains import ActionChains
    moves = {LEFT_UP: (Keys.ARROW_LEFT, Keys.ARROW_UP),
             RIGHT_DOWN: (Keys.ARROW_RIGHT, Keys.ARROW_DOWN)}
    go_on(page)
    page.keys(Keys.ENTER)
    time.sleep(1)
    page.keys('q', 'v', Keys.ENTER, '5', Keys.ENTER, '6', Keys.ENTER, 'n',
              Keys.ENTER)
    page.until_like('the status bar of level 1', ref['play'], 0, 30,
                    box=(0, 336, bt.W, bt.H))
    page.alt('-')  # qv's test key stops the meanies: the cuts are safe
    time.sleep(0.3)
    for cut in cuts:
        along, across = moves[cut]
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


def parse(table):
    """A table file's entries as (name, score, level)."""
    lines = table.decode('latin-1').split('\r\n')
    return [(lines[i], float(lines[i + 1]), int(lines[i + 2]))
            for i in range(0, len(lines) - 2, 3)]


def played(table):
    """The names and scores of a table's entries that hold a score."""
    return [(n, s) for n, s, _ in parse(table) if s != 0]


def form(entries):
    """A table file of `entries` (name, score, level), filled up with
    NoName entries, in the game's form."""
    entries = entries + [('NoName', 0.0, 0)] * (7 - len(entries))
    return b''.join(b'%s\r\n %.10E\r\n%d\r\n' % (
        n.encode('latin-1'), s, lv) for n, s, lv in entries)


def main():
    args, status = bt.arguments(__doc__)
    if args is None:
        return status
    page_dir, traxel = args

    # Both tabs run at full speed, as two windows side by side do.
    work, server, url, driver = bt.open_session(page_dir, 'traxel-tables.', [
        '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding',
        '--disable-backgrounding-occluded-windows'])
    try:
        page = bt.Page(driver)
        ref = bt.headless(traxel, bt.SIGN_IN, os.path.join(work, 'signin'))

        def stored():
            return bytes(driver.execute_async_script(STORED) or [])

        def started():
            page.wait_for('the first picture', lambda: page.presents() > 0, 10)
            page.until_like('the title screen', ref['title'], 0, 10)

        def foreign_table_said():
            """A foreign entry stored under the table's name; after a
            reload the page says it cannot read it."""
            if not driver.execute_async_script(PUT, FOREIGN):
                bt.fail('the foreign entry was not stored')
            driver.refresh()
            started()
            page.wait_for('the page saying so', lambda: 'could not be read'
                          in page.js(STATUS), 5)

        bt.step('a game in the first tab, then a second tab opens and '
                'reads the table')
        driver.get(url)
        started()
        play(page, ref, [LEFT_UP])
        first = driver.current_window_handle
        driver.switch_to.new_window('window')
        driver.get(url)
        started()
        second = driver.current_window_handle

        bt.step('the first tab saves')
        driver.switch_to.window(first)
        leave(page)
        after_one = played(stored())
        print('stored: %s' % after_one)
        if len(after_one) != 1:
            bt.fail('the first save stored %s' % after_one)

        bt.step('the second tab, open all along, plays and saves')
        driver.switch_to.window(second)
        play(page, ref, [LEFT_UP, RIGHT_DOWN])
        leave(page)
        both = played(stored())
        print('stored: %s' % both)
        if len(both) != 2 or after_one[0] not in both:
            bt.fail('the table does not hold both games: %s' % both)
        bt.check_no_errors(page, 'after the saves')
        driver.close()
        driver.switch_to.window(first)

        bt.step('a tab reloaded in play: its journal is entered into what '
                'was saved meanwhile')
        # A fresh table first, so that the game's score is a new one.
        if not driver.execute_async_script(PUT, {
                'mode': 33206, 'contents': list(form([]))}):
            bt.fail('the fresh table was not stored')
        driver.refresh()
        started()
        play(page, ref, [LEFT_UP])
        # Meanwhile another tab saves its game.
        if not driver.execute_async_script(PUT, {
                'mode': 33206, 'contents': list(form([('zz', 7.0, 1)]))}):
            bt.fail('the other save was not stored')
        driver.refresh()
        started()
        page.wait_for('the journal to go once stored',
                      lambda: page.js(JOURNALS) == 0, 10)
        now = played(stored())
        print('stored: %s' % now)
        if now != after_one + [('zz', 7.0)]:
            bt.fail('the journal did not enter its game into what was saved '
                    'meanwhile: %s' % now)
        bt.check_no_errors(page, 'after the journal')

        bt.step('a stored table that cannot be read is said; a new save '
                'replaces it')
        foreign_table_said()
        play(page, ref, [LEFT_UP])
        leave(page)
        replaced = stored()
        if played(replaced) != after_one:
            bt.fail('the save did not replace the unreadable table: %r' %
                    replaced[:40])
        if 'could not be read' in page.js(STATUS):
            bt.fail('the page still says the table cannot be read')

        bt.step('... and so does "Load table", shown at once in "High '
                'Score Review"')
        foreign_table_said()
        brought = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                               '..', 'scenarios', 'front_whole_run.scr')
        with open(brought, 'rb') as f:
            brought_bytes = f.read()
        bt.choose_file(driver, page, 'table-file', brought)
        page.wait_for('the loaded table stored', lambda: 'Table loaded' in
                      page.js(STATUS), 10)
        if stored() != brought_bytes:
            bt.fail('"Load table" did not replace the unreadable table')
        started()
        from selenium.webdriver.common.keys import Keys
        page.keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        loaded = bt.headless(traxel, bt.TABLE, os.path.join(work, 'loaded'),
                             table=brought_bytes)['scores']
        # The names, scores and levels (the heading changes colour).
        page.until_like('the loaded table', loaded, 0, 10,
                        box=(0, 100, bt.W, 330))
        bt.check_no_errors(page, 'at the end')
        print('PASSED')
        return 0
    finally:
        bt.close_session(work, server, driver)


if __name__ == '__main__':
    sys.exit(main())
