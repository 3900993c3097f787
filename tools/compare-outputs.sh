#!/usr/bin/env bash
# Records what a user of pellowrin-convert sees over tens of thousands of programs, and compares
# another build with that record byte for byte: for a change that must not change the output.
#
#   tools/compare-outputs.sh record  OLD_CONVERT RECORD_DIR
#   tools/compare-outputs.sh compare NEW_CONVERT RECORD_DIR
#
# record makes the programs (tools/compare-programs.py, deterministic by seed, in a temporary
# folder, never kept), runs OLD_CONVERT on each of them twice, plainly and with --json, each
# time in a fresh folder, and keeps in RECORD_DIR per program and run: the exit status, stdout,
# stderr, what the run left in the _ncf folder (names, kinds, modes, SHA-256 of each file) and
# the NC files themselves (nc/<batch>.tar.gz), for showing the first differences. compare makes
# the same programs again, runs NEW_CONVERT the same way and compares; it prints how many calls
# it compared, how many differ and a diff of the first few, and exits 1 on any difference (0
# when there is none, 2 when it cannot compare). tools/compare-programs.py counts RECORD_DIR
# lists the kinds of program in a record and the messages their runs gave.
#
# The programs: COMPARE_COUNT generated clsf programs (default 32000; a few are converted
# together in one call with -j, so there are a few more than 30,000 calls), the real CAM files
# of COMPARE_CORPUS (default ../shared/corpus/real beside the source tree, when it is there),
# as written, with the start statements added and with the D numbers of CUTCOM/ written in,
# and the command line's own errors (usage, a missing or unreadable clsf). Each program also
# sets what its folder holds: a _ncf folder, none (with and without --mkdir), an NC file that
# is already there (with and without --overwrite), a _ncf that is a file, an NC path that is a
# folder, a _ncf without write access (which stops only a run that is not root's).
#
# Only the temporary folder's path is normalised (to <ROOT>); everything else is compared as it
# is. Both runs use the same environment (env -i, LANG=C.UTF-8, TZ=UTC, umask 022) and must be
# run by the same kind of user, root or not (the record says which).
#
# Variables: COMPARE_COUNT, COMPARE_SEED (1), COMPARE_BATCH (programs per batch, 250),
# COMPARE_JOBS (batches at a time, default the number of CPUs), COMPARE_CORPUS, COMPARE_SHOW
# (differences shown, 5); compare takes the count, seed, batch size and corpus from the record.
# COMPARE_THREADS (one or forced) runs a test build of the program, pellowrin-convert-tuned
# beside the tests, in that thread setting (tests/ThreadSetting.h): with no thread beside the
# run's own, or with every thread forced on in the smallest pieces. The shipped program reads no
# such setting.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd -P)

die() {
    printf 'compare-outputs: %s\n' "$*" >&2
    exit 2
}

usage() {
    sed -n '4,5p' "$0" | sed 's/^# *//' >&2
    exit 2
}

# Runs one batch of programs, each twice, in the folders the generator made for its two runs;
# the outputs go to OUT/out/<batch>.*, the NC files to OUT/nc/<batch>.tar.gz (record) or stay
# in ROOT/p (compare).
run_batch() {
    local convert=$1 root=$2 out=$3 batch=$4 mode=$5 record=$6
    local base=$root/p/$batch
    local id kind setup options files run
    local -a names opts flags outputs=()
    while IFS=$'\t' read -r id kind setup options files; do
        names=()
        [ "$files" != - ] && IFS='|' read -r -a names <<<"$files"
        opts=()
        [ "$options" != - ] && read -r -a opts <<<"$options"
        for run in text json; do
            flags=()
            [ "$run" = json ] && flags=(--json)
            cd "$base/$id.$run" || exit 2
            "$convert" "${flags[@]}" "${opts[@]}" "${names[@]}" >.stdout 2>.stderr </dev/null
            printf 'exit %d\n' "$?" >.status
            outputs+=("$id.$run/.status" "$id.$run/.stdout" "$id.$run/.stderr")
        done
    done <"$root/batches/$batch.tsv"
    cd "$base" || exit 2
    # tail's headers keep every output apart, its missing or extra last line break included.
    tail -n +1 "${outputs[@]}" >"$out/out/$batch.txt"
    # What the runs left in their _ncf: every entry with its kind, mode and size, and each file's
    # hash.
    {
        find . -path '*/_ncf*' -printf '%y %m %P\n' | LC_ALL=C sort -k3
        find . -path '*/_ncf*' -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum
    } >"$out/out/$batch.ncf"
    local esc
    esc=$(printf '%s' "$root" | sed 's/[][\.*^$|/]/\\&/g')
    sed -i "s/$esc/<ROOT>/g" "$out/out/$batch.txt" "$out/out/$batch.ncf"
    if [ "$mode" = record ]; then
        find . -path '*/_ncf*' -type f -print0 | tar -czf "$out/nc/$batch.tar.gz" --null -T -
    elif ! cmp -s "$out/out/$batch.txt" "$record/out/$batch.txt" ||
        ! cmp -s "$out/out/$batch.ncf" "$record/out/$batch.ncf"; then
        return 0  # kept for showing the differences
    fi
    # Removed here, a batch at a time beside the others: one removal of the whole tree at the
    # end takes as long as a third of the runs.
    cd "$root" && find "$base" -type d ! -perm -u+w -exec chmod u+w {} + && rm -rf "$base"
}

if [ "${1:-}" = __batch ]; then
    shift
    run_batch "$@"
    exit $?
fi

# The whole of it is read before it runs: a checkout that changes this file meanwhile does not
# change the run.
main() {
[ $# -eq 3 ] || usage
command=$1
convert=$2
dir=$3
case $command in
    record | compare) ;;
    *) usage ;;
esac
[ -x "$convert" ] || die "$convert is not a program"
convert=$(cd "$(dirname "$convert")" && pwd -P)/$(basename "$convert")
jobs=${COMPARE_JOBS:-$(nproc 2>/dev/null || echo 2)}
show=${COMPARE_SHOW:-5}
user_kind=$([ "$(id -u)" -eq 0 ] && echo root || echo user)
generator_hash=$(sha256sum <"$here/compare-programs.py" | cut -d' ' -f1)

if [ "$command" = record ]; then
    if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
        die "$dir is not empty"
    fi
    count=${COMPARE_COUNT:-32000}
    seed=${COMPARE_SEED:-1}
    batch=${COMPARE_BATCH:-250}
    corpus=${COMPARE_CORPUS:-$here/../../shared/corpus/real}
    [ -d "$corpus" ] || corpus=
    [ -n "$corpus" ] && corpus=$(cd "$corpus" && pwd -P)
    mkdir -p "$dir/out" "$dir/nc" || die "cannot make $dir"
    dir=$(cd "$dir" && pwd -P)
else
    [ -f "$dir/meta" ] || die "$dir holds no record"
    dir=$(cd "$dir" && pwd -P)
    meta() { sed -n "s/^$1=//p" "$dir/meta"; }
    count=$(meta count)
    seed=$(meta seed)
    batch=$(meta batch)
    corpus=$(meta corpus)
    [ "$(meta user)" = "$user_kind" ] ||
        die "the record was made by $(meta user), this run is $user_kind's"
    [ "$(meta generator)" = "$generator_hash" ] ||
        die "tools/compare-programs.py is not the one the record was made with"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/pellowrin-compare.XXXXXXXX") || die "no temporary folder"
root=$(cd "$root" && pwd -P)
if [ "$command" = record ]; then
    out=$dir
else
    out=$root/new
    mkdir -p "$out/out"
fi
cleanup() {
    find "$root" -type d ! -perm -u+w -exec chmod u+w {} + 2>/dev/null
    # The batches that differed are kept till here: removed side by side, as they were made.
    [ -d "$root/p" ] && ls "$root/p" | xargs -r -P "$jobs" -I{} rm -rf "$root/p/{}"
    rm -rf "$root"
}
trap cleanup EXIT

start=$(date +%s)
python3 "$here/compare-programs.py" "$root" "$count" "$seed" "$batch" "$jobs" $corpus ||
    die "the programs could not be made"
manifest_hash=$(cat "$root"/batches/*.tsv | sha256sum | cut -d' ' -f1)
corpus_hash=
[ -n "$corpus" ] && corpus_hash=$(cat "$corpus"/*.cls "$corpus"/*.clsf | sha256sum | cut -d' ' -f1)
if [ "$command" = compare ]; then
    [ "$manifest_hash" = "$(meta manifest)" ] || die "the programs differ from the record's"
    [ "$corpus_hash" = "$(meta corpus_hash)" ] || die "the real files differ from the record's"
fi
made=$(date +%s)

# The same environment for both builds, but for the thread setting of a test build.
threads=()
case ${COMPARE_THREADS:-} in
    '') ;;
    one | forced) threads=(PELLOWRIN_TEST_THREADS="$COMPARE_THREADS") ;;
    *) die "COMPARE_THREADS=$COMPARE_THREADS: expected one or forced" ;;
esac
ls "$root/batches" | sed 's/\.tsv$//' |
    env -i PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC HOME="$root" "${threads[@]}" \
        xargs -P "$jobs" -I{} bash -c 'umask 022 && exec bash "$0" __batch "$@"' "$0" "$convert" \
        "$root" "$out" {} "$command" "$dir" || die "a batch of programs did not run"
ran=$(date +%s)

calls=$(cat "$root"/batches/*.tsv | wc -l)
files=$(cut -f5 "$root"/batches/*.tsv | tr '|' '\n' | grep -v '^-$' | grep -c .)

if [ "$command" = record ]; then
    cat "$root"/batches/*.tsv >"$dir/programs.tsv"
    {
        printf 'count=%s\nseed=%s\nbatch=%s\ncorpus=%s\ncorpus_hash=%s\n' \
            "$count" "$seed" "$batch" "$corpus" "$corpus_hash"
        printf 'user=%s\ngenerator=%s\nmanifest=%s\n' "$user_kind" "$generator_hash" \
            "$manifest_hash"
        printf 'convert=%s\nconvert_sha256=%s\n' "$convert" "$(sha256sum <"$convert" | cut -d' ' -f1)"
    } >"$dir/meta"
    printf 'recorded %d calls of %s (%d clsf files) in %s: programs made in %d s, run in %d s\n' \
        "$calls" "$convert" "$files" "$dir" "$((made - start))" "$((ran - made))"
    exit 0
fi

# The programs whose outputs differ.
by_program() { awk '/^==> /{split($2, a, "."); id = a[1]} {print id "\t" $0}' "$1"; }
program_of_entry() { sed -n 's/^[<>] .*[ /]\([gxr][0-9]*\)\.\(text\|json\)\/.*/\1/p'; }
differing=$root/differing
: >"$differing"
for b in $(ls "$root/batches" | sed 's/\.tsv$//'); do
    if ! cmp -s "$dir/out/$b.txt" "$out/out/$b.txt"; then
        diff <(by_program "$dir/out/$b.txt") <(by_program "$out/out/$b.txt") |
            sed -n 's/^[<>] \([^\t]*\)\t.*/\1/p' >>"$differing"
    fi
    if ! cmp -s "$dir/out/$b.ncf" "$out/out/$b.ncf"; then
        diff "$dir/out/$b.ncf" "$out/out/$b.ncf" | program_of_entry >>"$differing"
    fi
done
ids=$(LC_ALL=C sort -u "$differing")
ndiff=$(printf '%s' "$ids" | grep -c .)

printf 'compared %s with the record of %s\n' "$convert" "$(sed -n 's/^convert=//p' "$dir/meta")"
printf '%d calls (%d clsf files), each run plainly and with --json: %d differ\n' \
    "$calls" "$files" "$ndiff"
printf 'programs made in %d s, run in %d s\n' "$((made - start))" "$((ran - made))"
[ "$ndiff" -eq 0 ] && exit 0

shown=0
for id in $ids; do
    [ "$shown" -ge "$show" ] && break
    shown=$((shown + 1))
    b=$(grep -l "^$id	" "$root"/batches/*.tsv | head -1)
    b=$(basename "$b" .tsv)
    printf '\n=== %s: %s\n' "$id" "$(grep "^$id	" "$root/batches/$b.tsv" | cut -f2- | tr '\t' ' ' | cut -c1-300)"
    section() { awk -v id="$id." '/^==> /{on = index($2, id) == 1} on' "$1"; }
    diff -u --label record --label new <(section "$dir/out/$b.txt") <(section "$out/out/$b.txt") |
        head -40
    entries() { grep "[ /]$id\.\(text\|json\)/" "$1"; }
    diff -u --label record --label new <(entries "$dir/out/$b.ncf") <(entries "$out/out/$b.ncf") |
        head -20
    # The first NC file that differs, line by line.
    old=$root/old-nc/$id
    mkdir -p "$old"
    tar -xzf "$dir/nc/$b.tar.gz" -C "$old" --wildcards "./$id.*" 2>/dev/null
    while IFS= read -r -d '' f; do
        if ! cmp -s "$old/$f" "$root/p/$b/$f"; then
            diff -u --label "record $f" --label "new $f" "$old/$f" "$root/p/$b/$f" | head -30
            break
        fi
    done < <(cd "$root/p/$b" && find . -path "./$id.*/_ncf*" -type f -print0 | LC_ALL=C sort -z)
done
if [ "$ndiff" -gt "$shown" ]; then
    printf '\n... and %d more: %s\n' "$((ndiff - shown))" \
        "$(printf '%s\n' "$ids" | sed -n "$((shown + 1)),\$p" | head -50 | tr '\n' ' ')"
fi
exit 1
}

main "$@"
exit $?
