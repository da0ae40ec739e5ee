# Headless script pieces the exit tests share (sourced, not run).
#   sign_in NAME   the title's Start, the sign-in as NAME (game speed 3,
#                  meanie speed 6, no mines) and the first calibration
#   level40        signed in as "qv", the meanies stopped and the level
#                  raised to 40 with the test keys, four cuts that clear
#                  61 %, then the ending's key and the farewell's

sign_in() {
  printf 'wait 3000\nkey Enter\nwait 500\ntype %s\nkey Enter\n' "$1"
  printf 'wait 300\ntype 3\nkey Enter\nwait 300\ntype 6\nkey Enter\n'
  printf 'wait 300\ntype n\nkey Enter\nwait 9000\n'
}

level40() {
  sign_in qv
  printf 'key Alt-Minus\nwait 200\n'
  for _ in $(seq 39); do printf 'key Alt-Equals\nwait 50\n'; done
  printf 'key Left\nwait 150\nkey Up\nwait 2000\n'
  printf 'key Right\nwait 100\nkey Down\nwait 2000\n'
  printf 'key Right\nwait 100\nkey Up\nwait 2000\n'
  printf 'key Right\nwait 1000\nkey Down\nwait 1500\nkey Left\nwait 108\n'
  printf 'key Alt-D\nwait 1300\nkey Up\nwait 88\nkey Right\nwait 2500\n'
  # The ending's key, then the farewell's.
  printf 'state ending.txt\nkey Enter\nwait 5000\nkey Enter\n'
}
