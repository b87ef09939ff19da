#!/bin/sh
# Runs the first-run page tests in headless Chromium.
# CHROMIUM may name another Chromium binary (default /usr/bin/chromium). An optional argument
# names a JUnit report to write besides the usual output.
set -eu
cd "$(dirname "$0")"
if [ ! -d node_modules/playwright-core ]; then
  # The system Chromium is used: no browser download.
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
fi
if [ $# -ge 1 ]; then
  exec node --test --test-reporter=tap --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$1" premier.test.mjs
fi
exec node --test premier.test.mjs
