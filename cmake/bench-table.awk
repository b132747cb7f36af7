# The closing table of `make bench`: one row per figure a benchmark reported through
# core/bench/support/BenchTargets.h (lines "quor-target|program|figure|min|median|max|goal|target|met").
BEGIN { FS = "|"; rows = 0; missed = 0 }
$1 == "quor-target" {
    rows++
    name[rows] = $2; figure[rows] = $3
    spread[rows] = $4 " / " $5 " / " $6
    target[rows] = $7 " " $8; met[rows] = $9
    if ($9 != "yes") missed++
}
function width(column, header,   i, w) {
    w = length(header)
    for (i = 1; i <= rows; i++) if (length(column[i]) > w) w = length(column[i])
    return w
}
END {
    if (rows == 0) { print "No benchmark reported a target."; exit 0 }
    wn = width(name, "benchmark"); wf = width(figure, "figure")
    ws = width(spread, "min / median / max"); wt = width(target, "target")
    fmt = "%-" wn "s  %-" wf "s  %-" ws "s  %-" wt "s  %s\n"
    printf "\n" fmt, "benchmark", "figure", "min / median / max", "target", "met"
    for (i = 1; i <= rows; i++) printf fmt, name[i], figure[i], spread[i], target[i], met[i]
    printf "\n%d of %d targets met (the median decides).\n", rows - missed, rows
}
