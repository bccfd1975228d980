"""Prints the benchmark's tables and the goals, from the figures of a run."""

import statistics


class Result:
    """One contender on one corpus."""

    def __init__(self, contender, files):
        self.contender, self.files = contender, files
        self.failed = None  # why it was not timed
        self.outcome = None  # check.Outcome of the checked run
        self.io = self.io_empty = None
        self.times, self.empty_times = [], []

    @property
    def timed(self):
        return not self.failed and bool(self.times)

    def per_file(self, startup_excluded=False):
        """Median seconds per file."""
        total = statistics.median(self.times)
        if startup_excluded:
            total = max(total - statistics.median(self.empty_times), 0.0)
        return total / self.files

    def io_per_file(self, key):
        return max(self.io[key] - self.io_empty[key], 0) / self.files


def _ratio(a, b):
    return a / b if b > 0 else float("inf")


def speed_table(results, ours):
    rows = [("tool", "files", "median s", "min-max s", "files/s", "ms/file", "ms/file*",
             "ours is", "ours is*")]
    for r in results:
        if not r.timed:
            rows.append((r.contender.label, str(r.files), "failed: " + (r.failed or "not run")))
            continue
        pf, pfx = r.per_file(), r.per_file(True)
        row = [r.contender.label, str(r.files), "%.4f" % statistics.median(r.times),
               "%.4f-%.4f" % (min(r.times), max(r.times)), "%.0f" % (1 / pf),
               "%.4f" % (pf * 1e3), "%.4f" % (pfx * 1e3)]
        if ours and ours.timed:
            row += ["%.2fx" % _ratio(pf, ours.per_file()),
                    "%.2fx" % _ratio(pfx, ours.per_file(True))]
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
    out("  * start-up excluded: (median time - median time with no files) / files."
        " 'ours is' = the tool's time per file / ours.")
    if ours and ours.timed and lower and lower.timed:
        out("  ours / lower bound throughput: %.2fx (start-up excluded: %.2fx)"
            % (_ratio(lower.per_file(), ours.per_file()),
               _ratio(lower.per_file(True), ours.per_file(True))))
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


def goals(corpora):
    """(goal, figure, met) rows over every corpus: corpora maps name -> results."""
    rows = []
    for name, results in corpora.items():
        by_key = {r.contender.key: r for r in results}
        ours = by_key.get("ours")
        if not ours or not ours.timed:
            rows.append(("%s: ours timed" % name, "ours did not run or failed", False))
            continue
        pfx = ours.per_file(True)
        for key, need, what in (("lower", 0.8, "ours >= 0.8x lower bound throughput"),
                                ("taglib", 5, "ours >= 5x TagLib"),
                                ("mutagen", 8, "ours >= 8x mutagen")):
            other = by_key.get(key)
            if not other or not other.timed:
                rows.append(("%s: %s" % (name, what), "%s not timed" % key, False))
                continue
            ratio = _ratio(other.per_file(True), pfx)  # = ours' throughput / theirs
            rows.append(("%s: %s" % (name, what), "%.2fx" % ratio, ratio >= need))
        o = ours.outcome
        rows.append(("%s: ours moves no media data" % name,
                     "moved %d, changed %d" % (o.media_moved, o.media_changed),
                     o.media_moved == 0 and o.media_changed == 0))
        rows.append(("%s: ours writes nothing for clean files" % name,
                     "%d clean files written" % o.clean_written, o.clean_written == 0))
    small, large = corpora.get("small"), corpora.get("large")
    if small and large:
        s = next((r for r in small if r.contender.key == "ours" and r.timed), None)
        l = next((r for r in large if r.contender.key == "ours" and r.timed), None)
        if s and l:
            ratio = _ratio(l.per_file(True), s.per_file(True))
            rows.append(("large files cost the same per file as small ones (within 1.5x)",
                         "%.4f ms vs %.4f ms per file: %.2fx"
                         % (l.per_file(True) * 1e3, s.per_file(True) * 1e3, ratio),
                         ratio <= 1.5))
    return rows


def print_goals(corpora, out):
    out("")
    out("Goals (per-file times with start-up excluded):")
    rows = goals(corpora)
    width = max(len(g) for g, _, _ in rows) if rows else 0
    for goal, figure, met in rows:
        out("  %s  %-34s %s" % (goal.ljust(width), figure, "met" if met else "MISSED"))
