"""The demo in a browser end to end: showreel.html of the unpacked zip
(ALKASH_WEB_DIST) in headless Chromium (SwiftShader), driven with real key
events through the DevTools protocol. What the page played is read from a
tap on its sound output, what its voice was told from a log around the
browser's speech API, and each screen's picture is held to the Linux
build's (tests/web/reference/showreel-<n>.png, made by
make-showreel-references). Every wait is on what the page shows or plays."""

import math
import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from devtools import Browser, Picture  # noqa: E402
from e2e_test import DIST, HERE, PageTest, Server  # noqa: E402
from showreel_screens import HEIGHT, WIDTH, screen_shown  # noqa: E402

# Every buffer the page's sound output plays, measured as it leaves: its
# time, length and the sums of squares of the left channel whole, below
# 400 Hz and above 1500 Hz (two-pole filters). The two opening loops lie in
# separate bands (tools/showreel/sounds.sh): the start music above 900 Hz,
# the warning music below 250 Hz, the oink mostly below 700 Hz.
AUDIO_TAP = r"""
(() => {
  const played = window.showreelPlayed = [];
  function filter(kind, hz, rate) {
    const w = 2 * Math.PI * hz / rate, alpha = Math.sin(w) / Math.SQRT2, cos = Math.cos(w);
    const b1 = kind === 'low' ? 1 - cos : -(1 + cos), b0 = kind === 'low' ? b1 / 2 : -b1 / 2;
    const a0 = 1 + alpha, a1 = -2 * cos, a2 = 1 - alpha;
    let x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    return x => {
      const y = (b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2) / a0;
      x2 = x1; x1 = x; y2 = y1; y1 = y;
      return y;
    };
  }
  const handlerProperty = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  const make = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function () {
    const node = make.apply(this, arguments);
    const low = filter('low', 400, this.sampleRate), high = filter('high', 1500, this.sampleRate);
    Object.defineProperty(node, 'onaudioprocess', {
      configurable: true,
      get() { return handlerProperty.get.call(node); },
      set(handler) {
        handlerProperty.set.call(node, event => {
          handler.call(node, event);
          const left = event.outputBuffer.getChannelData(0);
          let all = 0, lo = 0, hi = 0;
          for (let i = 0; i < left.length; i++) {
            const s = left[i], l = low(s), h = high(s);
            all += s * s; lo += l * l; hi += h * h;
          }
          played.push({n: left.length, rate: this.context.sampleRate, all: all, lo: lo, hi: hi});
        });
      },
    });
    return node;
  };
})();
"""

# What the page's voice is told: each call on the browser's speech API.
SPEECH_LOG = r"""
(() => {
  const spoken = window.showreelSpoken = [];
  if (!window.speechSynthesis) return;
  const s = window.speechSynthesis;
  const speak = s.speak.bind(s), pause = s.pause.bind(s), cancel = s.cancel.bind(s);
  s.speak = u => { spoken.push({call: 'speak', text: u.text, rate: u.rate, pitch: u.pitch}); speak(u); };
  s.pause = () => { spoken.push({call: 'pause'}); pause(); };
  s.cancel = () => { spoken.push({call: 'cancel'}); cancel(); };
})();
"""

# The prompt's band at the foot of the screens pulses with the time; the
# tests leave it out of the comparisons.
PROMPT_TOP = 620
CENTRE = (WIDTH // 2, HEIGHT // 2)


def differing_share(picture, reference, rect, tolerance):
    """The share of pixels in `rect` whose channels differ by more than `tolerance`."""
    left, top, right, bottom = rect
    total = differing = 0
    for y in range(top, bottom):
        for x in range(left, right):
            p, q = picture.at(x, y), reference.at(x, y)
            total += 1
            if max(abs(a - b) for a, b in zip(p, q)) > tolerance:
                differing += 1
    return differing / total


def figure_pixels(picture, rect, background):
    """The pixels of `rect` that are not the screen's clear colour."""
    left, top, right, bottom = rect
    return [picture.at(x, y) for y in range(top, bottom, 2) for x in range(left, right, 2)
            if max(abs(a - b) for a, b in zip(picture.at(x, y), background)) > 12]


def red_pixels(pixels):
    """The ninja's red sash and band are vertex colours: lit without them it is grey."""
    return sum(1 for r, g, b in pixels if r > 110 and r - max(g, b) > 60)


def glows(p):
    return p[0] > 200 and p[1] > 180


# The engine's default field of view: 72 degrees from top to bottom.
FOCAL = (HEIGHT / 2) / math.tan(math.radians(36))


def marker_at(picture, x, y):
    """Most of the pixels within 6 of (x, y) glow: the marker's core is there."""
    return picture.count((x - 6, y - 6, x + 7, y + 7), glows) > 13 * 13 // 2


def red_near_the_middle(picture):
    x, y = CENTRE
    return picture.count((x - 70, y - 50, x + 70, y + 50), lambda p: p[0] > 90 and p[0] - max(p[1], p[2]) > 50)


class ShowreelPage:
    """One demo page in a browser, with its sound tapped and its voice logged."""

    def __init__(self, test, browser, url):
        self.test, self.browser, self.url = test, browser, url

    async def open(self):
        # The whole demo page on the screen, so that no part of the canvas
        # lies below the window's edge.
        await self.browser.send("Emulation.setDeviceMetricsOverride", width=1000, height=1000,
                                deviceScaleFactor=1, mobile=False)
        await self.browser.add_script(AUDIO_TAP)
        await self.browser.add_script(SPEECH_LOG)
        await self.browser.navigate(self.url)
        return await self.wait_screen(0, 120)

    async def wait_screen(self, n, deadline=60):
        return await self.browser.wait_picture(f"screen {n}", lambda p: screen_shown(p) == n, deadline,
                                               keep=self.test.keep(f"screen{n}"))

    async def advance(self, n):
        """Space, pressed until screen `n` shows. The demo moves on when a frame
        finds the key held, then waits a quarter of a second: the key is let
        go after two of the page's frames, and pressed again if no frame of
        the demo's saw it (a frame of a busy machine can outlast two)."""
        for _ in range(3):
            await self.browser.key("Space", True)
            await self.browser.next_frame()
            await self.browser.next_frame()
            await self.browser.key("Space", False)
            try:
                return await self.browser.wait_picture(
                    f"screen {n}", lambda p: screen_shown(p) == n, 5, keep=self.test.keep(f"screen{n}"))
            except AssertionError:
                now = screen_shown(await self.browser.picture())
                if now != n - 1:
                    raise AssertionError(f"space on screen {n - 1} led to screen {now}, not {n}")
        return await self.wait_screen(n, 5)

    async def buffers(self):
        return await self.browser.evaluate("window.showreelPlayed.length")

    async def listen(self, seconds, after=0.3):
        """The sound played over the next `seconds`, once `after` seconds have gone by:
        its root mean square whole, below 400 Hz and above 1500 Hz."""
        start = await self.buffers()
        await self.browser.wait_for(f"{after} s of sound", f"""(() => {{
            const p = window.showreelPlayed.slice({start});
            return p.reduce((t, b) => t + b.n / b.rate, 0) >= {after}; }})()""", 60)
        first = await self.buffers()
        await self.browser.wait_for(f"{seconds} s of sound", f"""(() => {{
            const p = window.showreelPlayed.slice({first});
            return p.reduce((t, b) => t + b.n / b.rate, 0) >= {seconds}; }})()""", 60)
        sums = await self.browser.evaluate(f"""(() => {{
            const p = window.showreelPlayed.slice({first});
            const n = p.reduce((t, b) => t + b.n, 0);
            return [p.reduce((t, b) => t + b.all, 0) / n, p.reduce((t, b) => t + b.lo, 0) / n,
                    p.reduce((t, b) => t + b.hi, 0) / n]; }})()""")
        return [math.sqrt(s) for s in sums]

    async def spoken(self):
        return await self.browser.evaluate("window.showreelSpoken")

    async def state(self):
        return await self.browser.evaluate("document.body.dataset.state || ''")


def reference(n):
    from PIL import Image
    return Picture(Image.open(os.path.join(HERE, "reference", f"showreel-{n}.png")))


@unittest.skipUnless(DIST, "ALKASH_WEB_DIST names no unpacked web zip (scripts/web/check gives it)")
class WebShowreelTest(PageTest):
    def assert_like(self, picture, n, rect, tolerance, share, why):
        """At most `share` of `rect`'s pixels differ from the Linux screen by more than `tolerance`."""
        found = differing_share(picture, reference(n), rect, tolerance)
        if found > share:
            picture.save(self.keep(f"unlike{n}"))
        self.assertLessEqual(found, share, f"screen {n}: {found:.2%} of {rect} differ from Linux's; {why} "
                                           f"({self.keep(f'unlike{n}')})")

    async def test_five_screens_in_order_like_linux_with_their_sounds_voice_and_end(self):
        async with Browser() as browser:
            page = ShowreelPage(self, browser, self.server.url + "showreel.html")
            boar = await page.open()
            self.assertEqual((boar.width, boar.height), (WIDTH, HEIGHT))
            # Pictures drawn 1:1 from the same files: SwiftShader's sampling of
            # a texel centre may round one step the other way from Mesa's.
            self.assert_like(boar, 0, (0, 0, WIDTH, PROMPT_TOP), 3, 0.001, "the boar is the same picture")
            whole, low, high = await page.listen(1.0)
            self.assertGreater(high, 0.005, "the start music plays on screen 0")
            self.assertLess(low, high / 10, "only the start music plays on screen 0")

            # F4 oinks over the start music, held until it is heard.
            loud = max(0.01, 10 * low)
            await browser.key("F4", True)
            try:
                start = await page.buffers()
                await browser.wait_for("the oink", f"""(() => {{
                    const p = window.showreelPlayed.slice({start});
                    return p.some(b => Math.sqrt(b.lo / b.n) > {loud}); }})()""", 30)
            finally:
                await browser.key("F4", False)

            # Screen 1: the logo and the warning text, drawn with the engine's
            # bitmap font; the warning music replaces the start music.
            warning = await page.advance(1)
            self.assert_like(warning, 1, (0, 0, WIDTH, PROMPT_TOP), 3, 0.002,
                             "the logo and the warning text are drawn as on Linux")
            whole, low, high = await page.listen(1.0)
            self.assertLess(high, 0.01, "the start music stops on screen 1")
            self.assertGreater(low, 0.05, "the warning music plays on screen 1")

            # Screen 2: the 3D scene. The picture in the corner is exact; the
            # animated figures are held by what they cover and their colours,
            # since their poses depend on when the picture is taken.
            scene = await page.advance(2)
            self.assert_like(scene, 2, (0, 0, 180, 140), 3, 0.002, "the cup picture is the same")
            ours = figure_pixels(scene, (40, 250, 480, 640), (112, 25, 103))
            theirs = figure_pixels(reference(2), (40, 250, 480, 640), (112, 25, 103))
            self.assertGreater(len(ours), 0.6 * len(theirs), "both figures are drawn")
            self.assertLess(len(ours), 1.5 * len(theirs), "both figures are drawn, and nothing else")
            self.assertGreater(red_pixels(ours), 0.3 * red_pixels(theirs),
                               "the ninja keeps its vertex colours under the light")
            # Sydney wears a wire frame: most of her box shows the clear
            # colour between its lines (drawn solid, a sixth or less would).
            body = (295, 400, 430, 600)
            inside = figure_pixels(scene, body, (112, 25, 103))
            cells = ((body[2] - body[0] + 1) // 2) * ((body[3] - body[1] + 1) // 2)
            self.assertLess(len(inside), 0.6 * cells, "Sydney is drawn as a wire frame")
            # The camera looks at Sydney's head: the ray meets her there and
            # the marker glows where it meets her.
            self.assertTrue(marker_at(scene, *CENTRE), "the pick's marker glows in the middle")
            whole, low, high = await page.listen(1.0)
            self.assertGreater(whole, 0.01, "the menu music plays on screen 2")

            # Screen 3: the music stops and the voice is told the phrase, its
            # pitch and rate tags taken as the lowest and the slowest.
            speaking = await page.advance(3)
            self.assert_like(speaking, 3, (0, 0, WIDTH, PROMPT_TOP), 0, 0, "the orange screen")
            await browser.wait_for("the voice told to speak",
                                   "window.showreelSpoken.some(c => c.call === 'speak')", 30)
            said = [c for c in await page.spoken() if c["call"] == "speak"][0]
            self.assertEqual(said["text"].split(), ["NU-CHeE", "Muzikki", "POGgNAaLi"])
            self.assertLess(said["rate"], 1)
            self.assertLess(said["pitch"], 1)
            whole, _, _ = await page.listen(0.5)
            self.assertLess(whole, 0.005, "the menu music stops on screen 3")

            # Screen 4: the skull; the voice is paused for good and the
            # thunderstorm plays, past the last screen too.
            skull = await page.advance(4)
            self.assert_like(skull, 4, (0, 0, WIDTH, HEIGHT), 3, 0.001, "the skull is the same picture")
            await browser.wait_for("the voice paused", "window.showreelSpoken.some(c => c.call !== 'speak')", 30)
            whole, _, _ = await page.listen(1.0)
            self.assertGreater(whole, 0.02, "the thunderstorm plays on screen 4")

            # Escape ends the demo; the page says so and offers it again.
            await browser.key("Escape", True)
            try:
                await browser.wait_for("the page saying the demo ended", "document.body.dataset.state === 'ended'")
            finally:
                await browser.key("Escape", False)
            self.assertIn("The demo has ended.", await browser.evaluate("document.getElementById('message').textContent"))
            loaded = browser.wait_event("Page.loadEventFired", 90)
            await browser.evaluate("document.getElementById('start-again').click()")
            await loaded
            await page.wait_screen(0, 120)

    async def test_the_pick_ray_finds_both_figures_as_the_mouse_turns_the_camera(self):
        """The camera turns by the pointer's move from the window's middle (the
        whole width is 100 degrees) and puts the pointer back there, which a
        page cannot: the next move is still seen from the middle. The marker
        sits where the ray last met a figure; the hit triangle is red."""
        async with Browser() as browser:
            page = ShowreelPage(self, browser, self.server.url + "showreel.html")
            await page.open()
            # The pointer first seen in the middle, before the 3D screen.
            pointer = list(CENTRE)
            await browser.move(*pointer)
            await page.advance(2)
            x, y = CENTRE
            await browser.wait_picture("the marker and the hit triangle on Sydney's hat",
                                       lambda p: marker_at(p, x, y) and red_near_the_middle(p) >= 15, 30,
                                       keep=self.keep("hat"))

            async def turn(yaw, pitch):
                pointer[0] += yaw / 100 * WIDTH
                pointer[1] += pitch / 100 * HEIGHT
                await browser.move(*pointer)

            # 20 degrees higher the ray meets nothing: the marker stays at the
            # hat, now that much below the middle, and no triangle is drawn.
            await turn(0, -20)
            below = y + round(FOCAL * math.tan(math.radians(20)))
            missed = await browser.wait_picture(
                "the marker left at the hat, below the middle",
                lambda p: marker_at(p, x, below) and not marker_at(p, x, y), 30, keep=self.keep("missed"))
            self.assertEqual(red_near_the_middle(missed), 0, "a hit triangle with nothing hit")

            # 33 degrees left and 28 down, to the middle of the ninja's body.
            await turn(-33, 28)
            await browser.wait_picture("the marker on the ninja", lambda p: marker_at(p, x, y), 30,
                                       keep=self.keep("ninja"))

    async def test_sound_waits_for_the_first_key(self):
        async with Browser(autoplay=False) as browser:
            page = ShowreelPage(self, browser, self.server.url + "showreel.html")
            await page.open()
            self.assertEqual(await browser.evaluate("Module.showreelAudio.context.state"), "suspended")
            self.assertFalse(await browser.evaluate("document.getElementById('sound-note').hidden"))
            await browser.key("F4", True)
            await browser.key("F4", False)
            await browser.wait_for("the sound started by the key", "Module.showreelAudio.context.state === 'running'")
            await browser.wait_for("the note gone", "document.getElementById('sound-note').hidden")
            whole, low, high = await page.listen(0.5)
            self.assertGreater(high, 0.005, "the start music plays once the key has started the sound")

    async def test_damaged_model_ends_the_demo_with_its_reason_on_the_page(self):
        folder = tempfile.mkdtemp(prefix="alkash-web-damaged-")
        try:
            copy = os.path.join(folder, "site")
            shutil.copytree(DIST, copy)
            # The B3D's first chunk says it runs far past the file's end.
            with open(os.path.join(copy, "showreel.js"), encoding="utf-8") as f:
                m = re.search(r'"filename":\s*"/showreel/ninja\.b3d",\s*"start":\s*(\d+)', f.read())
            self.assertIsNotNone(m, "showreel.js names where ninja.b3d lies in showreel.data")
            with open(os.path.join(copy, "showreel.data"), "r+b") as f:
                f.seek(int(m.group(1)) + 4)
                f.write((0x7FFFFFF0).to_bytes(4, "little"))
            server = Server(copy)
            try:
                async with Browser() as browser:
                    await browser.navigate(server.url + "showreel.html")
                    await browser.wait_for("the page saying the demo stopped",
                                           "document.body.dataset.state === 'stopped'", 120)
                    text = await browser.evaluate("document.getElementById('message').textContent")
                    self.assertIn('cannot load the model "ninja.b3d"', text)
                    self.assertTrue(await browser.evaluate("!!document.getElementById('start-again')"))
            finally:
                server.close()
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    async def test_page_without_webgl_or_web_audio_says_so(self):
        cases = [
            ("no WebGL 2", dict(extra_flags=["--disable-webgl", "--disable-3d-apis"]), None),
            ("no Web Audio", {}, "delete window.AudioContext; delete window.webkitAudioContext;"),
        ]
        for missing, options, script in cases:
            with self.subTest(missing):
                async with Browser(**options) as browser:
                    if script:
                        await browser.add_script(script)
                    await browser.navigate(self.server.url + "showreel.html")
                    await browser.wait_for("the page saying what it lacks",
                                           "document.body.dataset.state === 'unsupported'", 60)
                    self.assertIn(missing, await browser.evaluate("document.getElementById('message').textContent"))
                    self.assertFalse(await browser.evaluate("typeof Module !== 'undefined'"),
                                     "the demo is not loaded where it cannot run")

if __name__ == "__main__":
    unittest.main()
