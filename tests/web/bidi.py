"""Headless Firefox driven through WebDriver BiDi over its websocket.

Debian's /usr/bin/firefox-esr in headless mode, with a new empty profile whose
preferences keep it off the network: no updates, telemetry, studies, remote
settings, safe browsing, captive portal or connectivity checks, and every
address that is not this machine's sent to a closed port of this machine.
The browser and its profile go when the Browser is closed (use it in a
`with`); the browser also goes when the thread that started it ends (start it
in the main thread), and a later Browser removes the profile of a process
that was killed.

    with bidi.Browser() as browser:
        tab = browser.open("http://127.0.0.1:8000/", 1280, 720)
        tab.evaluate("document.title")
"""
import base64
import ctypes
import glob
import hashlib
import json
import os
import queue
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

FIREFOX = "/usr/bin/firefox-esr"
PROFILE_PREFIX = "vt-firefox-"

# user.js of the profile. The remote agent sets most of these itself once it
# runs; here they hold from the first moment.
PREFERENCES = {
    # Nothing but this machine: no names looked up, and a manual proxy on a
    # closed port, with no direct try when it fails, which 127.0.0.1 bypasses.
    "network.dns.disabled": True,
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.share_proxy_settings": True,
    "network.proxy.failover_direct": False,
    "network.proxy.allow_hijacking_localhost": False,
    "network.trr.mode": 5,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "app.update.disabledForTesting": True,
    "app.update.auto": False,
    "app.normandy.enabled": False,
    "app.normandy.api_url": "",
    "app.shield.optoutstudies.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.usage.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.server": "",
    "services.settings.server": "data:,#remote-settings-off/v1",
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.downloads.remote.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.blocklist.enabled": False,
    "media.gmp-manager.updateEnabled": False,
    "media.gmp-gmpopenh264.enabled": False,
    "media.gmp-widevinecdm.enabled": False,
    "security.OCSP.enabled": 0,
    "security.remote_settings.crlite_filters.enabled": False,
    "security.remote_settings.intermediates.enabled": False,
    "browser.region.network.url": "",
    "browser.search.update": False,
    "geo.provider.network.url": "",
    "dom.push.connection.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.newtabpage.activity-stream.feeds.topsites": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "browser.topsites.contile.enabled": False,
    "browser.startup.page": 0,
    "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "about:blank",
    "browser.aboutwelcome.enabled": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.translations.enable": False,
    "browser.ml.enable": False,
}

# A touch screen as the page sees it: touch events and their APIs, five
# touch points, and a coarse pointer that cannot hover (Browser(touch=True)).
TOUCH_PREFERENCES = {
    "dom.w3c_touch_events.enabled": 1,
    "dom.w3c_touch_events.legacy_apis.enabled": True,
    "dom.maxtouchpoints.testing.value": 5,
    "ui.primaryPointerCapabilities": 1,
    "ui.allPointerCapabilities": 1,
}

# Characters WebDriver gives the keys that type none.
KEYS = {"Escape": "\ue00c", "Enter": "\ue006", "Tab": "\ue004", "Backspace": "\ue003", "Space": " ",
        "ArrowLeft": "\ue012", "ArrowUp": "\ue013", "ArrowRight": "\ue014", "ArrowDown": "\ue015",
        "Shift": "\ue008", "Control": "\ue009", "Alt": "\ue00a", "Meta": "\ue03d",
        **{f"F{n}": chr(0xe031 + n - 1) for n in range(1, 13)}}

_PR_SET_PDEATHSIG = 1


class ProtocolError(RuntimeError):
    pass


def _die_with_parent():
    # The browser is killed if the test dies without closing it.
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _preference(name, value):
    return f"user_pref({json.dumps(name)}, {json.dumps(value)});\n"


class _WebSocket:
    """Just enough of RFC 6455 for a client: text messages, pings, close."""

    def __init__(self, host, port, path, timeout):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ProtocolError("the browser closed the websocket while opening it")
            head += chunk
        head, self.pending = head.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        accept = base64.b64encode(hashlib.sha1((key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode())
                                  .digest()).decode()
        headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:])}
        if " 101 " not in lines[0] + " " or headers.get("sec-websocket-accept") != accept:
            raise ProtocolError(f"no websocket: {lines[0]}")
        self.sock.settimeout(None)  # the reader waits for as long as the browser lives
        self.write_lock = threading.Lock()

    def _exactly(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(max(1 << 16, n - len(self.pending)))
            if not chunk:
                raise EOFError
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def send(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        head = bytes([0x80 | opcode])
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 1 << 16:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        with self.write_lock:
            self.sock.sendall(head + mask + _mask(payload, mask))

    def receive(self):
        """The next text message, or None once the browser has closed the socket."""
        message = b""
        while True:
            try:
                first, second = self._exactly(2)
                n = second & 0x7f
                if n == 126:
                    n = struct.unpack(">H", self._exactly(2))[0]
                elif n == 127:
                    n = struct.unpack(">Q", self._exactly(8))[0]
                mask = self._exactly(4) if second & 0x80 else None
                payload = self._exactly(n)
            except (EOFError, OSError):
                return None
            if mask:
                payload = _mask(payload, mask)
            opcode = first & 0x0f
            if opcode == 8:
                return None
            if opcode == 9:
                self.send(10, payload)
                continue
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self.send(8, b"")
        except OSError:
            pass
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def _mask(payload, mask):
    n = len(payload)
    key = int.from_bytes((mask * (n // 4 + 1))[:n], "big")
    return (int.from_bytes(payload, "big") ^ key).to_bytes(n, "big")


def _local(value):
    """A Python value as a BiDi argument."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [_local(v) for v in value]}
    if isinstance(value, dict):
        return {"type": "object", "value": [[str(k), _local(v)] for k, v in value.items()]}
    raise TypeError(f"no BiDi value for {type(value).__name__}")


_NUMBERS = {"NaN": float("nan"), "-0": -0.0, "Infinity": float("inf"), "-Infinity": float("-inf")}


def _remote(value):
    """A BiDi result as a Python value, as JSON would give it."""
    kind = value["type"]
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        v = value["value"]
        return _NUMBERS[v] if isinstance(v, str) else v
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "bigint":
        return int(value["value"])
    if kind in ("array", "set"):
        return [_remote(v) for v in value.get("value", [])]
    if kind in ("object", "map"):
        return {(k if isinstance(k, str) else _remote(k)): _remote(v) for k, v in value.get("value", [])}
    if kind == "date":
        return value["value"]
    return {"type": kind}  # a node, a function, a window: only what it is


def _remove_abandoned_profiles():
    """The profiles of browsers whose test was killed, which could not remove them then."""
    for path in glob.glob(os.path.join(tempfile.gettempdir(), PROFILE_PREFIX + "*")):
        try:
            with open(os.path.join(path, "owner")) as f:
                os.kill(int(f.read()), 0)
        except ProcessLookupError:
            shutil.rmtree(path, ignore_errors=True)
        except (OSError, ValueError):  # not ours to judge: another user's, or not yet written
            pass


class Browser:
    def __init__(self, firefox=FIREFOX, start_timeout=60, preferences=None, touch=False):
        _remove_abandoned_profiles()
        self.profile = tempfile.mkdtemp(prefix=PROFILE_PREFIX)
        self.process = None
        self._socket = None
        self._next_id = 0
        self._lock = threading.Lock()
        self._waiting = {}  # id -> queue for the answer
        self._events = {}   # context -> queue of events
        self._gone = False
        try:
            with open(os.path.join(self.profile, "owner"), "w") as f:
                f.write(str(os.getpid()))
            with open(os.path.join(self.profile, "user.js"), "w") as f:
                chosen = {**PREFERENCES, **(TOUCH_PREFERENCES if touch else {}), **(preferences or {})}
                for name, value in chosen.items():
                    f.write(_preference(name, value))
            # A crash ends the browser: no reporter program left waiting for someone.
            env = dict(os.environ, MOZ_CRASHREPORTER_DISABLE="1")
            self.log = open(os.path.join(self.profile, "browser.log"), "wb")
            self.process = subprocess.Popen(
                [firefox, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port=0",
                 "about:blank"], stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT, env=env,
                start_new_session=True, preexec_fn=_die_with_parent)
            port = self._port(start_timeout)
            self._socket = _WebSocket("127.0.0.1", port, "/session", start_timeout)
            self._reader = threading.Thread(target=self._read, daemon=True)
            self._reader.start()
            capabilities = self.send("session.new", {"capabilities": {}}, timeout=start_timeout)["capabilities"]
            self.version = f"{capabilities['browserName']} {capabilities['browserVersion']}"
        except BaseException:
            self.close()
            raise

    def _port(self, timeout):
        """The port the browser chose, once it listens (it writes it into the profile)."""
        path = os.path.join(self.profile, "WebDriverBiDiServer.json")
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.process.poll() is not None:
                raise ProtocolError(f"Firefox ended with status {self.process.returncode}: {self._log_tail()}")
            try:
                with open(path) as f:
                    return json.load(f)["ws_port"]
            except (OSError, ValueError, KeyError):
                time.sleep(0.05)
        raise ProtocolError(f"Firefox did not listen within {timeout} s: {self._log_tail()}")

    def _log_tail(self):
        try:
            with open(self.log.name, "rb") as f:
                return f.read()[-2000:].decode(errors="replace")
        except OSError:
            return ""

    def _read(self):
        while True:
            text = self._socket.receive()
            if text is None:
                break
            message = json.loads(text)
            with self._lock:
                if "id" in message:
                    q = self._waiting.pop(message["id"], None)
                else:
                    context = message.get("params", {}).get("context")
                    q = self._events.setdefault(context, queue.Queue())
            if q is not None:
                q.put(message)
        with self._lock:
            for q in self._waiting.values():
                q.put({"type": "error", "error": "gone", "message": "the browser has gone"})
            self._waiting.clear()
            self._gone = True

    def send(self, method, params=None, timeout=60):
        answer = queue.Queue()
        with self._lock:
            if self._gone:
                raise ProtocolError(f"{method}: the browser has gone")
            self._next_id += 1
            self._waiting[self._next_id] = answer
            message = {"id": self._next_id, "method": method, "params": params or {}}
        try:
            self._socket.send(1, json.dumps(message).encode())
        except OSError as e:
            raise ProtocolError(f"{method}: {e}") from None
        try:
            reply = answer.get(timeout=timeout)
        except queue.Empty:
            raise ProtocolError(f"{method}: no answer in {timeout} s") from None
        if reply.get("type") == "error":
            raise ProtocolError(f"{method}: {reply.get('error')}: {reply.get('message')}")
        return reply["result"]

    def events(self, context):
        with self._lock:
            return self._events.setdefault(context, queue.Queue())

    def open(self, url, width=1920, height=1080, device_pixel_ratio=None, wait="complete"):
        """A new tab with a viewport of width x height CSS pixels, at `url`."""
        context = self.send("browsingContext.create", {"type": "tab"})["context"]
        tab = Tab(self, context)
        self.send("session.subscribe", {"events": ["network.beforeRequestSent"], "contexts": [context]})
        tab.set_viewport(width, height, device_pixel_ratio)
        tab.navigate(url, wait)
        return tab

    def kill(self):
        """Ends the browser at once: every call waiting for it fails."""
        if self.process and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def close(self):
        if self._socket:
            if self.process.poll() is None:
                try:
                    self.send("browser.close", timeout=10)
                except ProtocolError:  # it may have gone already
                    pass
            self._socket.close()
        if self.process:
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            # Its content processes share its process group.
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
            self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Tab:
    def __init__(self, browser, context):
        self.browser, self.context = browser, context
        self.urls = []

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, {"context": self.context, **(params or {})}, timeout)

    def navigate(self, url, wait="complete", timeout=60):
        """wait: "none", "interactive" (DOMContentLoaded) or "complete" (load)."""
        self.send("browsingContext.navigate", {"url": url, "wait": wait}, timeout)

    def set_viewport(self, width, height, device_pixel_ratio=None):
        """The page's innerWidth x innerHeight, in CSS pixels, and its devicePixelRatio."""
        params = {"viewport": {"width": width, "height": height}}
        if device_pixel_ratio is not None:
            params["devicePixelRatio"] = device_pixel_ratio
        self.send("browsingContext.setViewport", params)

    def set_offline(self, offline):
        """The network as the page sees it: off, or back as it was."""
        self.browser.send("emulation.setNetworkConditions",
                          {"contexts": [self.context], "networkConditions": {"type": "offline"} if offline else None})

    def requested(self):
        """Every URL the page has asked for so far."""
        events = self.browser.events(self.context)
        while not events.empty():
            message = events.get()
            if message.get("method") == "network.beforeRequestSent":
                self.urls.append(message["params"]["request"]["url"])
        return self.urls

    def _result(self, reply, what):
        if reply.get("type") == "exception":
            details = reply["exceptionDetails"]
            raise ProtocolError(f"{what[:60]}...: {details.get('text')}")
        return _remote(reply["result"])

    def evaluate(self, expression, timeout=60):
        """The value of a JavaScript expression or script (awaited when a promise), as JSON would give it."""
        reply = self.send("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                              "awaitPromise": True, "resultOwnership": "none"}, timeout)
        return self._result(reply, expression)

    def call(self, function, *args, timeout=60):
        """function(...args) on the page, a function's text such as "(a, b) => a + b" (awaited when a promise)."""
        reply = self.send("script.callFunction", {"functionDeclaration": function, "arguments": [_local(a) for a in args],
                                                  "target": {"context": self.context}, "awaitPromise": True,
                                                  "resultOwnership": "none"}, timeout)
        return self._result(reply, function)

    def canvas_rgba(self, selector="canvas", timeout=60):
        """(width, height, R G B A bytes) of a <canvas>, read with getImageData."""
        width, height, data = self.call(
            """(selector) => {
                 const canvas = document.querySelector(selector);
                 const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
                 let s = '';
                 for (let i = 0; i < pixels.length; i += 0x8000)
                   s += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
                 return [canvas.width, canvas.height, btoa(s)];
               }""", selector, timeout=timeout)
        return width, height, base64.b64decode(data)

    def actions(self, *sources):
        """Input as the viewer gives it: WebDriver action sources, performed and let go."""
        self.send("input.performActions", {"actions": list(sources)})

    def click(self, x, y, count=1):
        steps = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}]
        steps += [{"type": kind, "button": 0} for _ in range(count) for kind in ("pointerDown", "pointerUp")]
        self.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": steps})

    def tap(self, x, y):
        """A finger's tap: touchstart and touchend, pointer events of type "touch", then the mouse events
        and the click a browser makes of a tap (in any Browser; Browser(touch=True) is a touch screen too)."""
        self.actions({"type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"}, "actions": [
            {"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"},
            {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def key(self, key, modifiers=()):
        """A key pressed and let go while `modifiers` are held: a character, or a name of KEYS."""
        held = [KEYS[m] for m in modifiers]
        value = KEYS.get(key, key)
        steps = ([{"type": "keyDown", "value": m} for m in held] + [{"type": "keyDown", "value": value},
                 {"type": "keyUp", "value": value}] + [{"type": "keyUp", "value": m} for m in reversed(held)])
        self.actions({"type": "key", "id": "keyboard", "actions": steps})

    def screenshot(self):
        """The viewport as a PNG, in device pixels."""
        data = self.send("browsingContext.captureScreenshot", {"origin": "viewport",
                                                               "format": {"type": "image/png"}})["data"]
        return base64.b64decode(data)

    def close(self):
        self.send("browsingContext.close")
