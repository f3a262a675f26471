"""The browser build end to end: the unpacked zip (ALKASH_WEB_DIST) served
on 127.0.0.1, played in headless Chromium through the DevTools protocol
(devtools.py) as a player would, with real key, mouse and touch events;
every wait is on what the canvas or the page shows."""

import asyncio
import functools
import http.server
import os
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from devtools import Browser  # noqa: E402

DIST = os.environ.get("ALKASH_WEB_DIST", "")
HERE = os.path.dirname(os.path.abspath(__file__))
KEEP = os.environ.get("ALKASH_WEB_KEEP", tempfile.gettempdir())

# The game's layout (main/uGameManager.h, uGUI.h, uMain.h), as the Linux
# tests take it from tests/support/game_layout.h.
WIDTH, HEIGHT = 688, 446
START = (344, 198)
EXIT = (344, 261)
START_CAPTION = (189, 186, 489, 206)
EXIT_CAPTION = (189, 248, 300, 268)
SCORE_AREA = (598, 8, 688, 34)
# The message box's colours (main/platform/sdl/MessageBoxPainter.cpp).
BOX_BAND = (0x2E, 0x3B, 0x4E)
BOX_BUTTON_EDGE = (0x00, 0x78, 0xD7)
BOX_ERROR_SIGN = (0xE8, 0x11, 0x23)


def white(p):
    return p[0] >= 220 and p[1] >= 220 and p[2] >= 220


def menu_shown(picture):
    return picture.count(START_CAPTION, white) >= 200 and picture.count(EXIT_CAPTION, white) >= 60


def box_shown(picture):
    return picture.count_colour(BOX_BAND) >= 1000 and picture.count_colour(BOX_BUTTON_EDGE) >= 100


def error_box_shown(picture):
    return box_shown(picture) and picture.count_colour(BOX_ERROR_SIGN) >= 200


def playing(picture):
    return not menu_shown(picture) and not box_shown(picture) and picture.count(SCORE_AREA, white) >= 15


class Server:
    """The unpacked folder on a port of its own, as any static server would."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class PageTest(unittest.IsolatedAsyncioTestCase):
    """The unpacked folder served for a class of tests; pictures a failing
    test leaves behind go to ALKASH_WEB_KEEP."""

    @classmethod
    def setUpClass(cls):
        cls.server = Server(DIST)

    @classmethod
    def tearDownClass(cls):
        cls.server.close()

    async def asyncSetUp(self):
        # The test's own reading of pictures takes a while between awaits;
        # asyncio's debug mode would call each of those slow.
        asyncio.get_running_loop().slow_callback_duration = 60

    def keep(self, name):
        return os.path.join(KEEP, f"web-{self._testMethodName}-{name}.png")


@unittest.skipUnless(DIST, "ALKASH_WEB_DIST names no unpacked web zip (scripts/web/check gives it)")
class WebGameTest(PageTest):
    async def open_game(self, browser, query=""):
        await browser.navigate(self.server.url + "index.html" + query)
        return await browser.wait_picture("the menu", menu_shown, 90, keep=self.keep("menu"))

    async def stored_save(self, browser):
        """"Save" as IndexedDB holds it: what a reload finds."""
        return await browser.evaluate("""new Promise((resolve, reject) => {
            const open = indexedDB.open('/progress');
            open.onerror = () => reject(open.error);
            open.onsuccess = () => {
              const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get('/progress/Save');
              get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
              get.onerror = () => reject(get.error);
            };
          })""")

    async def start_level(self, browser):
        await browser.click(*START)
        return await browser.wait_picture("the street after Start", playing, 60, keep=self.keep("start"))

    async def walk_to_the_level_box(self, browser, hold, release):
        await hold()
        try:
            return await browser.wait_picture("the level box after walking up", box_shown, 240,
                                              keep=self.keep("walk"))
        finally:
            await release()

    async def test_menu_is_the_linux_menu(self):
        from PIL import Image, ImageChops
        from devtools import Picture
        reference = Picture(Image.open(os.path.join(HERE, "reference", "menu.png")))
        async with Browser() as browser:
            menu = await self.open_game(browser)
            # The splash timer has run; the menu holds still from here.
            self.assertEqual((menu.width, menu.height), (WIDTH, HEIGHT))
            difference = ImageChops.difference(menu.image, reference.image)
            worst = max(high for _, high in difference.getextrema())
            differing = sum(n for n, c in difference.getcolors(WIDTH * HEIGHT) if c != (0, 0, 0))
            if differing:
                menu.save(self.keep("menu"))
            # Mesa and SwiftShader rasterise the same texels; the text's
            # coverage is FreeType's on both. One step of rounding in a
            # blended pixel is the most either may differ by.
            self.assertLessEqual(worst, 1, f"{differing} pixels differ from the Linux menu ({self.keep('menu')})")

    async def test_start_walk_box_exit_and_progress_kept(self):
        async with Browser() as browser:
            await self.open_game(browser)
            self.assertEqual(await self.stored_save(browser), "1\r\n")
            first = await self.start_level(browser)
            await self.walk_to_the_level_box(browser, lambda: browser.key("Up", True),
                                             lambda: browser.key("Up", False))
            await browser.key("Return", True)
            await browser.key("Return", False)
            await browser.wait_picture("the street after Return closed the box", playing, 30,
                                       keep=self.keep("after-box"))
            # Escape, held until the menu is back (keys are polled once a frame).
            await browser.key("Escape", True)
            try:
                await browser.wait_picture("the menu after Escape", menu_shown, 30, keep=self.keep("escape"))
            finally:
                await browser.key("Escape", False)
            # Progress is written when the program ends, not at the level change.
            self.assertEqual(await self.stored_save(browser), "1\r\n")
            await browser.click(*EXIT)
            await browser.wait_for("the page saying the game ended", "document.body.dataset.state === 'ended'")
            self.assertEqual(await self.stored_save(browser), "2\r\n")

            await browser.reload()
            await browser.wait_picture("the menu after the reload", menu_shown, 90, keep=self.keep("reload"))
            self.assertEqual(await self.stored_save(browser), "2\r\n")
            self.assertEqual(await browser.evaluate("FS.readFile('/data/Save', {encoding: 'utf8'})"), "2\r\n")
            second = await self.start_level(browser)
            world = (0, 40, WIDTH, HEIGHT)
            self.assertNotEqual(first.crop_bytes(world), second.crop_bytes(world),
                                "Start after the reload shows level 1 again")

    async def test_start_over_ends_the_game_and_keeps_the_old_progress_beside(self):
        async with Browser() as browser:
            await self.open_game(browser)
            await browser.click(*EXIT)
            await browser.wait_for("the game's end", "document.body.dataset.state === 'ended'")
            # A player who has come as far as level 3.
            await browser.evaluate("""new Promise(r => { FS.writeFile('/progress/Save', '3\\r\\n');
                                      FS.syncfs(false, () => r(0)); })""")
            await browser.reload()
            await browser.wait_picture("the menu at level 3", menu_shown, 90, keep=self.keep("menu3"))
            # "Start over" while the game runs: the game is asked to end (it
            # writes its progress as it would on a closed page), then the
            # page starts afresh.
            loaded = browser.wait_event("Page.loadEventFired", 90)
            await browser.evaluate("document.getElementById('reset').click()")
            await loaded
            await browser.wait_picture("the menu after starting over", menu_shown, 90, keep=self.keep("over"))
            self.assertEqual(await self.stored_save(browser), "1\r\n")
            self.assertEqual(await browser.evaluate("FS.readFile('/progress/Save.old', {encoding: 'utf8'})"),
                             "3\r\n")

    async def test_damaged_save_shows_the_error_box_with_the_splash_timer_ticking(self):
        async with Browser() as browser:
            await self.open_game(browser)
            await browser.click(*EXIT)
            await browser.wait_for("the game's end", "document.body.dataset.state === 'ended'")
            await browser.evaluate("""new Promise(r => { FS.writeFile('/progress/Save', 'a lot\\r\\n');
                                      FS.syncfs(false, () => r(0)); })""")
            await browser.reload()
            boxed = await browser.wait_picture("the error box", error_box_shown, 90, keep=self.keep("error"))
            corner = (0, 0, 120, 80)
            # The splash leaves after three timer ticks while the box waits.
            await browser.wait_picture(
                "the splash going while the box is open",
                lambda p: error_box_shown(p) and p.crop_bytes(corner) != boxed.crop_bytes(corner), 60,
                keep=self.keep("error-later"))
            self.assertEqual(await browser.evaluate("document.body.dataset.state"), "running")

    async def test_level_in_the_address_plays_that_level(self):
        async with Browser() as browser:
            await self.open_game(browser)
            level_one = await self.start_level(browser)
            await browser.navigate(self.server.url + "index.html?level=3")
            await browser.wait_picture("the menu of ?level=3", menu_shown, 90, keep=self.keep("menu3"))
            level_three = await self.start_level(browser)
            world = (0, 40, WIDTH, HEIGHT)
            self.assertNotEqual(level_one.crop_bytes(world), level_three.crop_bytes(world))
            self.assertEqual(await browser.evaluate(
                "FS.readFile('/level/level1', {encoding: 'utf8'}) === FS.readFile('/data/level3', {encoding: 'utf8'})"),
                True)
            # The player's own progress is left alone.
            self.assertEqual(await self.stored_save(browser), "1\r\n")

    async def test_without_webgl2_the_page_says_so(self):
        async with Browser(["--disable-3d-apis"]) as browser:
            await browser.navigate(self.server.url + "index.html")
            await browser.wait_for("the page's message", "!document.getElementById('message').hidden")
            text = await browser.evaluate("document.getElementById('message').textContent")
            self.assertIn("WebGL 2", text)

    async def test_touch_buttons_walk_the_player(self):
        async with Browser() as browser:
            await browser.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
            await self.open_game(browser)
            self.assertFalse(await browser.evaluate("document.getElementById('touch').hidden"))
            centre = await browser.evaluate(
                "(() => { const r = document.querySelector('#touch [data-code=ArrowUp]').getBoundingClientRect();"
                " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
            await self.start_level(browser)

            async def touch(kind):
                points = [] if kind == "touchEnd" else [{"x": centre[0], "y": centre[1], "id": 1}]
                await browser.send("Input.dispatchTouchEvent", type=kind, touchPoints=points)

            await self.walk_to_the_level_box(browser, lambda: touch("touchStart"), lambda: touch("touchEnd"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
