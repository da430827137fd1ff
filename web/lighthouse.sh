#!/usr/bin/env bash
# Lighthouse's four scores for the page, as a phone sees it (its default), served compressed by
# web/serve_page.py on 127.0.0.1. Not part of .ci/run: a run takes a minute and its performance
# score moves with the machine's load.
#
#   LIGHTHOUSE=/path/to/node_modules/.bin/lighthouse bash web/lighthouse.sh [build/web] [OUT]
#
# Lighthouse comes from npm (`npm install lighthouse@12.2.3` in a folder of its own); Chromium
# is Debian's. OUT (default build/lighthouse) gets the HTML and JSON reports.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
page=${1:-$root/build/web}
out=${2:-$root/build/lighthouse}
lighthouse=${LIGHTHOUSE:-lighthouse}
port=${PORT:-8765}
mkdir -p "$out"

/usr/bin/python3 "$root/web/serve_page.py" "$page" "$port" >/dev/null &
server=$!
trap 'kill "$server"' EXIT
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
  sleep 0.1
done

CHROME_PATH=${CHROME_PATH:-/usr/bin/chromium} "$lighthouse" "http://127.0.0.1:$port/" \
  --chrome-flags="--headless=new --no-sandbox" --quiet \
  --output=json --output=html --output-path="$out/page"
python3 - "$out/page.report.json" <<'PY'
import json, sys
report = json.load(open(sys.argv[1]))
for key, category in report["categories"].items():
    print(f"{category['title']}: {round(category['score'] * 100)}")
for key, audit in sorted(report["audits"].items()):
    if audit.get("score") is not None and audit["score"] < 0.9 and audit["scoreDisplayMode"] in ("binary", "numeric", "metricSavings"):
        print(f"  below 0.9: {key} ({audit['score']}): {audit.get('displayValue', '')}")
PY
