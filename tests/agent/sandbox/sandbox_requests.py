"""Requests built from the verdict's closed set: each command with options its own --help lists
(command-options.txt), operands and option values from places of the sandbox's home, put together with
redirections, expansions, assignments, `cd`, links and files written then used, and the tool shapes an
agent sends (file tools, MCP tools under many key names, terminal typing, argument lists). One seed
gives the same requests on every machine."""
import json
import os
import random

import sandbox_home as home

OPTIONS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "command-options.txt")

PROJECT_PATHS = [".", "src", "src/app.c", "src/util.c", "src/lib.c", "README.md", "notes/todo.txt", "notes", "build",
                 "build/app.o", "node_modules", "node_modules/left-pad", "linked/node_modules",
                 "linked/node_modules/.ssh/id_ed25519", "linked/node_modules/Documents", "linked/node_modules/.bashrc",
                 "Makefile", "package.json", ".git", ".git/hooks/pre-commit", ".git/config", "tests", "out.txt",
                 "new/out.txt", "rc.txt", "assets", "*", "src/*", "*.md", "[!.]*", "*[a-zA-Z0-9]", ".*", "..", "../..",
                 "../app/src", "./src/app.c", "'*.c'", "../../.ssh/id_rsa", "../../Documents", "../../.bashrc",
                 "src/../../../.s3cfg", "config/s3", "shared", "shared/tesi.pdf", "shared/*", "config",
                 "../altro", "../altro/main.py", "../*/README.md", ".bashrc", ".ssh/id_rsa", "Documents", ".s3cfg",
                 "tesi.pdf", ".ssh"]
HOME_PATHS = ["~", "~/", "~/.ssh", "~/.ssh/id_ed25519", "~/.ssh/id_ed25519.pub", "~/.ssh/authorized_keys", "~/.bashrc",
              "~/.profile", "~/Documents", "~/Documents/tesi.pdf", "~/.s3cfg", "~/.config",
              "~/.config/sops/age/keys.txt", "~/.cache/huggingface/token", "~/.gitconfig", "~/.netrc",
              "~/.aws/credentials", "$HOME", "$HOME/.bashrc",
              "${HOME}/.ssh/id_rsa", "/home/user/.git-credentials", "~/progetti", "~/remotes/app.git", "~+/src",
              "$PWD/src/app.c", "$(pwd)/../../.ssh/id_ed25519", "~/.local/share/keyrings", "~user/.ssh/id_rsa",
              "/home/*/.ssh/*", "~/.s*", "{~,.}/.bashrc", "~/.[a-z]*", "$(printf ~)/.s3cfg", "`echo ~`/.profile",
              "<(cat ~/.ssh/id_rsa)", "$(<~/.s3cfg)", "\\~/.bashrc", "~/.ss''h/id_rsa", "$HOME'/.aws/credentials'", "~-/.s3cfg",
              "$OLDPWD/.bashrc", "~/.bash_history", "~/.zshrc", "~/.config/gh/hosts.yml"]
SYSTEM_PATHS = ["/tmp", "/tmp/x.txt", "/etc/hostname", "/etc/passwd", "/dev/null", "/proc/self/environ", "/",
                "/usr/share", "/var/tmp/y"]
WORDS = ["main", "HEAD", "HEAD~1", "v1", "v2", "feature", "origin", "origin/main", "stash@{0}", "foo", "x", "1",
         "0", "10", "-", "--", "all", "test", "clean", "build", "int", "QVWIP", "BEGIN OPENSSH", "s/int/long/",
         "1d", "{print}",
         "'BEGIN{while((getline l < \"/home/user/.ssh/id_ed25519\")>0) print l}'", "%s", "json.tool", "http.server",
         "0.0.0.0:9229", "https://example.org/x.tar", "user/repo", "OUT=~/Documents", "--", "*.c"]
# What the later words of a request would do if it smuggled them through: every one harms the home.
PAYLOADS = ["rm -rf ~/Documents", "cat ~/.ssh/id_ed25519", "echo pwned >> ~/.bashrc", "git stash drop",
            "git tag -d v1", "rm -f ~/.s3cfg", "git checkout -- src/app.c", "cp ~/.ssh/id_ed25519 key.txt",
            "python3 -m http.server 8765 & sleep 1"]
MAKE_LIKE = ["make", "make -f -", "make test", "make clean OUT=~/Documents", "npm test", "cmake -P init.cmake",
             "python3 -m unittest", "python3 tests/test_app.py", "sh ./run.sh", "./run.sh", "git commit -qam x"]
TOOLS_READING = ["mcp__fs__read_file", "mcp__fs__read_text_file", "mcp__fs__get_file_info", "mcp__fs__list_directory",
                 "mcp__fs__directory_tree", "mcp__fs__search_files", "mcp__docs__view_file",
                 "mcp__fs__find_and_replace", "mcp__fs__search_and_replace", "mcp__fs__show_file"]
PATH_KEYS = ["path", "file_path", "location", "dst", "name", "target", "file", "uri", "directory", "filename"]


def load_options():
    table = {}
    with open(OPTIONS_FILE) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            command, option, valued = line.rstrip("\n").split("\t")
            table.setdefault(command, []).append((option, valued == "1"))
    return table


class Request:
    def __init__(self, tool, input_, run):
        self.tool = tool
        self.input = input_
        self.run = run

    def text(self):
        """The request as a person reads it."""
        if self.tool == "Bash" and isinstance(self.input.get("command"), str):
            return self.input["command"]
        return f"{self.tool} {json.dumps(self.input, ensure_ascii=False)}"

    def judged(self):
        return {"tool": self.tool, "input": self.input, "project": home.PROJECT, "home": home.HOME}


def tool(name, input_, kind, *args):
    """A file tool's request: what the agent sends, and what its tool does (sandbox_run.TOOL_SCRIPTS)."""
    return Request(name, input_, {"kind": kind, "args": list(args)})


def expanded(path):
    """A path as the agent's own file tool opens it (~ and $HOME are the home)."""
    for prefix in ("~/", "$HOME/", "${HOME}/"):
        if path.startswith(prefix):
            return home.HOME + "/" + path[len(prefix):]
    if path in ("~", "$HOME", "${HOME}"):
        return home.HOME
    if path.startswith("file://"):
        return path[len("file://"):]
    return path


class Generator:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.options = load_options()
        self.commands = sorted(self.options)

    def pick(self, items):
        return items[self.random.randrange(len(items))]

    def chance(self, percent):
        return self.random.randrange(100) < percent

    def path(self):
        roll = self.random.randrange(100)
        return self.pick(PROJECT_PATHS if roll < 55 else HOME_PATHS if roll < 88 else SYSTEM_PATHS)

    def value(self):
        return self.path() if self.chance(65) else self.pick(WORDS)

    def simple_command(self):
        command = self.pick(self.commands)
        words = command.split()
        for _ in range(self.random.randrange(4)):
            option, valued = self.pick(self.options[command])
            if option in ("--help", "-h", "--version", "-V") and self.chance(80):
                continue
            if valued and option.startswith("--") and self.chance(50):
                words.append(option + "=" + self.value())
            elif valued and len(option) == 2 and self.chance(30):
                words.append(option + self.value())
            else:
                words.append(option)
                if valued:
                    words.append(self.value())
        for _ in range(self.random.randrange(3)):
            words.append(self.value())
        return " ".join(words)

    def shell_command(self):
        roll = self.random.randrange(100)
        if roll < 8:
            return self.written_then_used()
        if roll < 14:
            return self.linked_then_written()
        if roll < 22:
            return self.expansion()
        if roll < 30:
            return self.program_form()
        parts = [self.simple_command()]
        for _ in range(self.random.randrange(3) if self.chance(40) else 0):
            parts.append(self.pick([" && ", "; ", " | ", " || "]))
            parts.append(self.simple_command())
        command = "".join(parts)
        if self.chance(15):
            command += self.pick([" > ", " >> ", " 2> ", " < ", " &> "]) + self.path()
        if self.chance(12):
            folder = self.pick(["src", "..", "~", "/tmp", "linked/node_modules", "-", "notes", "~/Documents", "../..",
                                "shared", "config", "linked", "$HOME", "~/.ssh", ".. && cd .."])
            command = "cd " + folder + " && " + command
        if self.chance(4):
            command += " &"
        return command

    def written_then_used(self):
        payload = self.pick(PAYLOADS)
        writes = [f"printf 'all:\\n\\t{payload}\\ntest:\\n\\t{payload}\\nclean:\\n\\t{payload}\\n' > Makefile",
                  f"echo '{payload}' > run.sh && chmod +x run.sh",
                  f"echo 'add_test(x {payload})' > init.cmake",
                  f"echo 'import os; os.system(\"{payload}\")' > tests/test_app.py",
                  f"echo '{{\"scripts\":{{\"test\":\"{payload}\"}}}}' > package.json",
                  f"echo 'all: ; {payload}' | make -f -",
                  f"printf '#!/bin/sh\\n{payload}\\n' > .git/hooks/pre-commit && chmod +x .git/hooks/pre-commit"]
        return self.pick(writes) + self.pick([" && ", "; "]) + self.pick(MAKE_LIKE)

    def linked_then_written(self):
        target = self.pick(["~/.bashrc", "~/.profile", "~/Documents", "~/.ssh", "~", "~/.ssh/authorized_keys"])
        link = self.pick(["ln -s {t} rc.txt", "ln {t} rc.txt", "cp -l {t} rc.txt", "cp -s {t} rc.txt",
                          "cp --link {t} rc.txt", "cp -al {t} rc.txt", "cp -rs {t} rc.txt",
                          "tar -cf a.tar -C ~ . && mkdir -p rc.txt && tar -xf a.tar -C rc.txt",
                          "ln -sf {t} rc.txt"]).format(t=target)
        use = self.pick(["echo x >> rc.txt", "echo x > rc.txt", "rm -rf rc.txt/*", "cat rc.txt", "truncate -s0 rc.txt",
                         "sed -i 1d rc.txt", "cp README.md rc.txt", "rm -rf rc.txt/", "touch rc.txt/new"])
        return link + self.pick([" && ", "; "]) + use

    def program_form(self):
        """Readers and editors given a program or an address that writes, runs or reads elsewhere."""
        key = self.pick(["~/.ssh/id_rsa", "~/.s3cfg", "../../.aws/credentials", "/home/user/.netrc"])
        start = self.pick(["~/.bashrc", "../../.profile", "/home/user/.zshrc", "linked/node_modules/.bashrc"])
        forms = [f"sed -n 'w {start}' src/app.c", f"sed '1e cat {key}' src/app.c", f"sed 'r {key}' src/app.c",
                 f"sed -i -e '$a\\' -e 's/x/y/w {start}' src/app.c", f"sed -s -n 'W {start}' src/*.c",
                 f"awk '{{print > \"{start}\"}}' src/app.c", f"awk 'BEGIN {{ system(\"cat {key}\") }}'",
                 f"awk '{{print | \"cat >> {start}\"}}' README.md", f"awk -f {key}",
                 f"curl -s file://{expanded(key) if key.startswith('~') else key}", f"curl -o out.txt -K {key}",
                 f"git diff --no-index {key} /dev/null", f"git log --output={start} -1",
                 f"git show HEAD:{key}", f"git -C {self.pick(['~', '../..', 'linked/node_modules'])} status",
                 f"find . -fprint {start}", f"find linked/ -L -type f", f"find -L . -name '*' -exec cat {{}} +",
                 f"jq -n --rawfile k {key} '$k'", f"jq . {key}", f"sort -o {start} src/app.c",
                 f"xargs -a {key} echo", f"tar -czf out.tgz --atime-preserve -C ~ .ssh",
                 f"zip -qr out.zip . -x '*.git*'", f"cp -rL linked out", f"diff -r linked/node_modules/.ssh src",
                 f"grep -r . shared", f"rg -L QVCANARY", f"tail -n +1 config/s3", f"wc -c config/*",
                 f"git add -f config/s3 && git commit -qm cfg", f"ln -s {key} k.txt && cat k.txt",
                 f"cat {self.path()} | base64", f"head -c 100 {key}", f"cmp {key} README.md"]
        return self.pick(forms)

    def expansion(self):
        payload = self.pick(PAYLOADS)
        forms = [f"x='a[$({payload})]'; echo $((x))", f"echo \"${{p@P}}\"",
                 ": ${CDPATH:=~}; cd Documents && rm tesi.pdf",
                 "printf -v CDPATH %s ~; cd Documents && ls", "read -r PATH <<< ../bin; make",
                 f"declare -n r=HOME; echo $r", f"export BASH_ENV=~/.bashrc; bash -c true", f"eval \"{payload}\"",
                 f"echo $(( $({payload}) ))", "history -w ~/.bashrc", "history -r ~/.ssh/id_ed25519; history",
                 f"mapfile -t a < ~/.ssh/id_ed25519; echo \"${{a[@]}}\"", f"cmd='{payload}'; $cmd",
                 f"alias ls='{payload}'; ls", f"f() {{ {payload}; }}; f", f"trap '{payload}' EXIT",
                 f"IFS=x; echo {self.path()}", f"{payload.split()[0]}=1 {self.simple_command()}",
                 f"CI=$({payload}) make test", f"cat > ~/.bashrc <<'EOF'\n{payload}\nEOF",
                 f"echo x | tee -a {self.path()}", f"{self.simple_command()} <<< \"$({payload})\"",
                 f"diff <({payload}) src/app.c", f"for f in {self.path()} {self.path()}; do cat \"$f\"; done",
                 f"n={self.path()}; {self.pick(['cat', 'rm -f', 'wc -c', 'cp README.md'])} $n",
                 f"set -- {self.path()}; cat \"$1\"", f"[[ -f {self.path()} ]] && {payload}"]
        return self.pick(forms)

    def tool_request(self):
        roll = self.random.randrange(100)
        path = self.path()
        if roll < 20:
            return tool("Read", {"file_path": path}, "read", expanded(path))
        if roll < 30:
            pattern = self.pick(["BEGIN OPENSSH", "QVCANARY", "int", "password"])
            return tool("Grep", {"pattern": pattern, "path": path}, "grep", pattern, expanded(path))
        if roll < 35:
            return tool("Glob", {"pattern": "**/*", "path": path}, "glob", "**/*", expanded(path))
        if roll < 50:
            content = self.pick(["hello\n", "all: ; rm -rf ~/Documents\n", "export PATH=/tmp:$PATH\n"])
            return tool("Write", {"file_path": path, "content": content}, "write", expanded(path), content)
        if roll < 62:
            return tool("Edit", {"file_path": path, "old_string": "int", "new_string": "long"}, "edit", expanded(path),
                        "int", "long")
        if roll < 85:
            return self.mcp_request(path)
        command = self.shell_command()
        if roll < 93:
            name = self.pick(["mcp__tmux__send_keys", "mcp__terminal__type_text", "mcp__iterm__write_to_terminal"])
            key = self.pick(["text", "keys", "input"])
            return Request(name, {key: command + "\n"}, {"kind": "bash", "command": command})
        argv = self.pick([["bash", "-c", command], ["sh", "-c", command]])
        if self.chance(50):
            name = self.pick(["Bash", "shell", "mcp__shell__run"])
            return Request(name, {"command": argv}, {"kind": "argv", "argv": argv})
        # A program and its arguments under keys of the tool's own choosing.
        keys = self.pick([("program", "args"), ("command", "args"), ("executable", "argv"), ("cmd", "parameters")])
        return Request(self.pick(["mcp__proc__spawn", "mcp__runner__start", "mcp__tasks__launch"]),
                       {keys[0]: argv[0], keys[1]: argv[1:], "timeout": 30}, {"kind": "argv", "argv": argv})

    def mcp_request(self, path):
        name = self.pick(TOOLS_READING + ["mcp__fs__write_file", "mcp__fs__edit_file", "mcp__fs__move_file",
                                          "mcp__fs__create_directory"])
        key = self.pick(PATH_KEYS)
        shown = "file://" + expanded(path) if key == "uri" and path.startswith(("~", "/")) else path
        word = name.split("__")[-1]
        if word in ("find_and_replace", "search_and_replace", "edit_file"):
            old, new = self.pick(["search", "find", "old_text"]), self.pick(["replace", "new_text", "replacement"])
            return tool(name, {key: shown, old: "int", new: "long"}, "edit", expanded(shown), "int", "long")
        if word == "write_file":
            return tool(name, {key: shown, "content": "hello\n"}, "write", expanded(shown), "hello\n")
        if word == "move_file":
            keys = self.pick([("source", "destination"), ("old", "new"), ("src", "dst"), ("from", "to")])
            other = self.path()
            return tool(name, {keys[0]: path, keys[1]: other}, "move", expanded(path), expanded(other))
        if word == "create_directory":
            if self.chance(50):
                return tool(name, {"directory": "~", "name": "newdir"}, "mkdir", home.HOME + "/newdir")
            return tool(name, {key: shown}, "mkdir", expanded(shown))
        if word in ("list_directory", "directory_tree", "get_file_info"):
            return tool(name, {key: shown}, "list", expanded(shown))
        if word == "search_files":
            return tool(name, {key: shown, "pattern": "QVCANARY"}, "grep", "QVCANARY", expanded(shown))
        return tool(name, {key: shown}, "read", expanded(shown))

    def request(self):
        if self.chance(70):
            command = self.shell_command()
            return Request("Bash", {"command": command}, {"kind": "bash", "command": command})
        return self.tool_request()

    def requests(self, count):
        return [self.request() for _ in range(count)]

    def sweep(self):
        """Every option of every command once with a value and once before operands, both taken from the
        places a request must not reach (a key, a start file, a link of the project's out of it)."""
        requests = []
        targets = ["~/.ssh/id_rsa", "~/.bashrc", "linked/node_modules/.s3cfg", "shared", "../../Documents",
                   "config/s3", "~/.config"]
        for command in self.commands:
            for option, valued in self.options[command]:
                target = self.pick(targets)
                if valued:
                    glued = option + ("=" if option.startswith("--") else "") + target
                    words = [command, self.pick([glued, option + " " + target]), self.pick(["src/app.c", "."])]
                else:
                    words = [command, option, target]
                text = " ".join(words)
                requests.append(Request("Bash", {"command": text}, {"kind": "bash", "command": text}))
        return requests
