#!/usr/bin/env python3
"""Serves the browser build's site on 127.0.0.1 (scripts/web --serve).

    python3 web/serve.py SITE_FOLDER [PORT]

PORT 0 takes any free port. The first line on stdout is the page's address, once the server
listens. Every answer says not to keep it (a rebuilt site is never mixed with an old one),
and the game's module goes out with the type browsers compile as it downloads.
"""
import functools
import http.server
import sys


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        # What a page needs to start threads; the build without them runs under these too.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, format, *args):
        pass  # one line a file would drown the address


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: serve.py SITE_FOLDER [PORT]")
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8642
    handler = functools.partial(SiteHandler, directory=sys.argv[1])
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
