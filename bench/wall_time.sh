# Sourced by bench/run.sh: the wall time of the test command split into its parts, each timed alone
# on a warm tree, for this tree and for an earlier commit side by side, and the fuzz run's figures.
# Uses from run.sh: $scratch, and $pin (the command prefix that holds a command to the chosen CPUs;
# empty for none).

source "$(dirname "${BASH_SOURCE[0]}")/part_timing.sh"

# timed_part NAME LABEL COMMAND...: COMMAND timed into NAME.parts, its output into NAME.parts.log.
timed_part() {
  local name="$1"
  shift
  timed_command "$scratch/$name.parts" "$scratch/$name.parts.log" "$@"
}

# time_parts DIR NAME: in DIR, built before, each part of `bash scripts/test.sh` alone: the set-up,
# the build with nothing to do, each group of tests, and the fuzz run.
time_parts() {
  local dir="$1" name="$2" preset group
  : >"$scratch/$name.parts"
  : >"$scratch/$name.parts.log"
  (
    cd "$dir"
    timed_part "$name" "set-up: \`bash scripts/setup.sh\`" bash scripts/setup.sh
    timed_part "$name" "build: \`bash scripts/build.sh\`, nothing changed (set-up included)" bash scripts/build.sh
    bash scripts/wine-prefix.sh >/dev/null
    # The Windows groups on a virtual display (the workbench's window tests need one), in one Wine
    # session, as a whole run has them.
    bash "$repo/scripts/with-xvfb.sh" bash "$repo/bench/windows_parts.sh" "$scratch/$name.parts" \
      "$scratch/$name.parts.log" "$repo/build/windows/bin/start_session.exe" "${pin[@]}"
    for group in $(test_groups native); do
      timed_part "$name" "tests: \`ctest --preset native -R '^$group\\.'\`" \
        bash -c 'ctest --preset native -j "$(nproc)" -R "^$1\\."' - "$group"
    done
    timed_part "$name" "fuzz: \`bash tools/module-reader/fuzz.sh\` (its build included)" bash tools/module-reader/fuzz.sh
  )
}

# fuzz_log DIR: the log of the fuzz run that ran last in DIR.
fuzz_log() { find "$1/build/fuzz" -name fuzz.log -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2-; }
# fuzz_binary DIR: the fuzz target DIR built last (a tree built before the fuzz target had a preset
# of its own may still hold the old one elsewhere under build/fuzz).
fuzz_binary() { find "$1/build/fuzz" -name reader_fuzz -type f -executable -printf '%T@ %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2-; }

# fuzz_figures DIR: "inputs exec/s cov ft" of DIR's last fuzz run, from libFuzzer's own final lines.
fuzz_figures() {
  awk '
    /cov: [0-9]+ ft: [0-9]+/ { for (i = 1; i < NF; i++) { if ($i == "cov:") cov = $(i + 1); if ($i == "ft:") ft = $(i + 1) } }
    /^stat::number_of_executed_units:/ { runs = $2 }
    /^stat::average_exec_per_sec:/ { rate = $2 }
    END { print runs, rate, cov, ft }' "$(fuzz_log "$1")"
}

# replayed_coverage BINARY CORPUS...: "cov ft" that BINARY counts for the inputs in the CORPUS
# folders, run once each (libFuzzer's -runs=0): coverage of two runs on one yardstick.
replayed_coverage() {
  local binary="$1"
  shift
  ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=0 "$binary" "$@" -runs=0 -max_len=300000 2>&1 |
    awk '/INITED/ { for (i = 1; i < NF; i++) { if ($i == "cov:") cov = $(i + 1); if ($i == "ft:") ft = $(i + 1) } } END { print cov, ft }'
}

# part_seconds NAME LABEL-PREFIX: the seconds of NAME's parts whose labels start so, summed.
part_seconds() {
  awk -F'\t' -v p="$2" 'index($1, p) == 1 { s += $2; found = 1 } END { if (found) printf "%.2f", s; else printf "—" }' "$scratch/$1.parts"
}

# parts_table BEFORE AFTER BEFORE-LABEL AFTER-LABEL: the two runs' parts side by side, every label
# either has, with the load average before and after each.
parts_table() {
  local before="$1" after="$2"
  printf '| part | %s: seconds | load | %s: seconds | load |\n|---|---:|---|---:|---|\n' "$3" "$4"
  # In the after run's order, then what only the before run has.
  awk -F'\t' '
    FNR == 1 { file++ }
    { if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
      seconds[3 - file, $1] = $2 (($3 == 0) ? "" : " (status " $3 ")"); load[3 - file, $1] = $4 " → " $5 }
    END {
      for (i = 1; i <= n; i++) {
        l = order[i]
        b = ((1, l) in seconds) ? seconds[1, l] : "—"; bl = ((1, l) in load) ? load[1, l] : ""
        a = ((2, l) in seconds) ? seconds[2, l] : "—"; al = ((2, l) in load) ? load[2, l] : ""
        printf "| %s | %s | %s | %s | %s |\n", l, b, bl, a, al
      }
    }' "$scratch/$after.parts" "$scratch/$before.parts"
}

# total_seconds NAME: how long NAME's traced `bash scripts/test.sh` took.
total_seconds() {
  awk -v end="$(cat "$scratch/$1.end")" 'NR == 1 { printf "%.2f", end - $2; exit }' "$scratch/$1.trace"
}

# load_note NAME: "load a → b" for NAME's traced run.
load_note() { tr '\n' ' ' <"$scratch/$1.load" | awk '{ printf "load %s → %s", $1, $2 }'; }

# before_after_section: the Markdown that compares the earlier commit with this tree (nothing when
# the earlier commit was not timed).
before_after_section() {
  local held="on all $(nproc) CPUs"
  [ -n "$cores" ] && held="held to CPUs $cores (\`taskset -c $cores\`)"
  echo "### The test command's parts, before and after"
  echo
  if [ "$before_rev" = none ]; then
    echo "Each part of \`bash scripts/test.sh\` alone on this tree, $held, built before:"
    echo
    printf '| part | seconds | load |\n|---|---:|---|\n'
    awk -F'\t' '{ printf "| %s | %s%s | %s → %s |\n", $1, $2, ($3 == 0) ? "" : " (status " $3 ")", $4, $5 }' "$scratch/after.parts"
    return
  fi
  local before_commit
  before_commit="$(git -C "$scratch/before" rev-parse --short HEAD)"
  echo "*Before* is commit $before_commit, *after* this tree. Each was built and tested once, then timed"
  echo "$held: \`bash scripts/test.sh\` whole, with nothing changed since the last build, then each of"
  echo "its parts alone in the order it runs them (test groups by the first part of the test names)."
  echo "The load average is the machine's, taken before and after each timing."
  echo
  echo "| \`bash scripts/test.sh\`, whole | seconds | |"
  echo "|---|---:|---|"
  echo "| before ($before_commit; $(status_note before)) | $(total_seconds before) | $(load_note before) |"
  echo "| after ($(status_note warm)) | $(total_seconds warm) | $(load_note warm) |"
  echo
  parts_table before after "before" "after"
  echo
  echo "Before, the test command ran its parts one after the other, the fuzz run's build included; after,"
  echo "the fuzz run goes beside the Windows tests, so that the whole takes about the longer of the two"
  echo "rather than their sum."
  echo
  fuzz_section
}

# fuzz_section: the two fuzz runs' rates and coverage, on their own counts and on common yardsticks.
fuzz_section() {
  local b a bin_b bin_a corpus_b corpus_a
  read -r -a b <<<"$(fuzz_figures "$scratch/before")"
  read -r -a a <<<"$(fuzz_figures "$repo")"
  bin_b="$(fuzz_binary "$scratch/before")"
  bin_a="$(fuzz_binary "$repo")"
  corpus_b="$(dirname "$(fuzz_log "$scratch/before")")/corpus"
  corpus_a="$(dirname "$(fuzz_log "$repo")")/corpus"
  local on_b_b on_b_a on_a_b on_a_a with_modules
  on_b_b="$(replayed_coverage "$bin_b" "$corpus_b")"
  on_b_a="$(replayed_coverage "$bin_b" "$corpus_a")"
  on_a_b="$(replayed_coverage "$bin_a" "$corpus_b")"
  on_a_a="$(replayed_coverage "$bin_a" "$corpus_a")"
  mkdir -p "$scratch/real-modules"
  cp "$repo"/build/windows/modules/*.gau "$scratch/real-modules/"
  with_modules="$(replayed_coverage "$bin_a" "$corpus_a" "$scratch/real-modules")"
  echo "#### The fuzz run"
  echo
  echo "libFuzzer's own figures from each run's last lines; coverage is *cov* (edges) and *ft*"
  echo "(features). The two builds count differently (the after build leaves the JSON and C++ libraries"
  echo "out of its coverage), so each run's final corpus is also replayed once through both builds."
  echo
  echo "| | before | after | after / before |"
  echo "|---|---:|---:|---:|"
  echo "| inputs | ${b[0]} | ${a[0]} | |"
  echo "| inputs per second | ${b[1]} | ${a[1]} | $(awk -v x="${b[1]}" -v y="${a[1]}" 'BEGIN { if (x > 0) printf "%.1fx", y / x }') |"
  echo "| cov, ft as the run counted them | ${b[2]}, ${b[3]} | ${a[2]}, ${a[3]} | |"
  echo "| cov, ft of its final corpus, counted by the before build | ${on_b_b/ /, } | ${on_b_a/ /, } | |"
  echo "| cov, ft of its final corpus, counted by the after build | ${on_a_b/ /, } | ${on_a_a/ /, } | |"
  echo
  echo "The built modules at their full size, added to the after run's final corpus, bring it from"
  echo "${on_a_a/ /, } to ${with_modules/ /, } (cov, ft, after build); \`tools/module-reader/fuzz.sh"
  echo "--real-modules\` fuzzes from them in a run of their own (the soak runs it)."
}
