# The statistics as the real-screen tests read them back, shared by the window and the terminal
# tests. Sourced after the script has defined `fail`.

# The four statistics rows of a screen's 30 text rows ($1), each whole; $2 names the screen.
expect_statistics() {
  local text=$1 what=$2
  stats_row() { sed -n "$1p" <<<"$text"; }
  grep -qE '^FPS: *%?[0-9]+\.[0-9][0-9]' <<<"$(stats_row 1)" ||
    fail "$what: row 1 is not the frame rate: '$(stats_row 1)'"
  grep -qE '^PPS: *%?[0-9]+\.[0-9][0-9]' <<<"$(stats_row 2)" ||
    fail "$what: row 2 is not the circle rate: '$(stats_row 2)'"
  grep -q '^Press <F9> to hide statistics\.' <<<"$(stats_row 3)" ||
    fail "$what: row 3 is not the hint to hide: '$(stats_row 3)'"
  grep -qE '^Total frames drawn: [0-9]+  Total circles drawn: [0-9]+  Time: [0-9]+ seconds\.' \
    <<<"$(stats_row 29)" || fail "$what: row 29 is not the totals: '$(stats_row 29)'"
}

# Frames and seconds of a totals row ($1), as "frames seconds".
totals_of() { sed -nE 's/^Total frames drawn: ([0-9]+) .* Time: ([0-9]+) seconds\..*/\1 \2/p' <<<"$1"; }

# Two readings of the totals, at least 2 s apart, give 57 to 63 frames a second:
# $1 frames and $2 seconds at the first, $3 and $4 at the second.
expect_sixty_a_second() {
  local frames1=$1 seconds1=$2 frames2=$3 seconds2=$4 rate
  if [ -z "$frames1" ] || [ -z "$frames2" ] || [ $((seconds2 - seconds1)) -lt 2 ]; then
    fail "60 frames/s: row 29 not read twice 2 s apart ($frames1 at $seconds1 s, $frames2 at $seconds2 s)"
    return
  fi
  rate=$(awk -v f="$((frames2 - frames1))" -v s="$((seconds2 - seconds1))" 'BEGIN {printf "%.2f", f / s}')
  echo "60 frames/s: $((frames2 - frames1)) frames in $((seconds2 - seconds1)) s, $rate a second"
  awk -v r="$rate" 'BEGIN {exit !(r >= 57 && r <= 63)}' || fail "60 frames/s: $rate frames a second"
}
