#!/bin/sh
# Quenvale launcher for Codex, linked as ~/.local/bin/codex while the program is connected to Codex.
# It notes which process, terminal and host this Codex runs in (its hooks run detached from the
# terminal and could not tell), then runs the real Codex in its place, keeping the same process.

real="$HOME/.local/bin/codex.quenvale-original"
if [ ! -x "$real" ]; then
    echo "codex: $real non trovato" >&2
    exit 127
fi

proc_fields() {
    line=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    rest=${line##*) }
    set -f
    # shellcheck disable=SC2086
    set -- $rest
    set +f
    [ $# -ge 20 ] || return 1
    f_ppid=$2
    f_tty=$5
    shift 19
    f_start=$1
}

# exec keeps this process id and start time for Codex.
QVPID=$$
export QVPID
if proc_fields "$$"; then
    QVSTART=$f_start
    export QVSTART
    pid=$f_ppid
    steps=0
    while [ "$steps" -lt 32 ] && [ "$pid" -gt 1 ] && proc_fields "$pid"; do
        if [ "$f_tty" -eq 0 ]; then
            QVHOST=$pid
            export QVHOST
            break
        fi
        pid=$f_ppid
        steps=$((steps + 1))
    done
fi
for fd in 0 1 2; do
    dev=$(readlink "/proc/$$/fd/$fd" 2>/dev/null) || continue
    case $dev in
        /dev/pts/*|/dev/tty*) TTY=$dev; export TTY; break ;;
    esac
done

exec "$real" "$@"
