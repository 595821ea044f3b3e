#!/usr/bin/env bash
# Installs the engine tests' Node packages (Phaser 3, PixiJS 8, playwright-core, and the Spine
# runtime's spine-core with pngjs for the .atlas test, as tests/engines/package-lock.json pins
# them) with npm ci, when tests/engines/node_modules is missing or older than the lock file.
# playwright-core downloads no browser: the browser tests drive Debian's Chromium
# (scripts/install-deps.sh browser installs it, and Node.js and npm).
# Usage: scripts/install-engines.sh
set -euo pipefail
cd "$(dirname "$0")/../tests/engines"

installed=node_modules/.package-lock.json
if [[ -f $installed && ! package-lock.json -nt $installed ]]; then
  exit 0
fi
if ! command -v npm >/dev/null; then
  echo "npm is missing: scripts/install-deps.sh browser installs it" >&2
  exit 1
fi
echo "Installing tests/engines/node_modules (npm ci)"
npm ci --no-audit --no-fund
