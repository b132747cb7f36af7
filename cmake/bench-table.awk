# The closing table of `make bench`: one row per figure a benchmark reported through
# core/bench/support/BenchTargets.h (lines "quor-target|program|figure|min|median|max|goal|target|met|load").
# A figure is met only when its median is (worked out here again from the median and the target, so that
# no line decides it otherwise), and "at the edge" when the median lies within 5 % of the target.
BEGIN { FS = "|"; rows = 0; missed = 0 }
$1 == "quor-target" {
    rows++
    name[rows] = $2; figure[rows] = $3
    spread[rows] = $4 " / " $5 " / " $6
    target[rows] = $7 " " $8
    median = $5 + 0; goal = $8 + 0
    ok = ($7 == "at most") ? (median <= goal) : (median >= goal)
    edge = (median - goal <= 0.05 * (goal < 0 ? -goal : goal)) && (goal - median <= 0.05 * (goal < 0 ? -goal : goal))
    met[rows] = (ok ? "yes" : "NO") (edge ? ", at the edge" : "")
    load[rows] = ($10 == "") ? "-" : $10
    if (!ok) missed++
}
function width(column, header,   i, w) {
    w = length(header)
    for (i = 1; i <= rows; i++) if (length(column[i]) > w) w = length(column[i])
    return w
}
END {
    if (rows == 0) { print "No benchmark reported a target."; exit 0 }
    wn = width(name, "benchmark"); wf = width(figure, "figure")
    ws = width(spread, "min / median / max"); wt = width(target, "target"); wm = width(met, "met")
    fmt = "%-" wn "s  %-" wf "s  %-" ws "s  %-" wt "s  %-" wm "s  %s\n"
    printf "\n" fmt, "benchmark", "figure", "min / median / max", "target", "met", "load (1, 5, 15 min)"
    for (i = 1; i <= rows; i++) printf fmt, name[i], figure[i], spread[i], target[i], met[i], load[i]
    printf "\n%d of %d targets met (the median decides).\n", rows - missed, rows
}
