# Sourced by the scripts that make or check release/tools/: the tools it ships, as
# tools/shipped-tools.txt lists them (one line each: FILE KIND WHAT IT DOES).
shipped_tools_list="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tools/shipped-tools.txt"

# The file names, one a line, in the list's order.
shipped_tool_files() {
  awk '!/^#/ && NF { print $1 }' "$shipped_tools_list"
}

# The kind ("window" or "console") of the tool named $1.
shipped_tool_kind() {
  awk -v file="$1" '!/^#/ && $1 == file { print $2 }' "$shipped_tools_list"
}

# The guide's table of tools (release/tools/README.md), as markdown.
shipped_tools_table() {
  echo "| Program | What it does | Double-clicked |"
  echo "|---|---|---|"
  awk '!/^#/ && NF {
    file = $1; kind = $2
    sub(/^[^ \t]+[ \t]+[^ \t]+[ \t]+/, "")
    started = kind == "window" ? "asks for a module with an Open dialog" \
                               : "shows how to run it, until a key is pressed"
    printf "| [`%s`](#%s) | %s | %s |\n", file, anchor(file), $0, started
  }
  function anchor(name) { gsub(/\./, "", name); return name }' "$shipped_tools_list"
}

# The guide $1 with its table of tools replaced by shipped_tools_table, on standard output. The
# table stands between the two marker lines below; they must be there.
shipped_tools_table_begin='<!-- the table of tools: made from tools/shipped-tools.txt by scripts/release.sh -->'
shipped_tools_table_end='<!-- end of the table of tools -->'
guide_with_tools_table() {
  local table
  table="$(shipped_tools_table)"
  TABLE="$table" awk -v begin="$shipped_tools_table_begin" -v end="$shipped_tools_table_end" '
    $0 == begin { print; print ENVIRON["TABLE"]; skipping = 1; found++; next }
    $0 == end { skipping = 0 }
    !skipping { print }
    END { if (found != 1) exit 1 }' "$1"
}
