# Sourced by the scripts that need an X display of their own. start_x_display starts Xvfb on a
# display number no other X server holds, exports DISPLAY, and sets display_pid for the caller to
# end it.
start_x_display() {
  local display=$((100 + RANDOM % 800))
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
  done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  display_pid=$!
  export DISPLAY=:$display
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.2
  done
}
