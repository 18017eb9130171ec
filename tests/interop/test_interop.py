#!/usr/bin/env python3
"""Archives written by the engine, checked by other tools.

Every archive is written by the interop_zip helper, new and then updated, at
levels 0, 1, 6 and 9, from a tree with folders, empty files, incompressible
data and files over 64 KiB and over 1 MiB. Each must pass `unzip -t`,
`python3 -m zipfile -t` and `7z t`, and extract to the original bytes with
unzip, 7z, bsdtar and Python's zipfile. Encrypted archives must open with the
password in each tool and fail with a wrong one. Archives made by Info-ZIP
zip (extra fields, streamed entries with data descriptors) and by Python
(comments) are updated by the engine and must keep what they carried. Sets
of numbered blocks, named in the .z01 ... .zip scheme of split archives, must
test and extract with 7-Zip and join with `zip -s 0`.

A tool that is not installed is reported and its checks are skipped; with
TOVIK_REQUIRE_ALL=1 a missing tool fails the run instead.

    test_interop.py --helper PATH/TO/interop_zip [unittest options]
"""
import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

HELPER = None
REQUIRE_ALL = os.environ.get("TOVIK_REQUIRE_ALL") == "1"
PASSWORD = "s3cret pw"


def find_tool(*names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


TOOLS = {
    "zip": find_tool("zip"),
    "unzip": find_tool("unzip"),
    "7z": find_tool("7z", "7zz", "7za"),
    "bsdtar": find_tool("bsdtar"),
}


def need(tool):
    """The tool's path, or a skip (a failure under TOVIK_REQUIRE_ALL=1)."""
    if TOOLS[tool]:
        return TOOLS[tool]
    message = "%s is not installed: its checks did not run" % tool
    if REQUIRE_ALL:
        raise AssertionError(message + " (TOVIK_REQUIRE_ALL=1)")
    print("SKIPPED: " + message, file=sys.stderr)
    raise unittest.SkipTest(message)


def run(args, expect_ok=True):
    result = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=300)
    output = result.stdout.decode("utf-8", "replace")
    if expect_ok and result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (" ".join(args), result.returncode, output))
    return result.returncode, output


def run_in(folder, args):
    result = subprocess.run(args, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=300)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (" ".join(args), result.returncode,
                                                        result.stdout.decode("utf-8", "replace")))


def text_bytes(size, seed):
    rng = random.Random(seed)
    words = [b"archive ", b"entry ", b"deflate ", b"window ", b"the ", b"of ", b"header\n",
             b"folder ", b"data ", b"zip "]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words)
    return bytes(out[:size])


def random_bytes(size, seed):
    return random.Random(seed).randbytes(size)


# The tree every archive is made from: relative name -> content; folders
# end in "/".
FULL_TREE = {
    "empty.txt": b"",
    "small.txt": b"hello, archive\n",
    "emptydir/": None,
    "text/": None,
    "text/over64k.txt": text_bytes(70000, 1),
    "bin/": None,
    "bin/random.bin": random_bytes(200000, 2),
    "big/over1m.dat": text_bytes(700000, 3) + random_bytes(500000, 4),
    "deep/a/b/c.txt": b"x" * 5000,
}
# Encryption is checked on a smaller tree: Python decrypts in pure Python.
SMALL_TREE = {
    "empty.txt": b"",
    "small.txt": b"hello, archive\n",
    "sub/": None,
    "sub/over64k.txt": text_bytes(70000, 5),
    "sub/random.bin": random_bytes(30000, 6),
}
OLD_TIME = 1622548800  # 2021-06-01 12:00:00 UTC
NEW_TIME = 1654084800  # 2022-06-01 12:00:00 UTC


def lay_out(root, tree):
    for name, content in tree.items():
        path = os.path.join(root, name)
        if content is None:
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)
        os.utime(path, (OLD_TIME, OLD_TIME))


def write_archive(archive, level, password, root, names, block_size=0):
    paths = [os.path.join(root, n) for n in names]
    blocks = ["--blocks", str(block_size)] if block_size else []
    _, output = run([HELPER] + blocks + [archive, str(level), password or "-", root + "/"] + paths)
    return int(output.strip().splitlines()[-1])


class Interop(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tovik-interop-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def check_with_every_tool(self, archive, tree, password=None):
        """Tests and extracts the archive with each tool; compares the bytes."""
        for tool in ("unzip", "python", "7z", "bsdtar"):
            with self.subTest(tool=tool, archive=os.path.basename(archive)):
                out = tempfile.mkdtemp(dir=self.work)
                if tool == "unzip":
                    exe = need("unzip")
                    pw = ["-P", password] if password else []
                    _, listing = run([exe, "-t"] + pw + [archive])
                    self.assertIn("No errors detected", listing)
                    run([exe, "-o", "-q"] + pw + [archive, "-d", out])
                elif tool == "python":
                    if password:
                        with zipfile.ZipFile(archive) as z:
                            z.setpassword(password.encode())
                            self.assertIsNone(z.testzip())
                            z.extractall(out)
                    else:
                        run([sys.executable, "-m", "zipfile", "-t", archive])
                        with zipfile.ZipFile(archive) as z:
                            z.extractall(out)
                elif tool == "7z":
                    exe = need("7z")
                    pw = ["-p" + password] if password else []
                    _, listing = run([exe, "t"] + pw + [archive])
                    self.assertIn("Everything is Ok", listing)
                    run([exe, "x", "-y", "-o" + out] + pw + [archive])
                else:
                    exe = need("bsdtar")
                    pw = ["--passphrase", password] if password else []
                    run([exe, "-x"] + pw + ["-f", archive, "-C", out])
                self.assert_tree(out, tree)

    def assert_tree(self, out, tree):
        for name, content in tree.items():
            path = os.path.join(out, name)
            if content is None:
                self.assertTrue(os.path.isdir(path), name)
                continue
            self.assertTrue(os.path.isfile(path), name)
            with open(path, "rb") as f:
                data = f.read()
            self.assertEqual(len(data), len(content), name)
            self.assertEqual(hashlib.sha256(data).digest(), hashlib.sha256(content).digest(), name)

    def test_levels_new_and_updated(self):
        for level in (0, 1, 6, 9):
            root = os.path.join(self.work, "src%d" % level)
            tree = dict(FULL_TREE)
            lay_out(root, tree)
            archive = os.path.join(self.work, "level%d.zip" % level)
            self.assertEqual(write_archive(archive, level, None, root, list(tree)), len(tree))
            with zipfile.ZipFile(archive) as z:
                names = z.namelist()
                methods = {i.filename: i.compress_type for i in z.infolist()}
            self.assertEqual(names, list(tree))
            if level == 0:
                self.assertEqual(set(methods.values()), {0})
            else:
                self.assertEqual(methods["text/over64k.txt"], 8)
            self.check_with_every_tool(archive, tree)

            # The update: one file is newer than its entry, one is new, the
            # rest are not newer and must be carried over unchanged.
            changed = os.path.join(root, "small.txt")
            with open(changed, "wb") as f:
                f.write(b"changed content, longer than before\n")
            os.utime(changed, (NEW_TIME, NEW_TIME))
            tree["small.txt"] = b"changed content, longer than before\n"
            added = os.path.join(root, "text", "added.txt")
            with open(added, "wb") as f:
                f.write(text_bytes(90000, 7))
            tree["text/added.txt"] = text_bytes(90000, 7)
            self.assertEqual(write_archive(archive, level, None, root, ["small.txt", "bin/random.bin",
                                                                        "text/added.txt"]), 2)
            with zipfile.ZipFile(archive) as z:
                self.assertEqual(z.namelist(), list(FULL_TREE) + ["text/added.txt"])
            self.check_with_every_tool(archive, tree)

    def test_encrypted(self):
        for level in (0, 6):
            root = os.path.join(self.work, "enc%d" % level)
            lay_out(root, SMALL_TREE)
            archive = os.path.join(self.work, "enc%d.zip" % level)
            self.assertEqual(write_archive(archive, level, PASSWORD, root, list(SMALL_TREE)), len(SMALL_TREE))
            with zipfile.ZipFile(archive) as z:
                for info in z.infolist():
                    self.assertEqual(info.flag_bits & 1, 0 if info.filename.endswith("/") else 1, info.filename)
            self.check_with_every_tool(archive, SMALL_TREE, PASSWORD)

    def test_updates_archives_of_other_tools(self):
        root = os.path.join(self.work, "others")
        tree = {"a.txt": text_bytes(100000, 8), "b.txt": b"bee\n", "sub/": None,
                "sub/c.bin": random_bytes(20000, 9)}
        lay_out(root, tree)
        made = {}
        zip_exe = need("zip")
        made["zip"] = os.path.join(self.work, "by-zip.zip")
        run_in(root, [zip_exe, "-q", "-r", made["zip"], "a.txt", "b.txt", "sub"])
        # Written to a pipe, zip streams: bit 3 and a data descriptor per entry.
        made["zip-streamed"] = os.path.join(self.work, "by-zip-streamed.zip")
        with open(made["zip-streamed"], "wb") as out:
            subprocess.run("%s -q -fz- - a.txt b.txt sub/c.bin | cat" % zip_exe, shell=True, cwd=root,
                           stdout=out, check=True)
        made["python"] = os.path.join(self.work, "by-python.zip")
        with zipfile.ZipFile(made["python"], "w", zipfile.ZIP_DEFLATED) as z:
            z.comment = b"archive comment"
            for name in ("a.txt", "b.txt", "sub/c.bin"):
                # Only b.txt is older than its file, whatever the time zone.
                info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0) if name == "b.txt" else (2030, 1, 1, 0, 0, 0))
                info.comment = b"note on " + name.encode()
                z.writestr(info, tree[name], zipfile.ZIP_DEFLATED)

        for maker, archive in made.items():
            with self.subTest(made_by=maker):
                with zipfile.ZipFile(archive) as z:
                    before = {i.filename: i for i in z.infolist()}
                    comment = z.comment
                # b.txt is newer than its entry and replaced; new.txt is added.
                expected = {n: c for n, c in tree.items() if n in before}
                changed = os.path.join(root, "b.txt")
                with open(changed, "wb") as f:
                    f.write(b"bee, replaced\n")
                os.utime(changed, (NEW_TIME + 100, NEW_TIME + 100))
                expected["b.txt"] = b"bee, replaced\n"
                added = os.path.join(root, "new.txt")
                with open(added, "wb") as f:
                    f.write(text_bytes(70000, 10))
                expected["new.txt"] = text_bytes(70000, 10)
                self.assertEqual(write_archive(archive, 6, None, root, ["b.txt", "new.txt"]), 2)
                with zipfile.ZipFile(archive) as z:
                    after = {i.filename: i for i in z.infolist()}
                    self.assertEqual(z.comment, comment)
                self.assertEqual(list(after), list(before) + ["new.txt"])
                for name, info in before.items():
                    if name == "b.txt":
                        continue
                    self.assertEqual(after[name].extra, info.extra, name)
                    self.assertEqual(after[name].comment, info.comment, name)
                    self.assertEqual(after[name].flag_bits, info.flag_bits, name)
                    self.assertEqual(after[name].CRC, info.CRC, name)
                self.check_with_every_tool(archive, expected)

    def test_block_sets_read_as_split_archives(self):
        # Not 65536: `zip -s 0` joins sets of 64 KiB pieces of stored data
        # wrongly, its own ones too.
        for level, block_size in ((0, 70000), (6, 100000)):
            with self.subTest(level=level, block_size=block_size):
                root = os.path.join(self.work, "blocks%d" % level)
                tree = dict(FULL_TREE)
                lay_out(root, tree)
                folder = os.path.join(self.work, "set%d" % level)
                os.makedirs(folder)
                self.assertEqual(write_archive(os.path.join(folder, "set.zip"), level, None, root, list(tree),
                                               block_size), len(tree))
                blocks = sorted(n for n in os.listdir(folder) if n.startswith("set.0"))
                self.assertGreater(len(blocks), 3)
                for name in blocks:
                    self.assertLessEqual(os.path.getsize(os.path.join(folder, name)), block_size, name)
                # set.001 ... set.N become set.z01 ... set.zip.
                for i, name in enumerate(blocks, 1):
                    target = "set.zip" if i == len(blocks) else "set.z%02d" % i
                    os.rename(os.path.join(folder, name), os.path.join(folder, target))
                last = os.path.join(folder, "set.zip")
                seven = need("7z")
                _, listing = run([seven, "t", last])
                self.assertIn("Everything is Ok", listing)
                self.assertIn("Volumes = %d" % len(blocks), listing)
                out = tempfile.mkdtemp(dir=self.work)
                run([seven, "x", "-y", "-o" + out, last])
                self.assert_tree(out, tree)
                joined = os.path.join(self.work, "joined%d.zip" % level)
                run([need("zip"), "-q", "-s", "0", last, "--out", joined])
                self.check_with_every_tool(joined, tree)

    def test_wrong_password_fails(self):
        root = os.path.join(self.work, "wrong")
        lay_out(root, SMALL_TREE)
        archive = os.path.join(self.work, "wrong.zip")
        write_archive(archive, 6, PASSWORD, root, list(SMALL_TREE))
        with self.subTest(tool="unzip"):
            code, _ = run([need("unzip"), "-t", "-P", "not it", archive], expect_ok=False)
            self.assertNotEqual(code, 0)
        with self.subTest(tool="7z"):
            code, _ = run([need("7z"), "t", "-pnot it", archive], expect_ok=False)
            self.assertNotEqual(code, 0)
        with self.subTest(tool="bsdtar"):
            out = tempfile.mkdtemp(dir=self.work)
            code, _ = run([need("bsdtar"), "-x", "--passphrase", "not it", "-f", archive, "-C", out],
                          expect_ok=False)
            self.assertNotEqual(code, 0)
        with self.subTest(tool="python"):
            with zipfile.ZipFile(archive) as z:
                z.setpassword(b"not it")
                with self.assertRaises((RuntimeError, zipfile.BadZipFile, zlib.error)):
                    z.read("sub/over64k.txt")


def main():
    global HELPER
    parser = argparse.ArgumentParser()
    parser.add_argument("--helper", required=True)
    args, rest = parser.parse_known_args()
    HELPER = os.path.abspath(args.helper)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
