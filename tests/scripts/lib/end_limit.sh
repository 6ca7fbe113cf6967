# How long the real-screen tests give the program to end after F10, shared by the window and the
# terminal tests. Sourced after the script has set `build`.

# The program's own end after F10 takes well under 50 ms. A sanitizer build's shutdown checks
# add to it: on a busy machine its ends took 74 to 101 ms, so it is given 200.
end_limit_ms=50
grep -qs '^HELIX16_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && end_limit_ms=200
