#!/usr/bin/env python3
"""End-to-end tests of the tovik tool: the real binary run on files in
temporary folders, its archives read back by Python's zipfile (and Info-ZIP
unzip when installed), its exit codes and messages checked, and its
terminal side (password prompts without echo, overwrite questions, the
progress bar, Ctrl-C) driven through a pseudo-terminal.

    cli_e2e.py /path/to/tovik [unittest arguments]
"""

import fcntl
import hashlib
import os
import pty
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import zipfile

TOVIK = None
# A command that runs the tool, for a Windows build under Wine: "wine".
# Terminal tests are skipped then (Wine gives a console no pseudo-terminal).
WRAPPER = os.environ.get("TOVIK_WRAPPER", "").split()


def random_bytes(size, seed):
    """Incompressible, repeatable bytes."""
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(b"%d:%d" % (seed, counter)).digest()
        counter += 1
    return bytes(out[:size])


def text_bytes(size, seed):
    words = [b"alpha", b"beta", b"gamma", b"delta", b"archive", b"entry", b"folder"]
    out = bytearray()
    i = seed
    while len(out) < size:
        out += words[i % len(words)] + (b"\n" if i % 9 == 0 else b" ")
        i = (i * 1103515245 + 12345) & 0x7FFFFFFF
    return bytes(out[:size])


class Result:
    def __init__(self, code, out, err):
        self.code = code
        self.out = out
        self.err = err

    def __repr__(self):
        return "exit %d\n--- stdout\n%s--- stderr\n%s" % (self.code, self.out, self.err)


class TerminalRun:
    """The tool on a pseudo-terminal that is its controlling terminal and
    its stdin, stdout and stderr. `script` is a list of (text, reply): each
    reply (bytes, typed as is) is sent once its text has appeared. The
    parent keeps the terminal open, so its state can be read afterwards."""

    def __init__(self, args, cwd, script=(), timeout=60, env=None):
        self.master, self.slave = pty.openpty()
        self.process = subprocess.Popen(
            [TOVIK] + args, cwd=cwd, stdin=self.slave, stdout=self.slave, stderr=self.slave,
            preexec_fn=self._take_terminal, close_fds=True, env=env)
        self.script = list(script)
        self.output = b""
        self.timeout = timeout

    def _take_terminal(self):
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def pump(self, until=None, seconds=None):
        """Reads output and answers the script until the process ends (or
        `until` appears, or `seconds` pass)."""
        deadline = time.time() + (seconds if seconds is not None else self.timeout)
        searched = 0
        while True:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                self.output += data
            while self.script and self.script[0][0].encode() in self.output[searched:]:
                text, reply = self.script.pop(0)
                searched = self.output.index(text.encode(), searched) + len(text)
                os.write(self.master, reply)
            if until is not None and until.encode() in self.output:
                return True
            if self.process.poll() is not None and not ready:
                return False
            if time.time() > deadline:
                if seconds is not None:
                    return False
                self.process.kill()
                raise AssertionError("the tool did not finish; output so far:\n%r" % self.output)

    def finish(self):
        self.pump()
        code = self.process.wait()
        self.echo_on = bool(termios.tcgetattr(self.slave)[3] & termios.ECHO)
        os.close(self.master)
        os.close(self.slave)
        return code, self.output.decode("utf-8", "replace")


class ToolTest(unittest.TestCase):
    def setUp(self):
        # The work folder, and beside it the temporary folder the tool is
        # given (outside the files a test zips).
        self.top = tempfile.mkdtemp(prefix="tovik-cli-")
        self.dir = os.path.join(self.top, "work")
        self.temp = os.path.join(self.top, "tmp")
        os.mkdir(self.dir)
        os.mkdir(self.temp)
        self.env = dict(os.environ, TMPDIR=self.temp)

    def tearDown(self):
        for root, dirs, files in os.walk(self.top):
            for name in dirs + files:
                try:
                    os.chmod(os.path.join(root, name), 0o700)
                except OSError:
                    pass
        shutil.rmtree(self.top, ignore_errors=True)

    def engine_temp_files(self):
        """The engine's temporary files ("TVK...") left in the temporary folder."""
        return [n for n in os.listdir(self.temp) if n.upper().startswith("TVK")]

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, relative, data, mtime=None):
        full = self.path(relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        if mtime is not None:
            os.utime(full, (mtime, mtime))
        return full

    def read(self, relative):
        with open(self.path(relative), "rb") as f:
            return f.read()

    def tovik(self, *args, cwd=None, stdin=None, env=None):
        """The tool with no terminal at all (a new session, stdin from
        /dev/null unless `stdin` bytes are given)."""
        p = subprocess.run(WRAPPER + [TOVIK] + list(args), cwd=cwd or self.dir, input=stdin,
                           stdin=None if stdin is not None else subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env or self.env,
                           start_new_session=True, timeout=300)
        self.assertGreaterEqual(p.returncode, 0, "killed by a signal:\n%r" % p)
        out, err = (p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace"))
        if WRAPPER:
            # The Windows build: CR LF line ends and its own separator.
            out, err = (text.replace("\r\n", "\n").replace("\\", "/") for text in (out, err))
        return Result(p.returncode, out, err)

    def on_terminal(self, args, script=(), cwd=None):
        if WRAPPER:
            self.skipTest("no pseudo-terminal for the Windows build")
        return TerminalRun(list(args), cwd or self.dir, script, env=self.env)

    def names(self, archive):
        with zipfile.ZipFile(self.path(archive)) as z:
            return sorted(z.namelist())

    def make_tree(self):
        self.write("d/a.txt", text_bytes(5000, 1))
        self.write("d/sub/b.bin", random_bytes(70000, 2))
        self.write("d/sub/deeper/c.txt", text_bytes(300000, 3))
        self.write("d/empty", b"")
        return {"d/a.txt", "d/sub/b.bin", "d/sub/deeper/c.txt", "d/empty"}

    def assertOk(self, result):
        self.assertEqual(result.code, 0, result)


class CommandLineTest(ToolTest):
    def test_version_and_help(self):
        r = self.tovik("--version")
        self.assertOk(r)
        self.assertTrue(r.out.startswith("tovik 2.0"), r)
        for args, text in [(["help"], "Exit status"), (["help", "unzip"], "usage: tovik unzip"),
                           (["zip", "-h"], "--split SIZE"), (["l", "--help"], "--sort ORDER"),
                           (["t", "-h"], "usage: tovik test")]:
            r = self.tovik(*args)
            self.assertOk(r)
            self.assertIn(text, r.out)

    def test_usage_errors_exit_2_with_a_hint(self):
        cases = [
            ([], "usage: tovik COMMAND"),
            (["frobnicate"], "unknown command 'frobnicate'"),
            (["zip", "-k", "a.zip", "x"], "unknown option '-k'"),
            (["unzip", "--bogus", "a.zip"], "Try 'tovik help unzip'"),
            (["list"], "no archive named"),
            (["help", "nothing"], "no command named"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                r = self.tovik(*args)
                self.assertEqual(r.code, 2, r)
                self.assertIn(text, r.err)

    def test_password_on_the_command_line_is_refused_and_not_repeated(self):
        self.write("a.txt", "x")
        for args in (["zip", "-Phunter2", "a.zip", "a.txt"], ["unzip", "-P", "hunter2", "a.zip"],
                     ["test", "--password=hunter2", "a.zip"]):
            with self.subTest(args=args):
                r = self.tovik(*args)
                self.assertEqual(r.code, 2, r)
                self.assertNotIn("hunter2", r.out + r.err)
                self.assertIn("--password-file", r.err)
        self.assertFalse(os.path.exists(self.path("a.zip")))


class ZipTest(ToolTest):
    def test_round_trip_keeps_folders_and_bytes(self):
        names = self.make_tree()
        r = self.tovik("zip", "-r", "t.zip", "d")
        self.assertOk(r)
        self.assertIn("t.zip: 4 files written, 4 entries in all", r.out)
        self.assertEqual(set(self.names("t.zip")), names)
        with zipfile.ZipFile(self.path("t.zip")) as z:
            self.assertIsNone(z.testzip())
            for name in names:
                self.assertEqual(z.read(name), self.read(name))
        if shutil.which("unzip"):
            p = subprocess.run(["unzip", "-tq", self.path("t.zip")], stdout=subprocess.PIPE)
            self.assertEqual(p.returncode, 0, p.stdout)

        r = self.tovik("unzip", "-d", "out/new", "t.zip")
        self.assertOk(r)
        self.assertIn("4 entries extracted to out/new", r.out)
        for name in names:
            self.assertEqual(self.read("out/new/" + name), self.read(name))

    def test_stored_names_are_relative_and_clean(self):
        self.write("d/a.txt", "a")
        self.write("d/sub/b.txt", "b")
        self.write("outside.txt", "o")
        run_in = self.path("d")
        r = self.tovik("zip", "t.zip", "./a.txt", os.path.join(run_in, "sub", "b.txt"), "sub/../a.txt",
                       "../outside.txt", cwd=run_in)
        self.assertOk(r)
        names = self.names("d/t.zip")
        self.assertIn("a.txt", names)
        self.assertIn("sub/b.txt", names)
        self.assertEqual(len(names), 3, names)  # "./a.txt" and "sub/../a.txt" are one file
        for name in names:
            self.assertFalse(name.startswith("/") or ".." in name.split("/") or "." in name.split("/"), name)
        self.assertTrue(any(n.endswith("outside.txt") for n in names))

    def test_path_options(self):
        self.make_tree()
        cases = [
            (["-r", "-j"], {"a.txt", "b.bin", "c.txt", "empty"}),
            (["-r", "--root", "d"], {"a.txt", "sub/b.bin", "sub/deeper/c.txt", "empty"}),
            (["-r", "-D"], {"d/", "d/sub/", "d/sub/deeper/", "d/a.txt", "d/sub/b.bin", "d/sub/deeper/c.txt",
                            "d/empty"}),
            (["-r", "-x", "*.bin", "-x", "d/sub/deeper/*"], {"d/a.txt", "d/empty"}),
        ]
        for options, expected in cases:
            with self.subTest(options=options):
                if os.path.exists(self.path("t.zip")):
                    os.remove(self.path("t.zip"))
                r = self.tovik("zip", *options, "t.zip", "d")
                self.assertOk(r)
                self.assertEqual(set(self.names("t.zip")), expected)

    def test_folder_without_recursion_and_wildcards(self):
        self.make_tree()
        r = self.tovik("zip", "t.zip", "d")
        self.assertOk(r)
        self.assertIn("use -r", r.err)
        self.assertEqual(self.names("t.zip"), ["d/"])
        # A quoted pattern is expanded by the tool (as on Windows, whose shell does not).
        r = self.tovik("zip", "p.zip", "d/*.txt", "d/sub/*.b<a-z>n")
        self.assertOk(r)
        self.assertEqual(self.names("p.zip"), ["d/a.txt", "d/sub/b.bin"])
        r = self.tovik("zip", "-r", "q.zip", "d/*.txt")
        self.assertEqual(self.names("q.zip"), ["d/a.txt", "d/sub/deeper/c.txt"])
        r = self.tovik("zip", "-j", "j.zip", "d")
        self.assertEqual(r.code, 1, r)
        self.assertIn("d: is a folder; use -r", r.err)
        if not WRAPPER:  # such names cannot exist on Windows
            self.write("odd<1>.txt", "x")
            r = self.tovik("zip", "o.zip", "odd<1>.txt")
            self.assertEqual(r.code, 1, r)
            self.assertIn("odd<1>.txt: cannot be added by this name", r.err)

    def test_levels_and_no_compress(self):
        self.make_tree()
        self.assertOk(self.tovik("zip", "-r", "-n", ".bin:.TXT", "t.zip", "d"))
        with zipfile.ZipFile(self.path("t.zip")) as z:
            methods = {i.filename: i.compress_type for i in z.infolist()}
        self.assertEqual(methods["d/sub/b.bin"], zipfile.ZIP_STORED)
        self.assertEqual(methods["d/a.txt"], zipfile.ZIP_STORED)  # suffixes match in either case
        self.assertOk(self.tovik("zip", "-r", "-9", "n.zip", "d"))
        with zipfile.ZipFile(self.path("n.zip")) as z:
            deflated = z.getinfo("d/sub/deeper/c.txt")
            self.assertEqual(deflated.compress_type, zipfile.ZIP_DEFLATED)
            self.assertLess(deflated.compress_size, deflated.file_size // 3)
            self.assertEqual(deflated.flag_bits & 6, 2)  # the level hint of 8 and 9
        self.assertOk(self.tovik("zip", "-r0", "s.zip", "d"))
        with zipfile.ZipFile(self.path("s.zip")) as z:
            self.assertTrue(all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist()))

    def test_update_replace_and_freshen(self):
        old = time.time() - 1000
        self.write("a.txt", "old a", mtime=old)
        self.write("b.txt", "old b", mtime=old)
        self.assertOk(self.tovik("zip", "t.zip", "a.txt", "b.txt"))
        self.write("a.txt", "new a", mtime=old + 100)
        self.write("c.txt", "c")

        r = self.tovik("zip", "-f", "-v", "t.zip", "a.txt", "b.txt", "c.txt")
        self.assertOk(r)
        self.assertIn("updating: a.txt", r.out)
        self.assertIn("unchanged: b.txt", r.out)
        with zipfile.ZipFile(self.path("t.zip")) as z:
            self.assertEqual(sorted(z.namelist()), ["a.txt", "b.txt"])
            self.assertEqual(z.read("a.txt"), b"new a")

        r = self.tovik("zip", "-v", "t.zip", "b.txt", "c.txt")  # update, the default
        self.assertOk(r)
        self.assertIn("adding: c.txt", r.out)
        self.assertNotIn("updating: b.txt", r.out)
        self.write("b.txt", "older b", mtime=old - 100)
        r = self.tovik("zip", "--replace", "-v", "t.zip", "b.txt")
        self.assertOk(r)
        self.assertIn("updating: b.txt", r.out)
        with zipfile.ZipFile(self.path("t.zip")) as z:
            self.assertEqual(sorted(z.namelist()), ["a.txt", "b.txt", "c.txt"])
            self.assertEqual(z.read("b.txt"), b"older b")
        self.assertEqual(self.engine_temp_files(), [])

        os.mkdir(self.path("tp"))
        self.write("c.txt", "newer c", mtime=time.time() + 100)
        self.assertOk(self.tovik("zip", "--temp-path", "tp", "t.zip", "c.txt"))
        self.assertEqual(os.listdir(self.path("tp")), [])
        self.assertEqual(self.tovik("zip", "--temp-path", "nowhere", "t.zip", "c.txt").code, 2)

        r = self.tovik("zip", "-f", "none.zip", "a.txt")
        self.assertEqual(r.code, 3, r)
        self.assertFalse(os.path.exists(self.path("none.zip")))

    def test_move_deletes_the_sources_once_written(self):
        self.make_tree()
        r = self.tovik("zip", "-r", "-m", "t.zip", "d")
        self.assertOk(r)
        self.assertEqual(len(self.names("t.zip")), 4)
        for root, dirs, files in os.walk(self.path("d")):
            self.assertEqual(files, [], root)

    def test_archive_comment(self):
        self.write("a.txt", "a")
        self.assertOk(self.tovik("zip", "-z", "first comment", "t.zip", "a.txt"))
        with zipfile.ZipFile(self.path("t.zip")) as z:
            self.assertEqual(z.comment, b"first comment")
        # The comment alone, on an existing archive.
        self.assertOk(self.tovik("zip", "-z", "second\nline", "t.zip"))
        with zipfile.ZipFile(self.path("t.zip")) as z:
            self.assertEqual(z.comment, b"second\nline")
            self.assertEqual(z.read("a.txt"), b"a")
        r = self.tovik("list", "t.zip")
        self.assertOk(r)
        self.assertIn("\nsecond\nline\n", r.out)
        r = self.tovik("zip", "-z", "x", "missing.zip")
        self.assertEqual(r.code, 3, r)

    def test_split_into_blocks(self):
        data = random_bytes(300000, 7)
        self.write("big.bin", data)
        self.write("small.txt", text_bytes(1000, 4))
        r = self.tovik("zip", "--split", "64k", "-z", "parts", "t.zip", "big.bin", "small.txt")
        self.assertOk(r)
        parts = sorted(n for n in os.listdir(self.dir) if n.startswith("t."))
        self.assertGreaterEqual(len(parts), 5, parts)
        self.assertEqual(parts[0], "t.001")
        last = parts[-1]
        self.assertIn("open " + last, r.out)
        for part in parts:
            self.assertLessEqual(os.path.getsize(self.path(part)), 65536, part)
        r = self.tovik("list", last)
        self.assertOk(r)
        self.assertIn("big.bin", r.out)
        self.assertIn("parts", r.out)
        r = self.tovik("unzip", "-d", "out", last)
        self.assertOk(r)
        self.assertEqual(self.read("out/big.bin"), data)
        r = self.tovik("zip", "--split", "64k", "t.zip", "small.txt")
        self.assertEqual(r.code, 2, r)  # old parts are not written over
        self.assertIn("t.001: exists", r.err)

    def test_missing_files_are_named_and_fail_the_run(self):
        self.write("a.txt", "a")
        r = self.tovik("zip", "t.zip", "a.txt", "nope.txt", "zz*.q")
        self.assertEqual(r.code, 1, r)
        self.assertIn("tovik: nope.txt: no such file or folder", r.err)
        self.assertIn("tovik: zz*.q: no file matches", r.err)
        self.assertEqual(self.names("t.zip"), ["a.txt"])
        r = self.tovik("zip", "u.zip", "nope.txt")
        self.assertEqual(r.code, 1, r)
        self.assertFalse(os.path.exists(self.path("u.zip")))
        r = self.tovik("zip", "-r", "-x", "*", "v.zip", "a.txt")
        self.assertEqual(r.code, 1, r)
        self.assertIn("nothing was added", r.err)
        self.assertFalse(os.path.exists(self.path("v.zip")))

    def test_name_without_extension_and_the_archive_itself(self):
        self.write("a.txt", "a")
        self.assertOk(self.tovik("zip", "t", "a.txt"))
        self.assertTrue(os.path.exists(self.path("t.zip")))
        # Adding the folder that holds the archive leaves the archive out.
        self.assertOk(self.tovik("zip", "-r", "t.zip", "."))
        self.assertEqual(self.names("t.zip"), ["a.txt"])
        self.assertOk(self.tovik("list", "t"))

    def test_not_an_archive_is_not_updated(self):
        self.write("a.txt", "a")
        self.write("fake.zip", b"this is not an archive" * 10)
        r = self.tovik("zip", "fake.zip", "a.txt")
        self.assertEqual(r.code, 3, r)
        self.assertIn("fake.zip: ", r.err)
        self.assertEqual(self.read("fake.zip"), b"this is not an archive" * 10)


class UnzipTest(ToolTest):
    def setUp(self):
        super().setUp()
        self.names_in = self.make_tree()
        self.assertOk(self.tovik("zip", "-r", "t.zip", "d"))

    def test_patterns_select_entries(self):
        cases = [
            (["d/sub/*"], {"d/sub/b.bin", "d/sub/deeper/c.txt"}),
            (["*.TXT"], {"d/a.txt", "d/sub/deeper/c.txt"}),  # letters match in either case
            (["d/<a-b>*"], {"d/a.txt"}),
            (["d/empty", "*.bin"], {"d/empty", "d/sub/b.bin"}),
        ]
        for patterns, expected in cases:
            with self.subTest(patterns=patterns):
                out = "out-" + str(len(os.listdir(self.dir)))
                r = self.tovik("unzip", "-d", out, "t.zip", *patterns)
                self.assertOk(r)
                found = {os.path.relpath(os.path.join(root, f), self.path(out)).replace(os.sep, "/")
                         for root, _, files in os.walk(self.path(out)) for f in files}
                self.assertEqual(found, expected)
        r = self.tovik("unzip", "-d", "o2", "t.zip", "d/a.txt", "nothing*")
        self.assertEqual(r.code, 1, r)
        self.assertIn("nothing*: no entry matches", r.err)
        self.assertTrue(os.path.exists(self.path("o2/d/a.txt")))

    def test_junk_folders_and_verbose_lines(self):
        r = self.tovik("unzip", "-j", "-v", "-d", "flat", "t.zip")
        self.assertOk(r)
        self.assertEqual(sorted(os.listdir(self.path("flat"))), ["a.txt", "b.bin", "c.txt", "empty"])
        self.assertIn("  extracted: flat/c.txt\n", r.out)
        r = self.tovik("unzip", "-q", "-o", "-d", "flat", "t.zip")
        self.assertEqual((r.code, r.out, r.err), (0, "", ""))

    def test_an_empty_archive(self):
        with zipfile.ZipFile(self.path("empty.zip"), "w"):
            pass
        r = self.tovik("list", "empty.zip")
        self.assertOk(r)
        self.assertIn("0 entries", r.out)
        self.assertOk(self.tovik("test", "empty.zip"))
        self.assertOk(self.tovik("unzip", "-d", "e", "empty.zip"))

    def test_overwrite_modes(self):
        # The archive's entries are dated now; existing files are older or newer.
        past, future = time.time() - 5000, time.time() + 5000
        cases = [
            ([], "kept", 1),  # no terminal: never overwritten
            (["-n"], "kept", 1),
            (["-o"], "replaced", 0),
            (["--newer"], "replaced", 0),  # the file is older than the entry
        ]
        for options, outcome, code in cases:
            with self.subTest(options=options):
                self.write("x/d/a.txt", "mine", mtime=past)
                r = self.tovik("unzip", *options, "-d", "x", "t.zip", "d/a.txt")
                self.assertEqual(r.code, code, r)
                content = self.read("x/d/a.txt")
                if outcome == "kept":
                    self.assertEqual(content, b"mine")
                    self.assertIn("x/d/a.txt: exists; not overwritten", r.err)
                else:
                    self.assertEqual(content, self.read("d/a.txt"))
        self.write("x/d/a.txt", "mine", mtime=future)
        r = self.tovik("unzip", "--newer", "-d", "x", "t.zip", "d/a.txt")
        self.assertEqual(r.code, 1, r)
        self.assertEqual(self.read("x/d/a.txt"), b"mine")

    def test_overwrite_prompt_on_a_terminal(self):
        with zipfile.ZipFile(self.path("t.zip")) as z:
            files = [n for n in z.namelist() if n in ("d/a.txt", "d/empty", "d/sub/b.bin")]  # archive order
        cases = [
            ([b"y\n", b"n\n", b"y\n"], [True, False, True], 1),
            ([b"maybe\n", b"A\n"], [True, True, True], 0),  # asked again, then all
            ([b"N\n"], [False, False, False], 1),
        ]
        for answers, replaced, code in cases:
            with self.subTest(answers=answers):
                for name in files:
                    self.write("x/" + name, "mine")
                script = [("? [y]es, [n]o, [A]ll, [N]one: ", a) for a in answers]
                run = self.on_terminal(["unzip", "-d", "x", "t.zip"] + files, script)
                status, output = run.finish()
                self.assertEqual(status, code, output)
                self.assertIn("replace x/%s?" % files[0], output)
                self.assertEqual(output.count("? [y]es, [n]o"), len(answers), output)
                for name, yes in zip(files, replaced):
                    self.assertEqual(self.read("x/" + name) != b"mine", yes, name)

    def test_read_only_files_are_replaced_when_asked(self):
        with zipfile.ZipFile(self.path("ro.zip"), "w") as z:
            info = zipfile.ZipInfo("locked.txt", (2020, 1, 2, 3, 4, 6))
            info.external_attr = 0x01  # read-only
            z.writestr(info, "archived")
        self.assertOk(self.tovik("unzip", "-d", "x", "ro.zip"))
        self.assertFalse(os.stat(self.path("x/locked.txt")).st_mode & stat.S_IWUSR)
        os.chmod(self.path("x/locked.txt"), 0o644)
        self.write("x/locked.txt", "mine")
        os.chmod(self.path("x/locked.txt"), 0o444)
        r = self.tovik("unzip", "-n", "-d", "x", "ro.zip")
        self.assertEqual(r.code, 1, r)
        self.assertEqual(self.read("x/locked.txt"), b"mine")
        self.assertOk(self.tovik("unzip", "-o", "-d", "x", "ro.zip"))
        self.assertEqual(self.read("x/locked.txt"), b"archived")

    def test_entries_never_land_outside_the_destination(self):
        with zipfile.ZipFile(self.path("evil.zip"), "w") as z:
            for name in ["../evil1.txt", "/abs/evil2.txt", "ok/../../evil3.txt", "C:/evil4.txt", "C:../evil5.txt",
                         "good/x.txt"]:
                z.writestr(name, "x")
        os.mkdir(self.path("dest"))
        before = set(os.listdir(self.dir))
        r = self.tovik("unzip", "-d", "dest/in", "evil.zip")
        self.assertEqual(set(os.listdir(self.dir)), before)
        self.assertEqual(os.listdir(self.path("dest")), ["in"])
        found = sorted(os.path.relpath(os.path.join(root, f), self.path("dest/in"))
                       for root, _, files in os.walk(self.path("dest/in")) for f in files)
        self.assertEqual(len(found), 6, (found, r))
        self.assertTrue(all(not f.startswith("..") for f in found), found)

    def test_destination_that_cannot_be_made(self):
        self.write("plainfile", "x")
        r = self.tovik("unzip", "-d", "plainfile/deeper", "t.zip")
        self.assertEqual(r.code, 6, r)
        self.assertIn("plainfile/deeper: the folder cannot be created", r.err)


class PasswordTest(ToolTest):
    def setUp(self):
        super().setUp()
        self.write("secret.txt", text_bytes(20000, 9))
        self.write("plain.txt", "plain")

    def encrypted_archive(self, password="Open Sesame"):
        self.write("pw", password + "\n")
        self.assertOk(self.tovik("zip", "--password-file", "pw", "e.zip", "secret.txt"))
        self.assertOk(self.tovik("zip", "e.zip", "plain.txt"))

    def test_zip_asks_twice_without_echo(self):
        run = self.on_terminal(["zip", "-e", "e.zip", "secret.txt"],
                               [("Password: ", b"Tr0ub4dor\n"), ("Verify password: ", b"Tr0ub4dor\n")])
        status, output = run.finish()
        self.assertEqual(status, 0, output)
        self.assertNotIn("Tr0ub4dor", output)
        self.assertTrue(run.echo_on)
        with zipfile.ZipFile(self.path("e.zip")) as z:
            info = z.getinfo("secret.txt")
            self.assertTrue(info.flag_bits & 1)
            self.assertEqual(z.read("secret.txt", pwd=b"Tr0ub4dor"), self.read("secret.txt"))

    def test_differing_passwords_write_nothing(self):
        run = self.on_terminal(["zip", "-e", "e.zip", "secret.txt"],
                               [("Password: ", b"one\n"), ("Verify password: ", b"two\n")])
        status, output = run.finish()
        self.assertEqual(status, 2, output)
        self.assertIn("the two passwords differ", output)
        self.assertFalse(os.path.exists(self.path("e.zip")))

    def test_unzip_with_right_wrong_and_no_password(self):
        self.encrypted_archive()
        run = self.on_terminal(["unzip", "-e", "-d", "good", "e.zip"], [("Password: ", b"Open Sesame\n")])
        status, output = run.finish()
        self.assertEqual(status, 0, output)
        self.assertNotIn("Sesame", output)
        self.assertEqual(self.read("good/secret.txt"), self.read("secret.txt"))

        self.write("wrong", "open sesame\n")
        r = self.tovik("unzip", "--password-file", "wrong", "-d", "bad", "e.zip")
        self.assertEqual(r.code, 4, r)
        self.assertIn("secret.txt: wrong password", r.err)
        self.assertFalse(os.path.exists(self.path("bad/secret.txt")))
        self.assertEqual(self.read("bad/plain.txt"), b"plain")  # the other entry still comes out

        r = self.tovik("unzip", "-d", "none", "e.zip")
        self.assertEqual(r.code, 4, r)
        self.assertIn("secret.txt: encrypted; give the password", r.err)

        r = self.tovik("test", "--password-file", "-", "e.zip", stdin=b"Open Sesame\n")
        self.assertOk(r)
        self.assertIn("2 entries OK", r.out)

    def test_a_wrong_password_may_be_typed_again(self):
        self.encrypted_archive()
        run = self.on_terminal(["unzip", "-e", "-d", "again", "e.zip"],
                               [("Password: ", b"guess\n"), ("try another (Enter to skip): ", b"Open Sesame\n")])
        status, output = run.finish()
        self.assertEqual(status, 0, output)
        self.assertEqual(self.read("again/secret.txt"), self.read("secret.txt"))
        run = self.on_terminal(["test", "-e", "e.zip"], [("Password: ", b"guess\n"), ("(Enter to skip): ", b"\n")])
        status, output = run.finish()
        self.assertEqual(status, 4, output)
        self.assertIn("secret.txt: wrong password", output)
        self.assertNotIn("guess", output)

    def test_no_terminal_to_ask_on(self):
        r = self.tovik("zip", "-e", "e.zip", "secret.txt")
        self.assertEqual(r.code, 2, r)
        self.assertIn("no terminal", r.err)
        self.assertFalse(os.path.exists(self.path("e.zip")))

    def test_ctrl_c_at_the_prompt_restores_the_terminal(self):
        run = self.on_terminal(["zip", "-e", "e.zip", "secret.txt"], [("Password: ", b"half\x03")])
        status, output = run.finish()
        self.assertEqual(status, 7, output)
        self.assertTrue(run.echo_on)
        self.assertFalse(os.path.exists(self.path("e.zip")))

    def test_archives_of_info_zip(self):
        if not shutil.which("zip"):
            self.skipTest("Info-ZIP zip is not installed")
        subprocess.run(["zip", "-q", "-P", "pa55", self.path("iz.zip"), "secret.txt", "plain.txt"], cwd=self.dir,
                       check=True)
        self.write("pw", "pa55\n")
        r = self.tovik("unzip", "--password-file", "pw", "-d", "out", "iz.zip")
        self.assertOk(r)
        self.assertEqual(self.read("out/secret.txt"), self.read("secret.txt"))


class TestAndListTest(ToolTest):
    def setUp(self):
        super().setUp()
        self.make_tree()
        self.assertOk(self.tovik("zip", "-r", "t.zip", "d"))

    def test_test_checks_without_writing(self):
        before = sorted(os.listdir(self.dir))
        r = self.tovik("test", "-v", "t.zip")
        self.assertOk(r)
        self.assertIn("OK: d/sub/deeper/c.txt", r.out)
        self.assertIn("t.zip: 4 entries OK", r.out)
        self.assertEqual(sorted(os.listdir(self.dir)), before)

    def test_damaged_data_fails_the_test(self):
        data = bytearray(self.read("t.zip"))
        with zipfile.ZipFile(self.path("t.zip")) as z:
            info = z.getinfo("d/sub/deeper/c.txt")
        at = info.header_offset + 30 + len(info.filename) + info.compress_size // 2
        data[at] ^= 0x55
        self.write("bad.zip", bytes(data))
        r = self.tovik("test", "bad.zip")
        self.assertEqual(r.code, 5, r)
        self.assertIn("d/sub/deeper/c.txt: bad CRC or damaged data", r.err)
        self.assertIn("1 of 4 entries failed", r.out)
        r = self.tovik("unzip", "-d", "out", "bad.zip")
        self.assertEqual(r.code, 5, r)
        self.assertFalse(os.path.exists(self.path("out/d/sub/deeper/c.txt")))
        self.assertTrue(os.path.exists(self.path("out/d/a.txt")))

    def test_unreadable_archives_exit_3(self):
        self.write("text.zip", b"hello, not an archive\n" * 50)
        self.write("cut.zip", self.read("t.zip")[:2000])
        cases = [("text.zip", "Not a valid zip file!"), ("missing.zip", "missing.zip: no such archive"),
                 ("d", "is a folder")]
        for command in ("list", "test", "unzip"):
            for name, text in cases:
                with self.subTest(command=command, name=name):
                    r = self.tovik(command, name)
                    self.assertEqual(r.code, 3, r)
                    self.assertIn(text, r.err)
            with self.subTest(command=command, name="cut.zip"):
                # Cut short: the first entries may be recovered, the run still fails.
                r = self.tovik(command, "cut.zip") if command != "unzip" else self.tovik(command, "-d", "cut", "cut.zip")
                self.assertIn(r.code, (1, 3, 5), r)
                self.assertIn("cut.zip", r.err)

    def test_list_columns_sorting_and_patterns(self):
        r = self.tovik("list", "t.zip")
        self.assertOk(r)
        lines = r.out.splitlines()
        self.assertEqual(lines[0], "Archive: t.zip")
        header = lines[1]
        self.assertEqual(header.split(), ["Length", "Method", "Size", "Cmpr", "Date", "Time", "CRC-32", "Name"])
        rows = lines[3:7]
        with zipfile.ZipFile(self.path("t.zip")) as z:
            for row in rows:
                cells = row.split()
                info = z.getinfo(cells[-1])
                self.assertEqual(int(cells[0]), info.file_size)
                self.assertEqual(int(cells[2]), info.compress_size)
                self.assertEqual(cells[6], "%08x" % info.CRC)
                self.assertEqual(cells[4], "%04d-%02d-%02d" % info.date_time[:3])
        self.assertIn("4 entries", lines[-1])

        def order(*options, patterns=()):
            r = self.tovik("list", *options, "t.zip", *patterns)
            self.assertOk(r)
            return [line.split()[-1] for line in r.out.splitlines()[3:-2]]

        self.assertEqual(order("--sort", "name"), ["d/a.txt", "d/empty", "d/sub/b.bin", "d/sub/deeper/c.txt"])
        self.assertEqual(order("--sort", "size"), ["d/sub/deeper/c.txt", "d/sub/b.bin", "d/a.txt", "d/empty"])
        self.assertEqual(order("--sort", "name", patterns=["*.txt"]), ["d/a.txt", "d/sub/deeper/c.txt"])
        r = self.tovik("list", "t.zip", "*.nothing")
        self.assertEqual(r.code, 1, r)
        self.assertIn("0 entries", r.out)

    def test_list_shows_comments_and_encryption_safely(self):
        with zipfile.ZipFile(self.path("c.zip"), "w") as z:
            z.comment = b"archive note"
            info = zipfile.ZipInfo("evil\x1b[2Jname.txt")
            info.comment = b"entry note\x1b]0;title\x07"
            z.writestr(info, "x")
        r = self.tovik("list", "c.zip")
        self.assertOk(r)
        self.assertNotIn("\x1b", r.out)
        self.assertIn("archive note", r.out)
        self.assertIn("    entry note?]0;title?", r.out)
        self.assertIn("evil?[2Jname.txt", r.out)
        self.write("pw", "pw\n")
        self.assertOk(self.tovik("zip", "--password-file", "pw", "e.zip", "d/a.txt"))
        r = self.tovik("list", "e.zip")
        self.assertIn("Defl:N*", r.out)
        self.assertIn("(* encrypted)", r.out)

    def test_every_reference_archive_is_handled_without_a_crash(self):
        vectors = os.environ.get("TOVIK_VECTORS") or os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "vectors")
        if not os.path.isdir(vectors):
            if os.environ.get("TOVIK_REQUIRE_ALL") == "1":
                self.fail("reference archives not found at " + vectors)
            self.skipTest("reference archives not found at " + vectors)
        archives = sorted(n for n in os.listdir(vectors) if n.endswith(".zip"))
        self.assertGreater(len(archives), 10)
        for name in archives:
            for command in (["list"], ["test"]):
                with self.subTest(archive=name, command=command[0]):
                    r = self.tovik(*command, os.path.join(vectors, name))
                    self.assertIn(r.code, (0, 1, 3, 4, 5), r)
                    if r.code:
                        self.assertTrue(r.err.strip(), r)


class TerminalTest(ToolTest):
    def test_progress_bar_only_on_a_terminal(self):
        self.write("big.txt", text_bytes(3000000, 5))
        run = self.on_terminal(["zip", "t.zip", "big.txt"])
        status, output = run.finish()
        self.assertEqual(status, 0, output)
        self.assertIn("100%", output)
        self.assertIn("] ", output)
        self.assertIn("t.zip: 1 file written", output)
        os.remove(self.path("t.zip"))
        r = self.tovik("zip", "t.zip", "big.txt")
        self.assertOk(r)
        self.assertNotIn("\r", r.err + r.out)
        run = self.on_terminal(["zip", "-q", "q.zip", "big.txt"])
        status, output = run.finish()
        self.assertEqual((status, output), (0, ""))

    def interrupt(self, args, delay=0):
        """Presses Ctrl-C once the tool has started on a 1 GiB file (sparse,
        so it costs no disk), long before it could finish."""
        with open(self.path("huge"), "wb") as f:
            f.truncate(1 << 30)
        run = self.on_terminal(args)
        self.assertTrue(run.pump(until="%", seconds=60), run.output)
        run.pump(seconds=delay)
        os.kill(run.process.pid, signal.SIGINT)
        return run.finish()

    def test_ctrl_c_leaves_no_archive(self):
        status, output = self.interrupt(["zip", "t.zip", "huge"])
        self.assertEqual(status, 7, output)
        self.assertIn("t.zip: interrupted", output)
        self.assertFalse(os.path.exists(self.path("t.zip")))

    def test_ctrl_c_leaves_no_parts_of_a_split_archive(self):
        # The first file fills several parts before the second is cut short.
        self.write("first.bin", random_bytes(20000, 3))
        status, output = self.interrupt(["zip", "--split", "4k", "t.zip", "first.bin", "huge"], delay=0.5)
        self.assertEqual(status, 7, output)
        self.assertEqual([n for n in os.listdir(self.dir) if n.startswith("t.")], [])

    def test_ctrl_c_keeps_the_old_archive(self):
        self.write("a.txt", "a")
        self.assertOk(self.tovik("zip", "t.zip", "a.txt"))
        before = self.read("t.zip")
        status, output = self.interrupt(["zip", "t.zip", "huge"])
        self.assertEqual(status, 7, output)
        self.assertEqual(self.read("t.zip"), before)
        self.assertEqual(self.engine_temp_files(), [])


def main():
    global TOVIK
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    TOVIK = os.path.abspath(sys.argv.pop(1))
    if not os.access(TOVIK, os.X_OK):
        print("not an executable: " + TOVIK, file=sys.stderr)
        return 2
    program = unittest.main(exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
