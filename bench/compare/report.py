"""Prints the benchmark's tables and the goals, from the figures of a run."""

import statistics


class Result:
    """One contender on one corpus."""

    def __init__(self, contender, entries):
        self.contender, self.entries, self.files = contender, entries, len(entries)
        self.rounds = 0  # timed runs wanted
        self.failed = None  # why it was not timed
        self.outcome = None  # check.Outcome of the checked run
        self.io = self.io_empty = None
        self.times, self.empty_times = [], []
        self.cpu, self.empty_cpu = [], []  # (user, system) CPU seconds of each run

    @property
    def timed(self):
        return not self.failed and bool(self.times)

    def per_file(self, startup_excluded=False):
        """Median seconds per file; with the start-up excluded, None when the
        difference is lost in the noise of starting the process."""
        total = statistics.median(self.times)
        if startup_excluded:
            total -= statistics.median(self.empty_times)
            if total <= 0:
                return None
        return total / self.files

    def cpu_per_file(self):
        """Median CPU seconds (user and system) per file, start-up excluded."""
        total = (statistics.median(u + s for u, s in self.cpu) -
                 statistics.median(u + s for u, s in self.empty_cpu))
        return max(total, 0.0) / self.files

    def system_share(self):
        """The kernel's share of the CPU time over all timed runs. The kernel
        splits a process's CPU time by sampling at each tick, so this is rough
        for short runs; the sum above is exact."""
        user = sum(u for u, _ in self.cpu)
        system = sum(s for _, s in self.cpu)
        return system / (user + system) if user + system > 0 else None

    def io_per_file(self, key):
        return max(self.io[key] - self.io_empty[key], 0) / self.files


def _ratio(a, b):
    """a / b, or None if either is unknown."""
    return a / b if a is not None and b else None


def _x(ratio):
    return "n/a" if ratio is None else "%.2fx" % ratio


def _ms(seconds):
    return "n/a" if seconds is None else "%.4f" % (seconds * 1e3)


def speed_table(results, ours):
    rows = [("tool", "files", "runs", "median s", "min-max s", "files/s", "ms/file",
             "ms/file*", "cpu ms*", "sys %", "ours is", "ours is*")]
    for r in results:
        if not r.timed:
            rows.append((r.contender.label, str(r.files), "failed: " + (r.failed or "not run")))
            continue
        pf, pfx = r.per_file(), r.per_file(True)
        row = [r.contender.label, str(r.files), str(len(r.times)),
               "%.4f" % statistics.median(r.times),
               "%.4f-%.4f" % (min(r.times), max(r.times)), "%.0f" % (1 / pf),
               _ms(pf), _ms(pfx), _ms(r.cpu_per_file()),
               "n/a" if r.system_share() is None else "%.0f" % (100 * r.system_share())]
        if ours and ours.timed:
            row += [_x(_ratio(pf, ours.per_file())), _x(_ratio(pfx, ours.per_file(True)))]
        else:
            row += ["-", "-"]
        rows.append(tuple(row))
    return rows


def io_table(results, ours):
    rows = [("tool", "read B/file", "written B/file", "reads/file", "writes/file",
             "start-up read B", "media moved", "media changed", "clean written",
             "replaced", "other tags changed", "same bytes as ours")]
    theirs = ours.outcome.hashes if ours and ours.outcome else {}
    for r in results:
        if r.io is None or r.outcome is None:
            continue
        o = r.outcome
        others = "%d" % o.other_tags_changed
        rows.append((r.contender.label, "%.0f" % r.io_per_file("rchar"),
                     "%.0f" % r.io_per_file("wchar"), "%.1f" % r.io_per_file("syscr"),
                     "%.1f" % r.io_per_file("syscw"), "%d" % r.io_empty["rchar"],
                     "%d" % o.media_moved, "%d" % o.media_changed, "%d" % o.clean_written,
                     "%d" % o.replaced, others,
                     "%d/%d" % (sum(theirs.get(n) == h for n, h in o.hashes.items()),
                                len(o.hashes)) if theirs else "-"))
    return rows


def print_table(rows, out):
    widths = [0] * max(len(r) for r in rows)
    for r in rows:
        if len(r) == len(widths):
            for i, cell in enumerate(r):
                widths[i] = max(widths[i], len(cell))
    for r in rows:
        if len(r) != len(widths):  # a failed row: name, files, reason
            out("  " + r[0].ljust(widths[0]) + "  " + r[1].rjust(widths[1]) + "  " + r[2])
            continue
        cells = [r[0].ljust(widths[0])] + [c.rjust(w) for c, w in zip(r[1:], widths[1:])]
        out("  " + "  ".join(cells))


def print_corpus(title, results, out):
    by_key = {r.contender.key: r for r in results}
    ours, lower = by_key.get("ours"), by_key.get("lower")
    out("")
    out(title)
    print_table(speed_table(results, ours), out)
    out("  * start-up excluded: (median time - median time with no files) / files;"
        " cpu: user and system CPU time, children included;")
    out("  sys %: the kernel's share of it (tick-sampled, rough for short runs).")
    out("  'ours is' = the tool's time per file / that of tarnwick-fold.")
    for bound in (by_key.get("safe"), lower):
        for r in (by_key.get("ours"), by_key.get("pass")):
            if r and r.timed and bound and bound.timed:
                out("  %s / %s throughput: %s (start-up excluded: %s)"
                    % (r.contender.label, bound.contender.label,
                       _x(_ratio(bound.per_file(), r.per_file())),
                       _x(_ratio(bound.per_file(True), r.per_file(True)))))
    out("")
    print_table(io_table(results, ours), out)
    out("  Bytes and calls per file are those of the run over the files less those of"
        " a run with no files.")
    out("  media moved/changed: files whose data after the header moved / whose bytes"
        " changed; clean written: files")
    out("  that needed nothing but were written (mtime or bytes); replaced: a new file"
        " took the old one's name;"
        " same bytes as ours: results byte-identical to ours'.")
    for r in results:
        if r.outcome and r.outcome.other_tag_names:
            out("  other tags changed by %s: %s"
                % (r.contender.label, ", ".join(sorted(r.outcome.other_tag_names))))
    for r in results:
        if r.outcome and not r.outcome.ok:
            for name, what in (r.outcome.wrong + r.outcome.unreadable)[:3]:
                out("  %s: %s: %s" % (r.contender.label, name, what))


OURS = (("ours", "tarnwick-fold"), ("pass", "batch pass"))


def goals(corpora):
    """(goal, figure, met) rows over every corpus: corpora maps name -> results.
    Each goal is judged for the command-line tool and for the batch pass alone."""
    rows = []
    for name, results in corpora.items():
        by_key = {r.contender.key: r for r in results}
        for key, who in OURS:
            ours = by_key.get(key)
            if not ours or not ours.timed:
                rows.append(("%s, %s: timed" % (name, who), "did not run or failed", False))
                continue
            pfx = ours.per_file(True)
            for other_key, need, what in (("safe", 0.9, ">= 0.9x safe bound throughput"),
                                          ("lower", 0.8, ">= 0.8x raw bound throughput"),
                                          ("taglib", 5, ">= 5x TagLib"),
                                          ("mutagen", 8, ">= 8x mutagen")):
                other = by_key.get(other_key)
                goal = "%s, %s: %s" % (name, who, what)
                if not other or not other.timed:
                    rows.append((goal, "%s not timed" % other_key, False))
                    continue
                ratio = _ratio(other.per_file(True), pfx)  # = ours' throughput / theirs
                rows.append((goal, _x(ratio), ratio is not None and ratio >= need))
            o = ours.outcome
            rows.append(("%s, %s: moves no media data" % (name, who),
                         "moved %d, changed %d" % (o.media_moved, o.media_changed),
                         o.media_moved == 0 and o.media_changed == 0))
            rows.append(("%s, %s: writes nothing for clean files" % (name, who),
                         "%d clean files written" % o.clean_written, o.clean_written == 0))
    small, large = corpora.get("small"), corpora.get("large")
    for key, who in OURS + (("safe", "safe bound"), ("lower", "raw bound"),) if small and large else ():
        s = next((r for r in small if r.contender.key == key and r.timed), None)
        l = next((r for r in large if r.contender.key == key and r.timed), None)
        if s and l:
            ratio = _ratio(l.per_file(True), s.per_file(True))
            met = None if key in ("safe", "lower") else ratio is not None and ratio <= 1.5
            rows.append(("%s: large files cost what small ones do (within 1.5x)" % who,
                         "%s vs %s ms/file: %s"
                         % (_ms(l.per_file(True)), _ms(s.per_file(True)), _x(ratio)), met))
    return rows


def print_goals(corpora, out, quick=False):
    out("")
    out("Goals (per-file times with start-up excluded):")
    if quick:
        out("  (a --quick smoke run: too few files and rounds for these to mean anything)")
    rows = goals(corpora)
    width = max(len(g) for g, _, _ in rows) if rows else 0
    fwidth = max(len(f) for _, f, _ in rows) if rows else 0
    for goal, figure, met in rows:
        out("  %s  %s  %s" % (goal.ljust(width), figure.ljust(fwidth), "for reference" if met is None else "met" if met else "MISSED"))
