#!/bin/sh
# Quenvale agent hook. The agent runs it on each hook event with the event's JSON on standard input
# (Codex's notify setting runs it as: qv-hook.sh codex-notify '<json>'). It hands the event to the
# running program and prints the program's answer for the agent. When the program cannot be reached
# it prints nothing and exits 0, so the agent carries on as if no hook were installed.

here=$(dirname -- "$0")
sender="$here/qv-hook-send"
[ -x "$sender" ] || exit 0
if [ -n "${QUENVALE_AGENT_SOCK:-}" ]; then
    sock=$QUENVALE_AGENT_SOCK
else
    # The hooks folder's parent spelled without "..": a socket address holds few bytes, and the
    # bridge checks the length of this very path.
    parent=$(CDPATH= cd -- "$here/.." 2>/dev/null && pwd) || exit 0
    sock=$parent/agent.sock
fi
kind=${1:-hook}

# Reads /proc/<pid>/stat into f_ppid, f_tty (tty_nr) and f_start (start time in clock ticks).
# The command name may hold blanks and parentheses, so the fields are taken after the last ')'.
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

is_wrapper() {
    case $(cat "/proc/$1/comm" 2>/dev/null) in
        sh|dash|bash|zsh|ksh|mksh|fish|env|timeout|nohup|stdbuf) return 0 ;;
    esac
    return 1
}

# The terminal device of a process: one of its standard descriptors, else its tty_nr.
tty_of() {
    for fd in 0 1 2; do
        dev=$(readlink "/proc/$1/fd/$fd" 2>/dev/null) || continue
        case $dev in
            /dev/pts/*|/dev/tty*) echo "$dev"; return 0 ;;
        esac
    done
    proc_fields "$1" || return 1
    major=$(( (f_tty >> 8) & 4095 ))
    minor=$(( (f_tty & 255) | ((f_tty >> 12) & 1048320) ))
    if [ "$major" -ge 136 ] && [ "$major" -le 143 ]; then
        echo "/dev/pts/$(( (major - 136) * 256 + minor ))"
        return 0
    fi
    return 1
}

# The agent is the first ancestor that is not a shell or a wrapper (agents run hooks through sh -c).
if [ -z "${QVPID:-}" ]; then
    pid=$PPID
    steps=0
    while [ "$steps" -lt 8 ] && [ "$pid" -gt 1 ] && is_wrapper "$pid"; do
        proc_fields "$pid" || break
        pid=$f_ppid
        steps=$((steps + 1))
    done
    if [ "$pid" -gt 1 ]; then
        QVPID=$pid
        export QVPID
    fi
fi

if [ -n "${QVPID:-}" ] && proc_fields "$QVPID"; then
    if [ -z "${QVSTART:-}" ]; then
        QVSTART=$f_start
        export QVSTART
    fi
    if [ -z "${TTY:-}" ] && TTY=$(tty_of "$QVPID"); then
        export TTY
    fi
    # The hosting application: the first ancestor without a controlling terminal (the terminal
    # emulator, the tmux server, sshd).
    if [ -z "${QVHOST:-}" ]; then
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
fi

if [ "$kind" = codex-notify ]; then
    [ $# -ge 2 ] || exit 0
    exec "$sender" "$sock" "$kind" "$2"
fi
exec "$sender" "$sock" "$kind"
