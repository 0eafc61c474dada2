#!/usr/bin/python3
"""The page's figures beside the native window's, in one run: the size of the page as served
brotli-compressed (.wasm + JS, and the whole folder), the start-up to the first frame (the page
from navigation on loopback, in headless Chromium, nothing cached; the window from its opening,
plus the process's own start as `yomitas --help` takes it), and a key to its frame (the page: a
KeyboardEvent dispatched to the page's handler until the frame is on the canvas; the window: a
key event in SDL's queue until the frame is presented). Medians of five runs, 21 keys each.

Run as: bench/page_bench.py [BUILD_WEB_PAGE [BUILD_DEFAULT]] (defaults: build/web/page and
build/default, from the source tree)."""

import functools
import http.server
import os
import statistics
import subprocess
import sys
import threading
import time
import json

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
ROUNDS = 5
KEYS = 21


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()


def brotli_size(path):
    return len(subprocess.run(['brotli', '-c', '-q', '11', path], check=True,
                              capture_output=True).stdout)


def page_figures(page):
    handler = functools.partial(QuietHandler, directory=page)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage']:
        options.add_argument(argument)
    options.binary_location = '/usr/bin/chromium'
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.set_script_timeout(60)
    url = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    firsts, keys = [], []
    try:
        driver.get(url)  # the browser itself warmed up once, as the native runs' Xvfb is
        for _ in range(ROUNDS):
            driver.get('about:blank')
            driver.get(url)
            deadline = time.monotonic() + 30
            while not driver.execute_script(
                    'return window.yomitasPage && window.yomitasPage.state.quiet'):
                if time.monotonic() > deadline:
                    raise RuntimeError('the page did not start')
                time.sleep(0.01)
            firsts.append(driver.execute_script('return window.yomitasPage.state.firstFrameMs'))
            round_keys = driver.execute_async_script('''
                const done = arguments[arguments.length - 1];
                const state = window.yomitasPage.state;
                const times = [];
                function one(k) {
                  if (k === %d) { done(times); return; }
                  const code = k %% 2 === 0 ? 'ArrowDown' : 'ArrowUp';
                  const frames = state.frames;
                  const sent = performance.now();
                  document.dispatchEvent(new KeyboardEvent('keydown', {code, key: code}));
                  document.dispatchEvent(new KeyboardEvent('keyup', {code, key: code}));
                  (function wait() {
                    if (state.frames > frames && state.quiet) {
                      times.push(state.lastFrameMs - sent);
                      setTimeout(() => one(k + 1), 20);
                    } else {
                      setTimeout(wait, 0);
                    }
                  })();
                }
                one(0);''' % KEYS)
            keys.append(statistics.median(round_keys))
    finally:
        driver.quit()
        server.shutdown()
    return statistics.median(firsts), statistics.median(keys)


def window_figures(build):
    firsts, keys, starts = [], [], []
    for _ in range(ROUNDS):
        out = subprocess.run([os.path.join(build, 'bench', 'window_frames_bench'),
                              '--benchmark_format=json'], check=True, capture_output=True,
                             text=True).stdout
        counters = json.loads(out)['benchmarks'][0]
        firsts.append(counters['first_frame_ms'])
        keys.append(counters['key_to_frame_ms'])
        start = time.monotonic()
        subprocess.run([os.path.join(build, 'src', 'host', 'yomitas'), '--help'], check=True,
                       stdout=subprocess.DEVNULL)
        starts.append((time.monotonic() - start) * 1000)
    return statistics.median(firsts), statistics.median(keys), statistics.median(starts)


def main():
    page = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, 'build', 'web', 'page')
    build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE, 'build', 'default')
    code = sum(brotli_size(os.path.join(page, n)) for n in ['yomitas.wasm', 'yomitas.js'])
    whole = sum(brotli_size(os.path.join(page, n)) for n in os.listdir(page))
    page_first, page_key = page_figures(page)
    window_first, window_key, process_start = window_figures(build)
    native_first = window_first + process_start
    print('| figure | page | native window | page / window |')
    print('|---|---|---|---|')
    print('| .wasm + JS, brotli | %.0f KB | | |' % (code / 1000))
    print('| the whole page, brotli | %.0f KB | | |' % (whole / 1000))
    print('| start-up to the first frame | %.1f ms | %.1f ms (%.1f window + %.1f process start) | %.2f |'
          % (page_first, native_first, window_first, process_start, page_first / native_first))
    print('| a key to its frame | %.2f ms | %.2f ms | %.2f |'
          % (page_key, window_key, page_key / window_key))


if __name__ == '__main__':
    main()
