#!/usr/bin/env bash
# Formats every C and C++ file git tracks with clang-format-14 and the .clang-format files of
# the tree (the repository's style; bench/bare_client keeps the C pointer style).
#   bash scripts/format.sh           rewrites the files that differ
#   bash scripts/format.sh --check   changes nothing; names the files that differ and fails
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=fix
case "${1:-}" in
  --check) mode=check ;;
  "") ;;
  *) echo "usage: bash scripts/format.sh [--check]" >&2; exit 2 ;;
esac

fmt="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$fmt" >/dev/null; then
  echo "format: $fmt not found (apt-get install clang-format-14)" >&2
  exit 2
fi

jobs="$(nproc)"
if [ "$mode" = fix ]; then
  git ls-files -z -- '*.c' '*.h' '*.cpp' | xargs -0 -r -P"$jobs" -n 20 "$fmt" -i --style=file
  exit 0
fi

# Each batch names the files of it that differ (clang-format reports the first difference of
# each); a batch that fails without naming one (an unreadable style, say) fails the check too.
check_batch='
out="$("$0" --style=file --dry-run --Werror --ferror-limit=1 "$@" 2>&1)" && exit 0
names="$(printf "%s\n" "$out" |
  sed -n "s/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p" | sort -u)"
if [ -n "$names" ]; then printf "%s\n" "$names"; exit 1; fi
printf "%s\n" "$out" >&2
exit 2'
status=0
report="$(git ls-files -z -- '*.c' '*.h' '*.cpp' |
  xargs -0 -r -P"$jobs" -n 20 sh -c "$check_batch" "$fmt" | sort)" || status=$?
if [ -n "$report" ]; then
  echo "format: these files differ from .clang-format (bash scripts/format.sh fixes them):"
  echo "$report" | sed 's/^/  /'
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "format: clang-format failed" >&2
  exit 2
fi
echo "format: every file follows .clang-format"
