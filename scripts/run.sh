#!/usr/bin/env bash
# Installs what is missing, builds Ostrel and starts it. Arguments are
# passed on: project packages (*.ostrel) or preset files to open. A running
# Ostrel takes them over, and this command returns at once.
set -euo pipefail
OSTREL_SETUP=run
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

exec "$OSTREL_BUILD/src/ostrel" "$@"
