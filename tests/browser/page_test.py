#!/usr/bin/python3
"""The page in a real browser (Debian's headless Chromium through ChromeDriver): it opens files by
the picker and by drops, takes keys, and its canvas is held pixel for pixel to the headless
runner's dumps of the same keys, its printed page to the native page PNG.

Run as: page_test.py PAGE_FOLDER YOMITAS_EXECUTABLE. Exits 77 (skipped) when the page folder has
not been built (the web preset builds it)."""

import base64
import functools
import http.server
import io
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

PAGE = None
YOMITAS = None
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data', 'ECHODATA')
# The browser and the headless runner show file dates in the same zone.
os.environ['TZ'] = 'UTC'


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser(downloads):
    options = webdriver.ChromeOptions()
    for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--window-size=1400,1000', '--autoplay-policy=no-user-gesture-required']:
        options.add_argument(argument)
    options.binary_location = '/usr/bin/chromium'
    options.add_experimental_option('prefs', {'download.default_directory': downloads})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def until(condition, what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.01)
    raise AssertionError('timed out waiting for ' + what)


def headless(folder, script, out, *extra):
    """The headless runner's final dumps of the script, with FOLDER opened as the page opens it."""
    keys = os.path.join(out, 'keys.txt')
    os.makedirs(out, exist_ok=True)
    with open(keys, 'w', encoding='utf-8') as f:
        f.write(script + '\n')
    subprocess.run([YOMITAS, '--headless', '--keys', keys, '--out', os.path.join(out, 'dumps'),
                    '--pages', os.path.join(out, 'pages'), *extra, *( [folder] if folder else [])],
                   check=True, cwd=out, stdout=subprocess.DEVNULL)
    return os.path.join(out, 'dumps')


def pixels_of_png(data):
    return Image.open(io.BytesIO(data)).convert('RGB')


def differing(first, second):
    if first.size != second.size:
        return -1
    a = first.tobytes()
    b = second.tobytes()
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix='page_test.%d.' % os.getpid(), dir=os.environ.get('TEST_FOLDER'))
        cls.server = serve(PAGE)
        cls.downloads = os.path.join(cls.work, 'downloads')
        os.makedirs(cls.downloads)
        cls.driver = browser(cls.downloads)
        # The person's folder: the samples' images and one under a kanji name, with known dates.
        cls.folder = os.path.join(cls.work, 'mine')
        os.makedirs(os.path.join(cls.folder, 'SUB'))
        names = sorted(n for n in os.listdir(SAMPLES) if n.endswith('.IMG'))
        for i, name in enumerate(names):
            shutil.copy(os.path.join(SAMPLES, name), os.path.join(cls.folder, name))
        shutil.copy(os.path.join(SAMPLES, names[0]), os.path.join(cls.folder, '心臓.IMG'))
        shutil.copy(os.path.join(SAMPLES, names[1]), os.path.join(cls.folder, 'SUB', 'INNER.IMG'))
        for i, name in enumerate(sorted(os.listdir(cls.folder))):
            stamp = 1700000000 + 86400 * 37 * i + 3600 * i
            os.utime(os.path.join(cls.folder, name), (stamp, stamp))
        cls.runs = 0

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        shutil.rmtree(cls.work, ignore_errors=True)

    def load(self, fragment=''):
        port = self.server.server_address[1]
        self.driver.get('about:blank')  # a new #keys= alone would not load the page again
        self.driver.get('http://127.0.0.1:%d/index.html%s' % (port, fragment))
        until(lambda: self.state()['frames'] > 0 if self.state() else False, 'the first frame')

    def state(self):
        return self.driver.execute_script('return window.yomitasPage && window.yomitasPage.state')

    def settle(self):
        """Until the program waits for the person with nothing left to do."""
        until(lambda: self.driver.execute_script(
            'const s = window.yomitasPage.state; return s.quiet && s.queued === 0'), 'a quiet page')

    def press(self, *keys):
        for key in keys:
            ActionChains(self.driver).send_keys(key).perform()
            self.settle()

    def canvas(self):
        """The canvas as the dumps show the screen (blinking cells on, no cursor)."""
        frames = self.state()['frames']
        self.driver.execute_script('window.yomitasPage.showAsDumps()')
        until(lambda: self.state()['frames'] > frames, 'the dumps frame')
        url = self.driver.execute_script('return document.getElementById("screen").toDataURL()')
        return pixels_of_png(base64.b64decode(url.split(',', 1)[1]))

    def expect_like_headless(self, script, what, folder=None):
        self.runs += 1
        dumps = headless(folder, script, os.path.join(self.work, 'run%d' % self.runs))
        with open(os.path.join(dumps, 'final.png'), 'rb') as f:
            reference = pixels_of_png(f.read())
        self.assertEqual(differing(self.canvas(), reference), 0, what + ': ' + script)
        return dumps

    def open_by_picker(self, paths, folder_input=False):
        element = self.driver.find_element('id', 'open-folder' if folder_input else 'open-files')
        opened = self.state().get('opened') or 0
        element.send_keys('\n'.join(paths))
        until(lambda: (self.state().get('opened') or 0) > opened, 'the files opened')

    def drop(self, paths):
        opened = self.state().get('opened') or 0
        rect = self.driver.execute_script(
            'const r = document.getElementById("screen").getBoundingClientRect();'
            'return [r.left + r.width / 2, r.top + r.height / 2];')
        data = {'items': [], 'files': paths, 'dragOperationsMask': 1}
        for kind in ['dragEnter', 'dragOver', 'drop']:
            self.driver.execute_cdp_cmd('Input.dispatchDragEvent',
                                        {'type': kind, 'x': rect[0], 'y': rect[1], 'data': data})
        until(lambda: (self.state().get('opened') or 0) > opened, 'the dropped files opened')

    def test_a_session_matches_the_headless_dumps(self):
        self.load()
        self.settle()
        self.expect_like_headless('', 'the start-up screen')
        self.open_by_picker([self.folder], folder_input=True)
        keys = []
        stages = [
            ([Keys.RETURN], ['RETURN'], 'the chooser, a kanji name among the files'),
            ([Keys.DOWN, Keys.DOWN, Keys.RETURN], ['DOWN', 'DOWN', 'RETURN'], 'an image'),
            ([Keys.DOWN, Keys.RETURN], ['DOWN', 'RETURN'], 'colour scale 2'),
            ([Keys.RETURN], ['RETURN'], 'colour scale 3'),
            ([Keys.RETURN], ['RETURN'], 'colour scale 4'),
            ([Keys.RETURN], ['RETURN'], 'colour scale 5'),
            ([Keys.RETURN], ['RETURN'], 'colour scale 1'),
            ([Keys.DOWN, Keys.RETURN], ['DOWN', 'RETURN'], 'the window dialog'),
            (['1', '0', '0', Keys.RETURN, '5', '0', Keys.RETURN, Keys.RETURN],
             ['"100"', 'RETURN', '"50"', 'RETURN', 'RETURN'], 'the image in a new window'),
        ]
        for page_keys, script_keys, what in stages:
            self.press(*page_keys)
            keys += script_keys
            dumps = self.expect_like_headless(' '.join(keys), what, self.folder)
        # COPY from the page's button: the page's PNG has the native page's pixels.
        self.driver.find_element('css selector', 'button[data-code="PrintScreen"]').click()
        until(lambda: self.state()['pagesPrinted'] > 0, 'a printed page')
        self.settle()
        keys.append('COPY')
        dumps = self.expect_like_headless(' '.join(keys), 'after COPY', self.folder)
        with open(os.path.join(dumps, '..', 'pages', 'page-001.png'), 'rb') as f:
            native_page = pixels_of_png(f.read())
        page_png = base64.b64decode(self.state()['lastPage']['png'].split(',', 1)[1])
        self.assertEqual(differing(pixels_of_png(page_png), native_page), 0, 'the printed page')
        # Printed on paper, the page has the native PDF's size: 8 inches across, its dot rows at
        # 1/60 inch (96 CSS pixels to the inch).
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': 'print'})
        size = self.driver.execute_script(
            'const figure = document.querySelector("#pages figure");'
            'figure.classList.add("printing");'
            'const r = figure.querySelector("img").getBoundingClientRect();'
            'figure.classList.remove("printing"); return [r.width, r.height];')
        self.driver.execute_cdp_cmd('Emulation.setEmulatedMedia', {'media': ''})
        self.assertAlmostEqual(size[0], 8 * 96, places=1)
        self.assertAlmostEqual(size[1], native_page.size[1] / 60 * 96, places=1)
        self.press(Keys.ESCAPE)
        keys.append('ESC')
        self.expect_like_headless(' '.join(keys), 'the end question', self.folder)
        ActionChains(self.driver).send_keys(Keys.RETURN).perform()
        until(lambda: self.state()['switchedOff'] is not None, 'the machine switched off')
        self.assertEqual(self.state()['switchedOff'], 0)
        # Started again: the machine as at power-on.
        self.driver.find_element('id', 'restart').click()
        until(lambda: self.state()['switchedOff'] is None, 'the machine started again')
        self.settle()
        self.expect_like_headless('', 'the start-up screen after starting again', self.folder)

    def test_an_input_methods_kanji_reach_the_program_in_shift_jis(self):
        self.load()
        self.settle()
        self.open_by_picker([self.folder], folder_input=True)
        self.press(Keys.RETURN)
        self.driver.execute_cdp_cmd('Input.insertText', {'text': '心臓.IMG'})
        self.settle()
        self.expect_like_headless('RETURN "心臓.IMG"', 'kanji typed into the path field (which keeps what the program keeps of them)', self.folder)
        self.press(Keys.RETURN)
        self.expect_like_headless('RETURN "心臓.IMG" RETURN', 'the typed path taken', self.folder)

    def test_alt_s_downloads_the_screen_as_the_window_saves_it(self):
        self.load()
        self.settle()
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': self.downloads})
        shot = os.path.join(self.downloads, 'screenshot-001.png')
        self.press(Keys.RETURN)  # the chooser, whose path field shows the cursor
        ActionChains(self.driver).key_down(Keys.ALT).send_keys('s').key_up(Keys.ALT).perform()
        until(lambda: os.path.exists(shot) and os.path.getsize(shot) > 0, 'the screenshot')
        dumps = headless(None, 'RETURN', os.path.join(self.work, 'shot'))
        with open(shot, 'rb') as f, open(os.path.join(dumps, 'final.png'), 'rb') as g:
            self.assertEqual(differing(pixels_of_png(f.read()), pixels_of_png(g.read())), 0)

    def test_a_key_script_in_the_address_opens_the_screen(self):
        script = 'RETURN DOWN RETURN DOWN RETURN'
        self.load('#keys=' + script.replace(' ', '%20'))
        until(lambda: self.state()['scriptDone'], 'the script played')
        self.settle()
        self.expect_like_headless(script, 'the screen the link shows')

    def test_the_bundled_samples_list_as_natively_when_nothing_is_opened(self):
        self.load('#keys=RETURN')
        until(lambda: self.state()['scriptDone'], 'the script played')
        self.settle()
        self.expect_like_headless('RETURN', 'the samples in the chooser, with their files\' dates')

    def test_files_kept_in_the_browser_come_back_until_forgotten(self):
        self.load()
        self.driver.find_element('id', 'keep').click()
        self.open_by_picker([self.folder], folder_input=True)
        self.load()
        until(lambda: self.state().get('opened'), 'the kept files opened')
        self.press(Keys.RETURN)
        self.expect_like_headless('RETURN', 'the kept files in the chooser', self.folder)
        self.driver.find_element('id', 'forget').click()
        until(lambda: self.state().get('forgotten'), 'the kept files forgotten')
        self.assertFalse(self.driver.find_element('id', 'keep').is_selected())
        self.driver.find_element('id', 'keep').click()  # kept files asked for again: none
        self.load('#keys=RETURN')
        until(lambda: self.state()['scriptDone'], 'the script played')
        self.settle()
        self.assertFalse(self.state().get('opened'))
        self.expect_like_headless('RETURN', 'the samples again once forgotten')
        self.driver.find_element('id', 'keep').click()

    def test_clicks_on_the_screen_are_the_mouse_keys(self):
        self.load()
        self.settle()
        screen = self.driver.find_element('id', 'screen')
        # A click whose press and release reach the page before the program looks.
        self.driver.execute_script(
            'const screen = document.getElementById("screen");'
            'screen.dispatchEvent(new MouseEvent("mousedown", {buttons: 1}));'
            'screen.dispatchEvent(new MouseEvent("mouseup", {buttons: 0}));')
        self.settle()
        self.expect_like_headless('MOUSE LEFT', 'a quick left click: RETURN, the chooser')
        ActionChains(self.driver).move_to_element(screen).context_click().perform()
        self.settle()
        self.expect_like_headless('MOUSE LEFT MOUSE RIGHT', 'a right click: ESC, the menu')

    def test_more_than_the_page_holds_is_refused_and_the_samples_stay(self):
        self.load()
        self.settle()
        big = os.path.join(self.work, 'BIG.IMG')
        with open(big, 'wb') as f:
            f.truncate(64 * 1024 * 1024 + 1)
        self.driver.find_element('id', 'open-files').send_keys(big)
        until(lambda: 'Not opened' in self.driver.find_element('id', 'status').text, 'the refusal')
        self.assertFalse(self.state().get('opened'))
        self.press(Keys.RETURN)
        self.expect_like_headless('RETURN', 'the samples, still there')

    def test_drops_of_files_and_of_a_folder_list_as_yomitas_folder(self):
        self.load()
        self.settle()
        self.drop([self.folder])
        self.press(Keys.RETURN)
        self.expect_like_headless('RETURN', 'a dropped folder in the chooser', self.folder)
        only = os.path.join(self.work, 'dropped')
        os.makedirs(only, exist_ok=True)
        picked = sorted(os.path.join(self.folder, n) for n in os.listdir(self.folder)
                        if n.endswith('.IMG'))[:2]
        for path in picked:
            shutil.copy2(path, only)
        self.drop(picked)
        # The chooser lists again on its next entry: back to the menu and in again.
        self.press(Keys.ESCAPE, Keys.RETURN)
        self.expect_like_headless('RETURN ESC RETURN', 'dropped files in the chooser', only)

    def key_event(self, kind, code, key, virtual_key):
        self.driver.execute_cdp_cmd('Input.dispatchKeyEvent', {
            'type': kind, 'code': code, 'key': key, 'windowsVirtualKeyCode': virtual_key})

    def test_focus_loss_lets_go_of_held_keys(self):
        self.load()
        self.settle()
        held = lambda: self.state()['heldKeys']
        for code, key, virtual_key in [('ShiftLeft', 'Shift', 16), ('ArrowDown', 'ArrowDown', 40)]:
            self.key_event('keyDown', code, key, virtual_key)
            until(lambda: held() == 1, code + ' held')
            self.key_event('keyUp', code, key, virtual_key)
            until(lambda: held() == 0, code + ' let go')
            self.key_event('keyDown', code, key, virtual_key)
            until(lambda: held() == 1, code + ' held again')
            # Another tab takes the focus, and the key's release goes to it.
            first = self.driver.current_window_handle
            self.driver.switch_to.new_window('tab')
            self.driver.switch_to.window(first)
            until(lambda: held() == 0, code + ' let go at the focus loss')
            self.key_event('keyUp', code, key, virtual_key)


def main():
    global PAGE, YOMITAS
    PAGE, YOMITAS = sys.argv[1], sys.argv[2]
    if not os.path.exists(os.path.join(PAGE, 'yomitas.wasm')):
        print('no page built in ' + PAGE + ' (the web preset builds it): skipped')
        return 77
    program = unittest.main(argv=[sys.argv[0]] + sys.argv[3:], exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
