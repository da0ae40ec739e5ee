#!/usr/bin/python3
"""A tab closed or reloaded keeps the run's best score. The page is
reloaded (which fires pagehide, as closing the tab does) in play, without
leaving through the game's menu: after the reload the table holds the
game's entry, the journal that carried it is gone, and the entry is in the
browser's storage (a second reload still shows it). A reload at the title
changes nothing.

usage: leave_test.py PAGE_DIR TRAXEL      (exit 77: skipped)
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

TABLE = ('try { return Array.from(FS.readFile("/home/traxel/traxel.scr")); }'
         ' catch (e) { return null; }')
# The journals kept in localStorage (one a tab), or null for none.
JOURNAL = """
var kept = [];
for (var i = 0; i < localStorage.length; ++i)
  if (localStorage.key(i).indexOf('traxel-table-journal') === 0)
    kept.push(localStorage.key(i));
return kept.length ? kept : null;
"""


def main():
    args, status = bt.arguments(__doc__)
    if args is None:
        return status
    page_dir, traxel = args
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys

    work, server, url, driver = bt.open_session(page_dir, 'traxel-leave.')
    try:
        ref = bt.headless(traxel, bt.SIGN_IN, os.path.join(work, 'signin'))
        page = bt.Page(driver)

        def started():
            page.wait_for('the first picture', lambda: page.presents() > 0,
                          10)
            page.until_like('the title screen', ref['title'], 0, 10)

        def at_title_reload_keeps(table):
            driver.refresh()
            started()
            if page.js(JOURNAL) is not None:
                bt.fail('a reload at the title left a journal')
            got = page.js(TABLE)
            if got != table:
                bt.fail('a reload at the title changed the table: %r, was %r'
                        % (got and bytes(got[:20]), table and
                           bytes(table[:20])))

        driver.get(url)
        started()
        bt.step('a reload at the title: no table, no journal')
        at_title_reload_keeps(page.js(TABLE))

        bt.step('a game scores, then the page is reloaded in play')
        page.keys(Keys.ENTER)
        time.sleep(1)
        page.keys('q', 'v', Keys.ENTER, '5', Keys.ENTER, '6', Keys.ENTER, 'n',
                  Keys.ENTER)
        page.until_like('the status bar of level 1', ref['play'], 0, 30,
                        box=(0, 336, bt.W, bt.H))
        play = page.until_like('the playfield', ref['play'], 2000, 5)
        # qv's test key stops the meanies: the cut is safe.
        page.alt('-')
        time.sleep(0.3)
        ActionChains(driver).send_keys(Keys.ARROW_LEFT).pause(0.1).send_keys(
            Keys.ARROW_UP).perform()
        time.sleep(3)
        if bt.mismatches(page.shown(), play, 0, 336, bt.W, bt.H) == 0:
            bt.fail('the cut scored nothing (the status bar is unchanged)')
        bt.check_no_errors(page, 'in play')
        driver.refresh()
        started()
        table = page.wait_for('the table after the reload',
                              lambda: page.js(TABLE), 10)
        if not bytes(table).startswith((b'qv\r\n', b'qv\n')):
            bt.fail('the reload lost the game: the table begins %r'
                    % bytes(table[:20]))
        page.wait_for('the journal to go once stored',
                      lambda: page.js(JOURNAL) is None, 10)
        bt.check_no_errors(page, 'after the reload')

        bt.step('stored: a reload at the title shows the same table')
        at_title_reload_keeps(table)
        bt.check_no_errors(page, 'at the end')
        print('OK: the game reloaded in play kept its entry')
        return 0
    finally:
        bt.close_session(work, server, driver)


if __name__ == '__main__':
    sys.exit(main())
