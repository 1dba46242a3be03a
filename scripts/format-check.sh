#!/usr/bin/env bash
# Fails, naming the files, when clang-format (the project's .clang-format)
# would change a C++ file under src/, tests/ or bench/. The test command runs
# it first; `clang-format -i FILE` puts a named file right.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v clang-format >/dev/null || { echo "format: clang-format is not installed" >&2; exit 1; }
unformatted=()
while IFS= read -r -d '' file; do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    unformatted+=("$file")
  fi
done < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "format: clang-format would change these files (run clang-format -i on them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "format: every file under src/, tests/ and bench/ is as clang-format writes it"
