"""Runs one contender process and measures it: wall time from the start to its
exit, its CPU time, and its I/O counters from /proc/PID/io. The counters are
read while the process is a zombie (waitid with WNOWAIT), so they are final
and include every child it waited for (the kernel adds a reaped child's
counters to its parent's, as it does for the CPU time)."""

import os
import subprocess
import tempfile
import time

IO_FIELDS = ("rchar", "wchar", "syscr", "syscw")


class Run:
    def __init__(self, seconds, io, user, system, status, output):
        self.seconds, self.io, self.status, self.output = seconds, io, status, output
        self.user, self.system = user, system  # CPU seconds, children included


def _read_io(pid):
    io = {}
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            key, value = line.split(":")
            io[key] = int(value)
    return {k: io[k] for k in IO_FIELDS}


def run(cmd, cwd):
    with tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        proc = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.STDOUT)
        os.waitid(os.P_PID, proc.pid, os.WEXITED | os.WNOWAIT)
        seconds = time.perf_counter() - start
        io = _read_io(proc.pid)
        _, wait_status, usage = os.wait4(proc.pid, 0)
        proc.returncode = status = os.waitstatus_to_exitcode(wait_status)
        out.seek(0)
        output = out.read().decode("utf-8", "replace")
    return Run(seconds, io, usage.ru_utime, usage.ru_stime, status, output)
