# How long the real-screen tests give the program to end after F10, shared by the window and the
# terminal tests. Sourced after the script has set `build`.

# The program's own end after F10 needs a small part of 50 ms. A sanitizer build's shutdown
# checks add to it and, on a busy machine, take it past that, so such a build is given four times
# as long.
end_limit_ms=50
grep -qs '^HELIX16_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" && end_limit_ms=200
