# Sourced: start_virtual_screen WIDTHxHEIGHT starts Xvfb on a display no other
# X server uses and exports DISPLAY; its process id is then in $virtual_screen.
# Xvfb picks the number itself (-displayfd): a number picked at random can be in
# use, and a chroot shares the host's abstract X sockets without its lock files.
start_virtual_screen() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  virtual_screen=$!
  local number
  read -r -t 30 number <"$fifo" || { rm -f "$fifo"; echo "Xvfb did not start" >&2; return 1; }
  rm -f "$fifo"
  export DISPLAY=:$number
}
