"""Headless Chromium driven through the DevTools protocol over a pipe.

Debian's /usr/bin/chromium in headless mode, with a new empty profile, no
network services of its own, and --no-sandbox only when running as root.
"""
import fcntl
import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading

CHROMIUM = "/usr/bin/chromium"


class ProtocolError(RuntimeError):
    pass


def _above(fd, lowest):
    """The same open file on an fd of at least `lowest`; `fd` itself is closed."""
    moved = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, lowest)
    os.close(fd)
    return moved


class Browser:
    def __init__(self, width=1920, height=1080, chromium=CHROMIUM):
        self.profile = tempfile.mkdtemp(prefix="vt-chromium-")
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-extensions", "--mute-audio",
                f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        # Chromium reads commands from fd 3 and writes to fd 4. Its ends are
        # kept above 4 here, so that each dup2 makes a new, inheritable fd.
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        to_browser_r, from_browser_w = (_above(fd, 10) for fd in (to_browser_r, from_browser_w))

        def pipes():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(args, preexec_fn=pipes, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.init_script = None  # run in every page a tab opens, before the page's own scripts
        self._next_id = 0
        self._lock = threading.Lock()
        self._write_lock = threading.Lock()
        self._waiting = {}   # id -> queue for the answer
        self._events = {}    # session id -> queue of events
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b""
        with os.fdopen(self._from_browser, "rb", buffering=0) as pipe:
            while True:
                chunk = pipe.read(1 << 20)
                if not chunk:
                    break
                buffer += chunk
                while b"\0" in buffer:
                    message, buffer = buffer.split(b"\0", 1)
                    self._dispatch(json.loads(message))
        with self._lock:
            for q in self._waiting.values():
                q.put({"error": {"message": "the browser has gone"}})

    def _dispatch(self, message):
        with self._lock:
            if "id" in message:
                q = self._waiting.pop(message["id"], None)
            else:
                q = self._events.setdefault(message.get("sessionId"), queue.Queue())
        if q is not None:
            q.put(message)

    def send(self, method, params=None, session=None, timeout=60):
        answer = queue.Queue()
        with self._lock:
            self._next_id += 1
            message = {"id": self._next_id, "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            self._waiting[self._next_id] = answer
        data = json.dumps(message).encode() + b"\0"
        # Only a short write to a pipe is whole at once: a long one (an
        # address of 1 MB) must not be interleaved with another thread's.
        with self._write_lock:
            view = memoryview(data)
            while view:
                view = view[os.write(self._to_browser, view):]
        try:
            reply = answer.get(timeout=timeout)
        except queue.Empty:
            raise ProtocolError(f"{method}: no answer in {timeout} s") from None
        if "error" in reply:
            raise ProtocolError(f"{method}: {reply['error'].get('message')}")
        return reply["result"]

    def events(self, session):
        with self._lock:
            return self._events.setdefault(session, queue.Queue())

    def open(self, url, width=1920, height=1080):
        target = self.send("Target.createTarget", {"url": "about:blank", "width": width, "height": height,
                                                  "newWindow": True})
        session = self.send("Target.attachToTarget", {"targetId": target["targetId"], "flatten": True})
        tab = Tab(self, session["sessionId"], target["targetId"])
        tab.send("Page.enable")
        tab.send("Network.enable")
        if self.init_script:
            tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": self.init_script})
        tab.send("Page.navigate", {"url": url})
        return tab

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except (ProtocolError, OSError):  # it may have gone already
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        shutil.rmtree(self.profile, ignore_errors=True)


class Tab:
    def __init__(self, browser, session, target):
        self.browser, self.session, self.target = browser, session, target
        self.urls = []

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def requested(self):
        """Every URL the page has asked for so far."""
        events = self.browser.events(self.session)
        while not events.empty():
            message = events.get()
            if message.get("method") == "Network.requestWillBeSent":
                self.urls.append(message["params"]["request"]["url"])
        return self.urls

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression (awaited when a promise)."""
        reply = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                               "awaitPromise": True}, timeout)
        if "exceptionDetails" in reply:
            details = reply["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise ProtocolError(f"{expression[:60]}...: {text}")
        return reply["result"].get("value")

    def key(self, key, code, key_code, text=None, modifiers=0):
        """A key pressed and let go, as the keyboard would send it."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": key_code, "modifiers": modifiers}
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": key_code, "modifiers": modifiers})

    def click(self, x, y, count=1):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                   "clickCount": count})

    def screenshot(self):
        import base64
        return base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"})["data"])
