#!/usr/bin/env bash
# Boots the setup driver on real UEFI firmware: Debian's OVMF under QEMU with
# software emulation. A FAT drive made from the UEFI images folder holds the
# driver's firmware file, the loader and startup.nsh; the firmware's shell
# runs the loader, which loads the driver from a firmware volume, starts it
# and plays the boot manager, and the shell then powers the machine off.
#
# The run's files go to the output folder: serial.log (the serial console as
# sent), serial.txt (the same as plain text), screen.png (the screen when the
# run ended), debug.log (the firmware's debug port), vars.fd (the variable
# store the run leaves, which --vars gives to a next boot), qemu.log.
#
# Each --step 'PATTERN|COMMAND' waits, in order, until PATTERN (an extended
# regular expression) appears on the serial console after what the step
# before matched, then sends COMMAND to QEMU's monitor ("screendump F -f png",
# "sendkey delete", "mouse_button 1"); this is how a test looks at or drives
# the machine at a known moment. A COMMAND "qmp JSON" goes to QEMU's QMP
# socket instead, for what the monitor cannot say: the monitor moves only a
# relative mouse, so the board's USB tablet is placed with
# 'qmp {"execute":"input-send-event","arguments":{"events":[...abs...]}}'.
# A COMMAND "wait S" pauses S seconds, and "C1; C2" sends C1, then C2.
#
# The machine has a USB tablet on an xHCI controller: the board's pointer,
# which the loader offers to the driver.
#
# With --demo-shot FILE the loader is run with --demo: the driver draws the
# toolkit's demo scene first; once its debug log says the scene is drawn, the
# screen is saved to FILE and ESC ends the scene, and the boot goes on.
#
# Exit status: 0 the machine powered off by itself, 1 the time limit ended
# the run (the files are still collected), 2 usage error, 3 something the run
# needs is missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
esp=
out=
vars=
timeout=120
do_build=1
demo_shot=
steps=()
display=(-display none)

usage() {
  cat >&2 <<EOF
usage: scripts/run-qemu.sh [--build DIR] [--esp DIR] [--out DIR] [--vars FILE] [--timeout SECONDS] [--no-build]
                          [--window] [--demo-shot FILE] [--step 'PATTERN|COMMAND' ...]
  --build DIR      the build folder (default: build/); its uefi_images target is built first
  --esp DIR        the folder that becomes the FAT drive (default: BUILD/uefi/esp)
  --out DIR        where the run's files go (default: BUILD/uefi/run)
  --vars FILE      start from this variable store (a run's vars.fd, for its next boot) instead of OVMF's
  --timeout S      end the run after S seconds (default: 120)
  --no-build       use the images as they are
  --window         show the screen in a window instead of running without a display
  --demo-shot FILE run the driver's demo scene first; save its screen to FILE (PNG) once drawn, then ESC
  --step P|C       once the serial console shows P (after the previous step), send monitor command C (repeatable)
EOF
  exit 2
}

while [ $# -gt 0 ]; do
  case $1 in
    --build) [ $# -ge 2 ] || usage; build=$2; shift 2 ;;
    --esp) [ $# -ge 2 ] || usage; esp=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
    --vars) [ $# -ge 2 ] || usage; vars=$2; shift 2 ;;
    --timeout) [ $# -ge 2 ] || usage; timeout=$2; shift 2 ;;
    --no-build) do_build=0; shift ;;
    --window) display=(); shift ;;
    --demo-shot) [ $# -ge 2 ] || usage; demo_shot=$2; shift 2 ;;
    --step) [ $# -ge 2 ] && [[ $2 == *"|"* ]] || usage; steps+=("$2"); shift 2 ;;
    -h|--help) usage ;;
    *) echo "run-qemu: unknown argument '$1'" >&2; usage ;;
  esac
done
case $timeout in ''|*[!0-9]*) echo "run-qemu: --timeout needs whole seconds" >&2; usage ;; esac
esp=${esp:-$build/uefi/esp}
out=${out:-$build/uefi/run}

# A run that builds first also installs what is missing, as ./run.sh does.
[ "$do_build" = 0 ] || "$root/scripts/setup.sh"
missing() { echo "run-qemu: $1 (./scripts/setup.sh installs it)" >&2; exit 3; }
command -v qemu-system-x86_64 >/dev/null || missing "qemu-system-x86_64 is not installed"
command -v socat >/dev/null || missing "socat is not installed"
# The split firmware image: read-only code and a private copy of the variable store.
ovmf_code= ovmf_vars=
for pair in OVMF_CODE_4M.fd:OVMF_VARS_4M.fd OVMF_CODE.fd:OVMF_VARS.fd; do
  if [ -f "/usr/share/OVMF/${pair%%:*}" ] && [ -f "/usr/share/OVMF/${pair##*:}" ]; then
    ovmf_code=/usr/share/OVMF/${pair%%:*} ovmf_vars=/usr/share/OVMF/${pair##*:}
    break
  fi
done
[ -n "$ovmf_code" ] || missing "OVMF (the ovmf package) is not installed"
vars=${vars:-$ovmf_vars}
[ -f "$vars" ] || { echo "run-qemu: no variable store '$vars'" >&2; exit 2; }

if [ "$do_build" = 1 ]; then
  [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target uefi_images >/dev/null
fi
for f in x900loader.efi X900Setup.ffs startup.nsh; do
  [ -f "$esp/$f" ] || { echo "run-qemu: $esp/$f is missing (build the uefi_images target)" >&2; exit 3; }
done

# A socket path has a short length limit, so the monitor's lives in a
# temporary folder, which also holds the variable store while the output
# folder is made anew.
tmp=$(mktemp -d)
qemu=
# QEMU never outlives the script, also when the script is stopped.
trap '[ -z "$qemu" ] || kill "$qemu" 2>/dev/null || true; rm -rf "$tmp"' EXIT
trap 'exit 143' TERM INT
cp "$vars" "$tmp/vars.fd"
monitor=$tmp/monitor.sock
qmp=$tmp/qmp.sock

# A fresh copy of the drive's folder: the FAT drive is writable and the
# firmware may write to it; the build's folder stays as it was built.
rm -rf "$out"
mkdir -p "$out/drive"
cp "$esp"/* "$out/drive/"
[ -z "$demo_shot" ] || sed -i 's/^x900loader\.efi$/x900loader.efi --demo/' "$out/drive/startup.nsh"
mv "$tmp/vars.fd" "$out/vars.fd"

qemu-system-x86_64 -machine q35 -accel tcg -m 256 -smp 1 "${display[@]}" -nic none -no-reboot -no-shutdown \
  -drive if=pflash,format=raw,unit=0,readonly=on,file="$ovmf_code" \
  -drive if=pflash,format=raw,unit=1,file="$out/vars.fd" \
  -drive file=fat:rw:"$out/drive",format=raw,media=disk \
  -serial file:"$out/serial.log" \
  -debugcon file:"$out/debug.log" -global isa-debugcon.iobase=0x402 \
  -device qemu-xhci,id=xhci -device usb-tablet,bus=xhci.0 \
  -monitor unix:"$monitor",server,nowait -qmp unix:"$qmp",server,nowait \
  >"$out/qemu.log" 2>&1 &
qemu=$!

monitor_cmd() { printf '%s\n' "$1" | socat -t 2 - UNIX-CONNECT:"$monitor" 2>/dev/null || true; }
# QMP wants its capabilities negotiated on every connection.
qmp_cmd() {
  printf '%s\n%s\n' '{"execute":"qmp_capabilities"}' "$1" | socat -t 2 - UNIX-CONNECT:"$qmp" 2>/dev/null || true
}
step_cmd() {
  local rest=$1 one
  while [ -n "$rest" ]; do
    one=${rest%%;*}
    [ "$one" = "$rest" ] && rest= || rest=${rest#*;}
    one=${one# }
    case $one in
      "qmp "*) qmp_cmd "${one#qmp }" >/dev/null ;;
      "wait "*) sleep "${one#wait }" ;;
      ?*) monitor_cmd "$one" >/dev/null ;;
    esac
  done
}

# The machine stays (stopped) after it powers off, so its last screen can be
# taken; the monitor says when it has.
status=1
deadline=$((SECONDS + timeout))
shot_taken=0
step=0 consumed=0
# The next step's pattern is looked for in the serial text after the line the
# step before matched, so that a repeated message is not taken twice.
run_steps() {
  while [ $step -lt ${#steps[@]} ]; do
    local pattern=${steps[$step]%%|*} command=${steps[$step]#*|} line
    line=$(tail -n +$((consumed + 1)) "$out/serial.log" 2>/dev/null | tr -d '\r' | grep -aEn -m1 -- "$pattern" | cut -d: -f1 || true)
    [ -n "$line" ] || return 0
    consumed=$((consumed + line))
    step_cmd "$command"
    step=$((step + 1))
  done
}
while kill -0 "$qemu" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
  run_steps
  if [ -n "$demo_shot" ] && [ $shot_taken = 0 ] && grep -aq "demo scene drawn in" "$out/serial.log" 2>/dev/null; then
    monitor_cmd "screendump $demo_shot -f png" >/dev/null
    monitor_cmd "sendkey esc" >/dev/null
    shot_taken=1
  fi
  if [ -S "$monitor" ] && monitor_cmd "info status" | grep -q "shutdown"; then
    status=0
    break
  fi
  sleep 0.5
done
if kill -0 "$qemu" 2>/dev/null; then
  [ $status = 0 ] || echo "run-qemu: time limit of ${timeout}s reached; ending the run" >&2
  monitor_cmd "screendump $out/screen.png -f png" >/dev/null
  monitor_cmd "quit" >/dev/null
  for _ in $(seq 50); do kill -0 "$qemu" 2>/dev/null || break; sleep 0.1; done
  kill "$qemu" 2>/dev/null || true
else
  echo "run-qemu: QEMU ended before the machine powered off (see $out/qemu.log)" >&2
  status=1
fi
wait "$qemu" 2>/dev/null || true
if [ $step -lt ${#steps[@]} ]; then
  echo "run-qemu: step $((step + 1)) never came: '${steps[$step]%%|*}' not seen on the serial console" >&2
  status=1
fi

# The serial console carries the terminal's escape sequences; the text file
# has them removed and its lines end in "\n".
sed -E 's/\x1b\[[0-9;=?]*[A-Za-z]//g; s/\x1b[()][A-Za-z0-9]//g; s/\r//g' "$out/serial.log" >"$out/serial.txt"
echo "run-qemu: serial console in $out/serial.txt, screen in $out/screen.png" >&2
exit $status
