#!/usr/bin/env bash
# Each folder of the program includes only itself and the folders below it.
# The build enforces this for what it compiles; this also catches a header
# that no source of its own folder includes.
set -u
root=${1:?usage: layering_check.sh SOURCE_DIR}
cd "$root" || exit 2
declare -A allowed=(
  [core]="core"
  [readers]="core readers"
  [writers]="core writers"
  [conversion]="core readers writers conversion"
  [detect]="core readers writers conversion detect"
  [documents]="core readers writers conversion detect documents"
  [app]="core readers writers conversion detect documents app"
  [ui]="core readers writers conversion detect documents app ui"
  [program]="core readers writers conversion detect documents app ui program"
  [python]="core readers writers conversion detect python"
  [web]="core readers writers conversion detect web"
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line target; do
    top=${target%%/*}
    [ -d "$top" ] || continue  # a system or same-folder header
    case " ${allowed[$folder]} " in
      *" $top "*) ;;
      *) echo "$file:$line: $folder/ may not include $target"; status=1 ;;
    esac
  done < <(grep -rnoE '^#include "[^"]+"' --include='*.h' --include='*.cpp' "$folder" \
             | sed -E 's/#include "([^"]+)"/\1/')
done
[ $status -eq 0 ] && echo "every include points down"
exit $status
