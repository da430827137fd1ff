#!/usr/bin/env python3
"""Serves the built page on 127.0.0.1 as an ordinary web server would: text and WebAssembly
gzip-compressed, with a cache lifetime. For measuring the page as a site would give it.

    serve_page.py FOLDER PORT
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_harness import PageServer  # noqa: E402


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    server = PageServer(sys.argv[1], port=int(sys.argv[2]), compress=True)
    print(server.url, flush=True)
    try:
        while True:
            time.sleep(3600)
    except KeyboardInterrupt:
        server.close()


if __name__ == "__main__":
    main()
