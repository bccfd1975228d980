"""Starts the desktop entry "Fold with tarnwick-fold" on files as a file
manager does with Terminal=true: its Exec line split by the desktop entry
rules, %F replaced by the files, one argument each, and the command run with a
terminal (a pty) for its standard input and output; a key is pressed once it
asks for one."""

import os
import pty
import select
import subprocess
import time

PROMPT = b"Press any key to close this window."


def exec_arguments(entry_text):
    """The Exec key's arguments: the entry's string escapes undone, then
    split at blanks outside double quotes, a backslash inside quotes taking
    the next character as it is."""
    line = next(l for l in entry_text.splitlines() if l.startswith("Exec="))[5:]
    value, i = "", 0
    while i < len(line):
        if line[i] == "\\" and i + 1 < len(line):
            value += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(
                line[i + 1], "\\" + line[i + 1])
            i += 2
        else:
            value += line[i]
            i += 1
    arguments, current, quoted, started, i = [], "", False, False, 0
    while i < len(value):
        c = value[i]
        if quoted and c == "\\" and i + 1 < len(value):
            current += value[i + 1]
            i += 2
            continue
        if c == '"':
            quoted, started = not quoted, True
        elif c == " " and not quoted:
            if started:
                arguments.append(current)
            current, started = "", False
        else:
            current, started = current + c, True
        i += 1
    if started:
        arguments.append(current)
    return arguments


def launch(entry_path, files, map_path=lambda p: p, env=None, key=b"q", hold=0.5, timeout=60):
    """(exit status, everything it wrote to the terminal, whether it was still
    waiting `hold` seconds after asking for the key, when the key was pressed)."""
    with open(entry_path, encoding="utf-8") as f:
        arguments = exec_arguments(f.read())
    command = []
    for argument in arguments:
        command += list(files) if argument == "%F" else [argument]
    command[0] = map_path(command[0])
    master, slave = pty.openpty()
    process = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, env=env,
                               start_new_session=True, close_fds=True)
    os.close(slave)
    said, asked, waited = b"", None, False
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the terminal closed: the program ended
                    break
                if not chunk:
                    break
                said += chunk
            if asked is None and PROMPT in said:
                asked = time.monotonic()
            if asked is not None and not waited and time.monotonic() > asked + hold:
                waited = process.poll() is None
                try:
                    os.write(master, key)
                except OSError:
                    pass
                asked = float("inf")
            if process.poll() is not None and not ready:
                break
        status = process.wait(max(1, deadline - time.monotonic()))
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        os.close(master)
    return status, said.decode("utf-8", "replace"), waited


# Names a file manager may hand over: blanks and shell syntax that must stay
# text, and a leading dash that must not become an option.
HOSTILE_NAMES = ("a song; $(touch pwned) & `touch pwned`.wma", "-n.wma",
                 "it's \"quoted\" \\ $HOME.wma")


def check_folds_the_selection(test, entry, folder, copy_fixture, map_path=lambda p: p, env=None):
    """Starts the entry on three files named HOSTILE_NAMES in folder (made by
    copy_fixture(path)) and checks that it asked for a key, waited for it,
    and ended with 0; returns the paths and what it wrote."""
    paths = [os.path.join(folder, name) for name in HOSTILE_NAMES]
    for path in paths:
        copy_fixture(path)
    status, said, waited = launch(entry, paths, map_path=map_path, env=env)
    test.assertTrue(waited, said)
    test.assertEqual(status, 0, said)
    test.assertIn("changed 3", said)
    test.assertIn('Done. "tarnwick-fold --undo" undoes the latest run not yet undone.', said)
    test.assertEqual(sorted(os.listdir(folder)), sorted(HOSTILE_NAMES))
    return paths, said
