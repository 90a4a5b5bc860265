#!/usr/bin/python3
"""Serves the web page's folder on 127.0.0.1, as a strict static host would:
with the Content-Security-Policy below, the page's own types (.wasm as
application/wasm, so that the browser compiles it as it arrives), no caching
without asking again, and addresses of up to 1 MB (Python's own server stops
at 64 KB), so that a long ?keys= reaches the page.

Usage: tools/serve_page.py FOLDER [PORT]   (PORT 8000 by default)
"""
import functools
import http
import http.server
import sys

# A host's strictest usual policy: nothing from elsewhere, no inline style or
# script, WebAssembly allowed. The manifest needs its own word to be read.
POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self' blob: data:; connect-src 'self'; manifest-src 'self'")
LONGEST_ADDRESS = 1 << 20


class Handler(http.server.SimpleHTTPRequestHandler):
    policy = POLICY
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".css": "text/css",
                      ".webmanifest": "application/manifest+json", ".png": "image/png",
                      ".html": "text/html; charset=utf-8"}

    def handle_one_request(self):
        # As the standard library's, but for the length of the request line.
        try:
            self.raw_requestline = self.rfile.readline(LONGEST_ADDRESS + 1024 + 1)
            if len(self.raw_requestline) > LONGEST_ADDRESS + 1024:
                self.requestline = self.request_version = self.command = ""
                self.send_error(http.HTTPStatus.REQUEST_URI_TOO_LONG)
                return
            if not self.raw_requestline:
                self.close_connection = True
                return
            if not self.parse_request():
                return
            method = getattr(self, "do_" + self.command, None)
            if method is None:
                self.send_error(http.HTTPStatus.NOT_IMPLEMENTED, f"Unsupported method ({self.command!r})")
                return
            method()
            self.wfile.flush()
        except TimeoutError as e:
            self.log_error("Request timed out: %r", e)
            self.close_connection = True

    def end_headers(self):
        if self.policy:
            self.send_header("Content-Security-Policy", self.policy)
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def server(folder, port, policy=POLICY, handler=Handler):
    """A threading server of `folder` on 127.0.0.1:`port` (0: any free port)."""
    bound = type("PageHandler", (handler,), {"policy": policy})
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(bound, directory=folder))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    httpd = server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 8000)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
