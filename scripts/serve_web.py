#!/usr/bin/env python3
"""Serves the web build's page on 127.0.0.1 (make serve).

    scripts/serve_web.py [--port N] [--no-isolation] FOLDER

Cross-origin isolated by default: the page then has memory shared between
threads and runs the build with threads. --no-isolation leaves the two
headers out, as an ordinary server would, and the page runs on one thread.
Port 0 takes any free port. The first line printed is the page's address.
"""
import argparse
import functools
import http.server
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    isolated = True

    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
    }

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8020)
    parser.add_argument("--no-isolation", action="store_true")
    options = parser.parse_args()

    handler = functools.partial(
        type("Handler", (PageHandler,), {"isolated": not options.no_isolation}), directory=options.folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
