#!/usr/bin/env bash
# Stops the Wine server of WINEPREFIX (if one still runs) and waits until it
# is gone, so that nothing of Wine outlives the tests.
/usr/lib/wine/wineserver -k 2>/dev/null || true
exec /usr/lib/wine/wineserver -w
