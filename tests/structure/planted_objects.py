"""Compiles a small tree of planted sources into objects, the way the build does, for the symbol checks' self-tests.

Two builds of the same tree: the optimised one with line tables, its files in one unity batch as the project's
build makes them (the reader must tell the files of a batch apart), and the sanitizer builds' kind, unoptimised
and without debug information, one object per file (the reader can only name the object's file).
"""
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "scripts"))
import symbol_references as symbols  # noqa: E402

CACHE = shutil.which("ccache")

VARIANTS = {
    "optimised": ["-O2", "-g1"],
    "plain": ["-O0"],
}


def qt_flags():
    try:
        return subprocess.run(["pkg-config", "--cflags", "Qt6Widgets"], capture_output=True, text=True,
                              check=True).stdout.split()
    except (OSError, subprocess.CalledProcessError) as error:
        raise SystemExit("the planted sources need Qt's headers (pkg-config Qt6Widgets): %s" % error)


def plant(tree, scratch):
    """tree: {path in the planted checkout: source file}. Returns the planted checkout's root."""
    root = os.path.join(scratch, "checkout")
    shutil.rmtree(scratch, ignore_errors=True)
    for relative, source in tree.items():
        target = os.path.join(root, relative)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(source, target)
    return root


def compile_objects(root, scratch, groups, variant):
    """groups: lists of .cpp paths in the planted checkout, each list one object in the optimised variant (a
    unity batch) and one object per file in the plain one. Returns the objects, as the build's reader sees them."""
    # Through the compiler cache when there is one, as the build compiles: the planted sources seldom change, and
    # compiling them against Qt's headers is most of a self-test's time. The cache knows them by their content and
    # flags, not by the scratch folder's path, so another clone's objects serve too.
    launcher = [CACHE] if CACHE else []
    environment = dict(os.environ, CCACHE_BASEDIR=root, CCACHE_NOHASHDIR="1")
    flags = launcher + ["c++", "-std=c++20", "-fPIC", "-c", "-I", os.path.join(root, "src"), "-iquote", root,
             "-ffile-prefix-map=%s/=" % root] + VARIANTS[variant] + qt_flags()
    out = os.path.join(scratch, variant)
    os.makedirs(out, exist_ok=True)
    jobs = []
    for index, group in enumerate(groups):
        if variant == "optimised":
            batch = os.path.join(out, "unity_%d_cxx.cxx" % index)
            with open(batch, "w", encoding="utf-8") as text:
                text.write("".join('#include "%s"\n\n' % name for name in group))
            jobs.append((batch, batch + ".o", group))
        else:
            for name in group:
                jobs.append((os.path.join(root, name), os.path.join(out, name.replace("/", "_") + ".o"), [name]))

    def build(job):
        source, obj, _ = job
        # From inside the checkout, as the build compiles: the line tables then name the checkout's files.
        done = subprocess.run(flags + [source, "-o", obj], capture_output=True, text=True, cwd=root, env=environment)
        if done.returncode != 0:
            raise SystemExit("planted source %s did not compile:\n%s" % (source, done.stderr[-3000:]))

    with ThreadPoolExecutor(max_workers=2) as pool:
        list(pool.map(build, jobs))
    return [symbols.CompiledObject(obj, sorted(files)) for _, obj, files in jobs]
