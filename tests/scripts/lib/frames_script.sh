# frames_script COUNT FRAME...: the replay script that answers the prompt with COUNT and, at each
# FRAME (rising), writes the state, the raw screen and the view as FRAME.json, FRAME.raw and
# FRAME.png: what a build elsewhere is held to this machine's with.
frames_script() {
  local count=$1 done_frames=0 n
  shift
  echo "answer $count"
  for n in "$@"; do
    echo "frames $((n - done_frames))"
    done_frames=$n
    printf 'state %s.json\nattrs %s.raw\nview %s.png\n' "$n" "$n" "$n"
  done
}
