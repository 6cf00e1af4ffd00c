#!/usr/bin/env bash
# Builds the .deb with scripts/package.sh and has lintian, Debian's own
# checker, judge it at every level, pedantic included (Debian 12's lintian
# finds nothing else to say about it, so any new tag is news). Each tag
# listed in `allowed` waits on a decision of the project's owner and says
# why; any other tag fails the test.
# Usage: lint_package.sh SOURCE_DIR BUILD_DIR [cmake options for the build]
# Exits 77 (skipped) without lintian, and on the ASan/UBSan pass, which
# would only build the same package a second time.
set -euo pipefail
source_dir=$1
build_dir=$2
shift 2

if [[ -n ${CLICKCHAIN_SANITIZE:-} ]]; then
  echo "package skipped: the package is built and checked on the ordinary pass"
  exit 77
fi
if ! command -v lintian >/dev/null; then
  echo "package skipped: lintian not found; scripts/setup.sh installs it"
  exit 77
fi

declare -A allowed=(
  [bogus-mail-host]="the maintainer address (CPACK_PACKAGE_CONTACT) is a placeholder until the owner names one"
  [bogus-mail-host-in-debian-changelog]="the same placeholder address signs data/changelog"
)

deb=$("$source_dir/scripts/package.sh" "$build_dir" "$@" | tail -n 1)
echo "lintian on $deb"
# Tags come as "E: clickchain: tag-name details"; lintian's own exit status
# would ignore the levels below error.
report=$(lintian --display-info --pedantic --fail-on none "$deb")

failed=0
declare -A seen=()
while IFS= read -r line; do
  [[ $line =~ ^[EWIPX]:\ [^:]+:\ ([^ ]+) ]] || continue
  tag=${BASH_REMATCH[1]}
  seen[$tag]=1
  if [[ -n ${allowed[$tag]:-} ]]; then
    echo "allowed: $line  (${allowed[$tag]})"
  else
    echo "FAILED:  $line"
    failed=1
  fi
done <<<"$report"

for tag in "${!allowed[@]}"; do
  [[ -n ${seen[$tag]:-} ]] || echo "note: allowed tag $tag no longer reported; remove it from the list"
done
exit "$failed"
