#!/usr/bin/env bash
# Runs one test in a private mount namespace (inside a user namespace, so no
# privileges are needed), where it may mount small file systems of its own;
# they vanish with the test. Where the system refuses namespaces, the test runs
# as it is and skips what needs a mount.
set -euo pipefail
if unshare --user --map-root-user --mount true 2>/dev/null; then
  exec unshare --user --map-root-user --mount --propagation private "$@"
fi
exec "$@"
