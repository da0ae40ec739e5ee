#!/usr/bin/python3
"""The page without a network: after one visit its service worker keeps the
page's files, so a reload with the server stopped starts the game; a new
build served later replaces the kept one (its cache named by the build, the
old cache removed) and is the page from the next visit on. The manifest
names the game and its icons, which are served beside it.

usage: offline_test.py PAGE_DIR TRAXEL      (exit 77: skipped)
"""

import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_SW = os.path.join(HERE, '..', '..', 'src', 'platform', 'web',
                       'make_sw.cmake')
SW_TEMPLATE = os.path.join(HERE, '..', '..', 'src', 'platform', 'web',
                           'sw.js')
FILES = ['index.html', 'traxel.js', 'traxel.wasm', 'speaker.wasm',
         'traxel.webmanifest',
         'icons/traxel-192.png', 'icons/traxel-512.png']


def serve_on(directory, port):
    handler = functools.partial(bt.QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def stop(server):
    server.shutdown()
    server.server_close()


def caches(page):
    return page.d.execute_async_script("""
        var done = arguments[arguments.length - 1];
        caches.keys().then(function(names) {
          return Promise.all(names.map(function(n) {
            return caches.open(n).then(function(c) { return c.keys(); })
                .then(function(k) { return [n, k.length]; });
          }));
        }).then(done, function(e) { done(String(e)); });""")


def controlled(page):
    return page.js('return !!(navigator.serviceWorker &&'
                   ' navigator.serviceWorker.controller)')


def main():
    args, status = bt.arguments(
        __doc__, tools=('chromium', 'chromedriver', 'cmake'))
    if args is None:
        return status
    page_dir, traxel = args

    work = tempfile.mkdtemp(prefix='traxel-offline.')
    site = os.path.join(work, 'site')
    shutil.copytree(page_dir, site)
    server = serve_on(site, 0)
    port = server.server_address[1]
    url = 'http://127.0.0.1:%d/index.html' % port
    driver = bt.start_browser(os.path.join(work, 'profile'))
    bt._driver[0] = driver
    try:
        ref = bt.headless(traxel, bt.SIGN_IN, os.path.join(work, 'signin'))
        page = bt.Page(driver)

        bt.step('the manifest names the game and its icons')
        with open(os.path.join(site, 'traxel.webmanifest')) as f:
            manifest = json.load(f)
        if manifest.get('name') != 'TRAXEL' or \
                manifest.get('display') != 'standalone':
            bt.fail('the manifest is not the game\'s: %s' % manifest)
        for icon in manifest['icons']:
            w, h = (int(v) for v in icon['sizes'].split('x'))
            with open(os.path.join(site, icon['src']), 'rb') as f:
                png = f.read()
            if (int.from_bytes(png[16:20], 'big'),
                    int.from_bytes(png[20:24], 'big')) != (w, h):
                bt.fail('%s is not %s' % (icon['src'], icon['sizes']))

        bt.step('the first visit keeps the page\'s files')
        driver.get(url)
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.wait_for('the service worker in charge',
                      lambda: controlled(page), 10)
        kept = page.wait_for('the files kept', lambda: [
            c for c in caches(page) if c[1] == len(FILES)], 10)
        first_cache = kept[0][0]
        if len(caches(page)) != 1:
            bt.fail('more than one cache: %s' % caches(page))

        bt.step('the server stopped, a reload starts the game')
        stop(server)
        driver.refresh()
        page.wait_for('the first picture offline',
                      lambda: page.presents() > 0, 10)
        page.until_like('the title screen offline', ref['title'], 0, 10)
        print('first picture offline after %.0f ms' %
              page.js('return _traxel_first_picture_ms()'))
        bt.check_no_errors(page, 'offline')

        bt.step('a new build is picked up on the next visit')
        index = os.path.join(site, 'index.html')
        with open(index) as f:
            html = f.read()
        with open(index, 'w') as f:
            f.write(html.replace('<title>', '<meta name="build" '
                                 'content="next"><title>', 1))
        made = subprocess.run(
            ['cmake', '-DDIR=' + site, '-DTEMPLATE=' + SW_TEMPLATE,
             '-DFILES=' + ';'.join(FILES), '-P', MAKE_SW],
            capture_output=True, text=True)
        if made.returncode != 0:
            bt.fail('the service worker was not made: ' + made.stderr)
        server = serve_on(site, port)
        driver.refresh()
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        page.wait_for('the new build kept and the old cache gone', lambda: (
            lambda c: len(c) == 1 and c[0][0] != first_cache and
            c[0][1] == len(FILES))(caches(page)), 15)
        driver.refresh()
        page.wait_for('the first picture', lambda: page.presents() > 0, 10)
        if not page.js('return !!document.querySelector("meta[name=build]")'):
            bt.fail('the next visit still showed the old build')
        stop(server)
        driver.refresh()
        page.wait_for('the new build offline',
                      lambda: page.presents() > 0, 10)
        if not page.js('return !!document.querySelector("meta[name=build]")'):
            bt.fail('offline, the old build came back')
        bt.check_no_errors(page, 'after the new build')
        print('PASSED')
        return 0
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
