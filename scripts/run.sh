#!/usr/bin/env bash
# Installs what is missing, builds Ostrel and starts it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

app="$OSTREL_BUILD/src/ostrel"
if [ -x "$app" ]; then
  exec "$app" "$@"
fi
echo "Built every library in $OSTREL_BUILD. The application window is not part of the build yet."
