#!/usr/bin/env bash
# Starts the editor; without a display it runs under a virtual X server.
set -euo pipefail
bin="$1"; shift || true
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
echo "run: no display found; starting Vellumine under Xvfb (virtual screen 1600x1000)."
echo "run: it is running headless; close it with Ctrl+C."
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$bin" "$@"
