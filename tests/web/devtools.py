"""A small client of Chromium's DevTools protocol for the browser tests:
one headless Chromium with a profile of its own, one page, commands and
events over the page's WebSocket, the canvas's picture read from the
page's screenshot. Every wait here is on something the page shows or
says, bounded by a deadline; none sleeps for a fixed time."""

import asyncio
import base64
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websockets
from PIL import Image

CHROMIUM = os.environ.get("CHROMIUM", shutil.which("chromium") or "chromium")

# What a probe on a machine without a GPU needs: SwiftShader for WebGL 2,
# sound without a gesture, nothing that reaches the network.
FLAGS = [
    "--headless", "--no-sandbox", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-extensions", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required", "--window-size=1000,800",
    "--disable-renderer-backgrounding", "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows",
    "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
]


class Picture:
    """The canvas's pixels, RGB, origin top-left."""

    def __init__(self, image):
        self.image = image.convert("RGB")
        self.width, self.height = self.image.size
        self.pixels = self.image.load()

    def at(self, x, y):
        return self.pixels[x, y]

    def count(self, rect, test):
        left, top, right, bottom = rect
        return sum(1 for y in range(top, bottom) for x in range(left, right) if test(self.pixels[x, y]))

    def count_colour(self, rgb):
        return sum(n for n, c in self.image.getcolors(self.width * self.height) if c == rgb)

    def crop_bytes(self, rect):
        return self.image.crop(rect).tobytes()

    def save(self, path):
        self.image.save(path)


class Browser:
    """Headless Chromium and its one page."""

    def __init__(self, extra_flags=(), profile=None, autoplay=True):
        """`autoplay` False keeps the browser's own rule: no sound before a gesture."""
        self.extra_flags = list(extra_flags)
        self.flags = [f for f in FLAGS if autoplay or not f.startswith("--autoplay-policy")]
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="alkash-web-profile-")
        self.process = None
        self.socket = None
        self.next_id = 0
        self.pending = {}
        self.listeners = []
        self.reader = None
        self.console = []
        self.drained = None

    async def __aenter__(self):
        await self.start()
        return self

    async def __aexit__(self, *exc):
        await self.close()

    async def start(self, deadline=60):
        self.process = subprocess.Popen(
            [CHROMIUM, *self.flags, *self.extra_flags, "--user-data-dir=" + self.profile, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        port = await asyncio.to_thread(self._read_port, deadline)
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=deadline))
        page = next(t for t in targets if t["type"] == "page")
        self.socket = await websockets.connect(page["webSocketDebuggerUrl"], max_size=None)
        self.reader = asyncio.create_task(self._read())
        await self.send("Page.enable")
        await self.send("Runtime.enable")
        self.on_event(self._keep_console)

    def _read_port(self, deadline):
        end = time.monotonic() + deadline
        for line in self.process.stderr:
            m = re.search(r"DevTools listening on ws://[^:]+:(\d+)/", line)
            if m:
                # The rest of its output is not ours to read, but must not fill the pipe.
                self.drained = threading_drain(self.process.stderr)
                return int(m.group(1))
            if time.monotonic() > end:
                break
        raise RuntimeError("Chromium did not open its DevTools port")

    async def close(self):
        if self.reader:
            self.reader.cancel()
        if self.socket:
            await self.socket.close()
        if self.process:
            self.process.terminate()
            try:
                await asyncio.to_thread(self.process.wait, 20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                await asyncio.to_thread(self.process.wait)
            if self.drained:
                self.drained.join(20)
            self.process.stderr.close()
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)

    async def _read(self):
        async for message in self.socket:
            data = json.loads(message)
            if "id" in data:
                future = self.pending.pop(data["id"], None)
                if future and not future.done():
                    future.set_result(data)
            else:
                for listener in list(self.listeners):
                    listener(data["method"], data.get("params", {}))

    def on_event(self, listener):
        self.listeners.append(listener)

    def _keep_console(self, method, params):
        if method == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", ""))) for a in params["args"]))
        elif method == "Runtime.exceptionThrown":
            self.console.append("exception: " + json.dumps(params["exceptionDetails"])[:500])

    async def send(self, method, **params):
        self.next_id += 1
        future = asyncio.get_running_loop().create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        reply = await asyncio.wait_for(future, 120)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply["result"]

    async def evaluate(self, expression):
        result = await self.send("Runtime.evaluate", expression=expression, awaitPromise=True,
                                 returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def add_script(self, source):
        """Runs `source` in every document the page opens from now on, before its own scripts."""
        await self.send("Page.addScriptToEvaluateOnNewDocument", source=source)

    async def navigate(self, url):
        loaded = self.wait_event("Page.loadEventFired")
        await self.send("Page.navigate", url=url)
        await loaded

    async def reload(self):
        loaded = self.wait_event("Page.loadEventFired")
        await self.send("Page.reload", ignoreCache=False)
        await loaded

    def wait_event(self, name, deadline=60):
        future = asyncio.get_running_loop().create_future()

        def listener(method, params):
            if method == name and not future.done():
                future.set_result(params)
                self.listeners.remove(listener)

        self.listeners.append(listener)
        return asyncio.wait_for(future, deadline)

    async def next_frame(self):
        await self.evaluate("new Promise(r => requestAnimationFrame(() => r(0)))")

    async def wait_for(self, what, test, deadline=60):
        """Evaluates `test` (JavaScript) until it is true."""
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            if await self.evaluate(test):
                return True
            await self.next_frame()
        raise AssertionError(f"{what}: not within {deadline} s ({test}); console: {self.console[-10:]}")

    # ---------------------------------------------------------------- the canvas
    async def canvas_rect(self):
        return await self.evaluate(
            "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
            " return [r.left, r.top, r.width, r.height]; })()")

    async def picture(self):
        left, top, width, height = await self.canvas_rect()
        shot = await self.send("Page.captureScreenshot", format="png",
                               clip={"x": left, "y": top, "width": width, "height": height, "scale": 1})
        image = Image.open(io.BytesIO(base64.b64decode(shot["data"])))
        return Picture(image)

    async def wait_picture(self, what, test, deadline=60, keep=None):
        """Reads the canvas until `test(picture)` holds; returns that picture."""
        end = time.monotonic() + deadline
        last = None
        while time.monotonic() < end:
            last = await self.picture()
            if test(last):
                return last
            await self.next_frame()
        where = ""
        if last is not None and keep:
            last.save(keep)
            where = f" (last picture in {keep})"
        raise AssertionError(f"{what}: not shown within {deadline} s{where}; console: {self.console[-10:]}")

    # ---------------------------------------------------------------- input
    KEYS = {
        "Up": ("ArrowUp", "ArrowUp", 38), "Down": ("ArrowDown", "ArrowDown", 40),
        "Left": ("ArrowLeft", "ArrowLeft", 37), "Right": ("ArrowRight", "ArrowRight", 39),
        "Escape": ("Escape", "Escape", 27), "Return": ("Enter", "Enter", 13),
        "Space": (" ", "Space", 32), "F4": ("F4", "F4", 115),
    }

    async def key(self, name, down):
        key, code, vk = self.KEYS[name]
        extra = {"text": key} if down and len(key) == 1 else {}
        await self.send("Input.dispatchKeyEvent", type=("keyDown" if extra else "rawKeyDown") if down else "keyUp",
                        key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk, **extra)

    async def page_point(self, x, y):
        """Where canvas pixel (x, y) is on the page, whatever the canvas's size there."""
        left, top, width, height = await self.canvas_rect()
        pixels_wide, pixels_high = await self.evaluate(
            "(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()")
        return left + (x + 0.5) * width / pixels_wide, top + (y + 0.5) * height / pixels_high

    async def move(self, x, y):
        """The pointer moved to canvas pixel (x, y), no button held."""
        px, py = await self.page_point(x, y)
        await self.send("Input.dispatchMouseEvent", type="mouseMoved", x=px, y=py)

    async def click(self, x, y):
        """A left click at canvas pixel (x, y)."""
        px, py = await self.page_point(x, y)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            await self.send("Input.dispatchMouseEvent", type=kind, x=px, y=py, button="left",
                            clickCount=0 if kind == "mouseMoved" else 1)


def threading_drain(stream):
    import threading

    def drain():
        for _ in stream:
            pass

    thread = threading.Thread(target=drain, daemon=True)
    thread.start()
    return thread
