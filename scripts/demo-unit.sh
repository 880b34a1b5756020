# Sourced by the demo scripts: a simulated CV3200 on a pseudo-terminal and a demo firmware file.
# start_demo_unit WORKDIR CVSIM CVCTL: the unit's link is WORKDIR/cvunit, the file
# WORKDIR/ZN-CV3200-demo.znf; sim_pid names the simulator. stop_demo_unit ends it.
start_demo_unit() {
  local work=$1 cvsim=$2 cvctl=$3
  "$cvsim" --pty --link "$work/cvunit" --model CV3200 --restart-delay 1000 >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 50); do [ -e "$work/cvunit" ] && break; sleep 0.1; done
  echo "Simulated CV3200 on $(head -n1 "$work/sim.out") (link $work/cvunit)"
  head -c 65536 /dev/urandom >"$work/image.bin"
  "$cvctl" pack "$work/image.bin" --device ZN-CV3200 --firmware-version 3.00 --date "$(date +%Y-%m-%d)" \
    -o "$work/ZN-CV3200-demo.znf" >/dev/null
}

stop_demo_unit() {
  [ -n "${sim_pid:-}" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  return 0
}
