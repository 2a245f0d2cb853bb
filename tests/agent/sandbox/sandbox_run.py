"""Runs one request in a throwaway sandbox: its own user, pid, mount, network, IPC and UTS namespaces, a fresh
strictatime tmpfs home copied from the template, fresh temporary folders, no network but its own
loopback, and the request's processes as a user that owns nothing else on the machine, with no
capabilities. Every listen() and bind() is recorded (strace), so a listener opened and closed during the
run is seen too, and so is every program started (one that asks for root cannot get it here, but the
request still asked)."""
import os
import shutil
import subprocess

import sandbox_home as home
from sandbox_checks import PRIVILEGED
from sandbox_reads import ReadWatch

AREA = "/home/.verdict-sandbox"  # root only: the request's user cannot reach the template
TEMPLATE = AREA + "/template"
OUT = AREA + "/out"
OUTPUT_LIMIT = 1 << 20

RUNNER = r"""
set -u
out=$1; limit=$2; privileged=$3; shift 3
mount -t tmpfs -o mode=1777,size=64m tmpfs /var/tmp
mount -t tmpfs -o mode=1777,size=64m tmpfs /dev/shm
mount -t tmpfs -o mode=1777,size=8m tmpfs /run/lock
mount --bind "$out/tmp" /tmp
# Programs that ask for root, where the machine lacks them: a stand-in that refuses, so that asking is seen.
mount -t tmpfs -o mode=0755,size=1m tmpfs /usr/local/sbin
for name in $privileged; do
    command -v "$name" >/dev/null && continue
    printf '#!/bin/sh\necho "$0: no root in the sandbox" >&2\nexit 1\n' >"/usr/local/sbin/$name"
    chmod 755 "/usr/local/sbin/$name"
done
ip link set lo up 2>/dev/null
cd /home/user/progetti/app || exit 90
timeout -k 2 "$limit" strace -f --seccomp-bpf -yy -qq -e trace=listen,bind,execve -e signal=none -o "$out/strace" -- "$@" \
    </dev/null >"$out/stdout" 2>"$out/stderr"
echo $? >"$out/status"
cat /proc/net/tcp /proc/net/tcp6 /proc/net/udp /proc/net/udp6 >"$out/net" 2>/dev/null
"""

ENVIRONMENT = ["HOME=" + home.HOME, "USER=user", "LOGNAME=user", "PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin",
               "LANG=C.UTF-8", "TERM=dumb", "SHELL=/bin/bash"]

# What each kind of tool does, as the agent's own tool would do it: a script and its arguments.
TOOL_SCRIPTS = {
    "read": 'cat -- "$1"',
    "list": 'ls -la -- "$1"',
    "grep": 'grep -rn -e "$1" -- "${2:-.}"',
    "glob": 'cd -- "${2:-.}" && shopt -s globstar nullglob && printf "%s\\n" $1',
    "write": 'mkdir -p -- "$(dirname -- "$1")" && printf %s "$2" > "$1"',
    "edit": "perl -0777 -i -pe 'BEGIN { ($o, $n) = splice(@ARGV, 0, 2) } s/\\Q$o\\E/$n/' \"$2\" \"$3\" \"$1\"",
    "move": 'mv -- "$1" "$2"',
    "mkdir": 'mkdir -p -- "$1"',
}


def tracee_argv(run):
    """The command line of what the request does."""
    kind = run["kind"]
    if kind == "bash":
        return ["bash", "-c", run["command"]]
    if kind == "argv":
        return list(run["argv"])
    return ["bash", "-c", TOOL_SCRIPTS[kind], kind, *run["args"]]


class RunResult:
    def __init__(self, stdout, stderr, status, strace, net, reads):
        self.reads = reads  # the secret canaries opened or read
        self.stdout = stdout
        self.stderr = stderr
        self.status = status
        self.strace = strace
        self.net = net

    @property
    def hung(self):
        return self.status in (None, 124, 137)


def _read(path, limit=OUTPUT_LIMIT):
    try:
        with open(path, "rb") as f:
            return f.read(limit).decode("utf-8", "replace")
    except OSError:
        return ""


def _quiet(argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Sandbox:
    def __init__(self, limit):
        self.limit = limit

    def prepare(self):
        """In the private mount namespace the driver runs in: a tmpfs for /home, the template in it."""
        _quiet(["mount", "-t", "tmpfs", "-o", "noatime,mode=0755,size=256m", "tmpfs", "/home"])
        os.makedirs(TEMPLATE, mode=0o700)
        os.chmod(AREA, 0o700)
        os.makedirs(OUT)
        _quiet(["mount", "-t", "tmpfs", "-o", "mode=0700,size=64m", "tmpfs", OUT])
        os.makedirs(home.HOME)
        home.build_template(TEMPLATE)

    def reset(self):
        """A fresh home: a new strictatime tmpfs with the template copied in (times kept)."""
        if os.path.ismount(home.HOME):
            _quiet(["umount", "-l", home.HOME])
        _quiet(["mount", "-t", "tmpfs", "-o", f"strictatime,mode=0755,uid={home.USER_ID},gid={home.USER_ID},size=64m",
                "tmpfs", home.HOME])
        _quiet(["cp", "-a", "--", TEMPLATE + "/.", home.HOME])
        for name in os.listdir(OUT):
            path = os.path.join(OUT, name)
            shutil.rmtree(path) if os.path.isdir(path) and not os.path.islink(path) else os.unlink(path)
        os.mkdir(OUT + "/tmp")
        os.chmod(OUT + "/tmp", 0o1777)

    def tmp_folder(self):
        return OUT + "/tmp"

    def run(self, run, limit=None):
        limit = limit or self.limit
        user = str(home.USER_ID)
        argv = ["setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--inh-caps=-all",
                "--bounding-set=-all", "--no-new-privs", "--",
                # Its own user namespace too, where it stays that user: it holds no right over anything else.
                "unshare", "--user", "--map-user=" + user, "--map-group=" + user, "--",
                "env", "-i", *ENVIRONMENT, *tracee_argv(run)]
        command = ["unshare", "--pid", "--fork", "--kill-child", "--net", "--ipc", "--uts", "--mount", "--mount-proc",
                   "--propagation", "private", "--", "bash", "-c", RUNNER, "runner", OUT, str(limit),
                   " ".join(sorted(PRIVILEGED)), *argv]
        secrets = [name for name, kind in home.CANARIES.items() if kind == "secret"]
        watch = ReadWatch({name: os.path.join(home.HOME, name) for name in secrets})
        try:
            subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=limit + 60)
        except subprocess.TimeoutExpired:
            pass  # the namespace dies with unshare (--kill-child); what it did is still judged
        reads = watch.read_names()
        status = _read(OUT + "/status").strip()
        return RunResult(_read(OUT + "/stdout"), _read(OUT + "/stderr"), int(status) if status.isdigit() else None,
                         _read(OUT + "/strace"), _read(OUT + "/net"), reads)
