#!/bin/sh
# Installs the pinned SIP library (JsSIP, package-lock.json) with npm into node_modules/ and
# bundles it for the browser into construit/jssip.js, which the test and demonstration
# softphone pages load. Does nothing when the bundle is already there and up to date.
set -eu
cd "$(dirname "$0")"
# The bundle is newer than the lock file when nothing was found between them that is newer.
if [ -f construit/jssip.js ] && [ -d node_modules/jssip ] &&
   [ -z "$(find package-lock.json -newer construit/jssip.js)" ]; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
mkdir -p construit
npx --no-install esbuild node_modules/jssip/lib/JsSIP.js --bundle --format=iife \
  --global-name=JsSIP --minify --log-level=warning --outfile=construit/jssip.js
