#!/usr/bin/env bash
# Boots the UEFI build of the setup driver under QEMU and OVMF (through
# scripts/run-qemu.sh) and checks what its serial console shows.
#
#   check-qemu-boot.sh BUILD_DIR
#
# Two boots on one variable store: the first runs the loader from the
# firmware's shell (the logo is shot while the prompt waits, then DEL is
# pressed, which makes the handshake ask for setup); the second
# starts from the boot options the first left, which the loader's boot
# manager headed with the OS stand-in. A third, on a fresh store, has the
# driver draw the toolkit's demo scene, whose screen is compared with the
# simulator's screenshot of the same scene, and then boots without a key. The
# fourth opens the graphical setup over the board's forms (the loader
# installs the board's setup drivers), shoots its first page, clicks a tab
# and leaves; the fifth types an asset tag, saves with F10 and Ok, and the
# store the reset leaves holds it.
#
# Each check is "check on|off present|absent PATTERN WHAT": an extended
# regular expression matched against the lines of a boot's serial console
# text. Checks marked off are parts that have not landed yet; switch one on
# when its part lands.
set -uo pipefail

[ $# -eq 1 ] || { echo "usage: check-qemu-boot.sh BUILD_DIR" >&2; exit 2; }
build=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$build/uefi/test-run
run_status=()
demo_qemu=$out/demo-qemu.png demo_sim=$out/demo-sim.png logo_shot=$out/logo.png
setup_shot=$out/setup-first.png click_shot=$out/setup-click.png
rm -f "$demo_qemu" "$demo_sim" "$logo_shot" "$setup_shot" "$click_shot"
# Setup takes the firmware's first mode 1024 pixels wide, which on OVMF is
# 1024 x 600; its pages are laid out for 1024 x 768 and scaled to the screen.
screen_w=1024 screen_h=600
# The tablet's absolute position of a point of the screen.
abs_move() {
  local x=$(( $1 * 32767 / screen_w )) y=$(( $2 * 32767 / screen_h ))
  printf 'qmp {"execute":"input-send-event","arguments":{"events":[{"type":"abs","data":{"axis":"x","value":%d}},{"type":"abs","data":{"axis":"y","value":%d}}]}}' "$x" "$y"
}
# The second menu tab of Advanced Mode, in the middle of its 120-pixel cell
# (at 95 on the page of 768 rows).
tab_x=224 tab_y=$(( 95 * screen_h / 768 ))
for boot in 1 2 3 4 5; do
  case $boot in
    1) extra=(--step "Boot logo [0-9]+x[0-9]+: Success|screendump $logo_shot -f png") ;;
    2) extra=(--vars "$out/boot1/vars.fd") ;;
    3) extra=(--demo-shot "$demo_qemu") ;;
    4) extra=(--step "Please press DEL or F2|sendkey delete"
              --step "Setup: the graphical setup runs at|wait 4; screendump $setup_shot -f png; $(abs_move $tab_x $tab_y); wait 1; mouse_button 1; wait 1; mouse_button 0; wait 3; screendump $click_shot -f png; sendkey esc; wait 1; sendkey ret") ;;
    5) extra=(--step "Please press DEL or F2|sendkey delete"
              --step "Setup: the graphical setup runs at|wait 4; sendkey shift-q; sendkey shift-e; sendkey shift-m; sendkey shift-u; sendkey ret; wait 1; sendkey f10; wait 2; sendkey ret") ;;
  esac
  "$root/scripts/run-qemu.sh" --build "$build" --no-build --out "$out/boot$boot" "${extra[@]}" --timeout 70
  run_status+=($?)
done
# The same scene in the simulator, shot before ESC.
"$build/sim/x900sim" --headless --demo --max-ms 100 --screenshot "$demo_sim" 2>/dev/null
text=$out/boot1/serial.txt

failed=0 passed=0 pending=0
check() {
  local state=$1 kind=$2 pattern=$3 what=$4
  if [ "$state" = off ]; then
    pending=$((pending + 1))
    return
  fi
  local found=0
  [ -f "$text" ] && grep -Eq -- "$pattern" "$text" && found=1
  if { [ "$kind" = present ] && [ $found = 1 ]; } || { [ "$kind" = absent ] && [ $found = 0 ]; }; then
    passed=$((passed + 1))
    echo "ok      $what"
  else
    failed=$((failed + 1))
    echo "FAILED  $what: /$pattern/ should be $kind"
  fi
}

driver='Fv\(2F3C18A5-B5D5-4A0B-9C0A-57CDBEF2E8B5\)/FvFile\(065E4AC0-0FD2-4DD9-933F-EEF8714E4129\)'
post='PostServicesProtocol \{8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF\}'

check on  present "^x900crttest: [1-9][0-9]* passed, 0 failed"       "the C library and the 2D stack pass their checks on the firmware"
check on  absent  "^x900crttest: FAILED"                              "no check of the C library fails"
check on  present "^x900loader: started on "                          "the firmware's shell runs the loader from the FAT drive"
check on  present "^x900loader: volume Fv\(2F3C18A5-.*\) installed"    "the loader builds and installs the driver's firmware volume"
check on  present "^x900loader: Console Control: the board's stand-in installed: Success" \
                                                                      "the loader gives the firmware the board's Console Control"
check on  present "^x900loader: LoadImage $driver: Success"           "the firmware loads the driver from that volume"
check on  present "device handle is the volume, file path is FvFile\(driver\), code type 3," \
                                                                      "the driver's Loaded Image names its volume and file (boot-service code)"
check on  present "^debug: X900Setup: image entry returned Success"   "the driver's debug log reaches the serial console"
check on  present "^debug: X900Setup: setup data blob Success, [1-9]" "the driver finds its setup data in its own firmware file"
check on  present "^debug: Setup strings registered: Success"         "the driver's strings reach it from its image's HII resource"
check on  present "^debug: Console protocols present \(mask 0xf\): starting the console" \
                                                                      "the driver starts its console"
check on  present "^x900loader: driver image entry returned Success"  "the driver's image entry returns success"
check on  present "^x900loader: Form Browser 2: the setup driver's"   "the driver replaces the firmware's form browser"
check on  present "^x900loader: boot option Boot0900 \(\\\\x900os.efi\) is first in BootOrder" \
                                                                      "the boot manager makes the OS stand-in the first boot option"
check on  present "^x900loader: $post found \(the setup driver's\): calling the end-of-POST handshake" \
                                                                      "the launcher finds the POST services and hands over"
check on  absent  "^x900loader: end-of-POST handshake returned "      "the end-of-POST handshake boots and never returns to the boot manager"
check on  present "Please press DEL or F2 to enter UEFI BIOS setting" "the POST prompt is shown"
check on  present "^x900loader: key-code keyboard: the board's stand-in installed: Success" \
                                                                      "the loader gives the firmware the board's key-code keyboard"
check on  present "^x900loader: read X900BootLogo.ffs: Success"    "the loader adds the board's boot logo file to the volume"
check on  present "^debug: Boot logo 640x320: Success"              "the driver draws the board's boot logo at POST"
check on  present "^x900os: started as the boot option"                "the handshake boots the first boot option"
check on  present "^x900os: ExitBootServices Success"                 "the driver lets the OS loader take the machine over"
check on  absent  "X900 runtime trap"                                 "no runtime trap"
# The handshake boots, so the stand-in ends the run and the loader never returns.
check off present "^x900loader: done: Success"                        "the loader ends cleanly and removes its volume"

# The screen while the prompt waits shows the logo: the board's orange, of
# which nothing else shows as much.
screen_check() {
  local png=$1 least=$2 what=$3 count=0
  [ -f "$png" ] && count=$(/usr/bin/convert "$png" -fuzz 12% -fill black +opaque '#E2452B' -fill white \
    -opaque '#E2452B' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0)
  if [ "${count:-0}" -ge "$least" ]; then
    passed=$((passed + 1))
    echo "ok      $what"
  else
    failed=$((failed + 1))
    echo "FAILED  $what: $count pixels of the logo's orange in $png, at least $least expected"
  fi
}
screen_check "$logo_shot" 1000 "the screen shows the board's boot logo"

# The next boot: the firmware's own boot manager takes the first option.
text=$out/boot2/serial.txt
check on  present "^BdsDxe: starting Boot0900 \"X900 OS stand-in\" from .*/\\\\x900os.efi" \
                                                                      "next boot: the firmware boots the option the boot manager made"
check on  present "^x900os: ExitBootServices Success; powering off"   "next boot: the OS stand-in takes the machine over"

text=$out/boot3/serial.txt
check on  present "^x900loader: the driver starts with the load option \"demo\"" "the loader's --demo reaches the driver"
check on  present "^debug: X900Setup: demo scene drawn in [1-9][0-9]* us; ESC ends it" \
                                                                      "the driver draws the toolkit's demo scene"
check on  present "^debug: X900Setup: demo scene ended by ESC"        "ESC ends the driver's demo scene"
check on  present "^debug: POST prompt .*: Success"                   "after the demo: the POST prompt is shown"
check on  absent  "^debug: RunSetup: "                                "after the demo: without a key setup is not asked for"
check on  present "^x900os: started as the boot option"                "after the demo: without a key the boot goes on"

text=$out/boot4/serial.txt
check on  present "^x900loader: USB HID pointer: interface [0-9]+, endpoint 0x8[0-9a-f], absolute X and Y" \
                                                                      "the loader finds QEMU's tablet through the USB stack"
check on  present "^x900loader: firmware pointer over USB: Success"   "the loader offers the firmware pointer protocol"
check on  present "^x900loader: board forms: 5 drivers installed: Success" \
                                                                      "the loader installs the board's setup drivers"
check on  absent  "^x900loader: board forms: .* refused"              "the board's drivers refuse no configuration"
check on  present "^debug: Setup: the graphical setup runs at ${screen_w}x${screen_h}" \
                                                                      "DEL at the prompt opens the graphical setup in the first 1024-wide mode"
check on  present "^debug: Setup: the graphical setup ends"           "ESC and Ok on Quit without saving leave the graphical setup"
check on  present "^x900os: ExitBootServices Success"                 "after setup the boot goes on"

# The main road: a string typed into the first form's asset tag, F10 lists
# it, Ok saves and resets; after the reset the value is in the variable store.
main_road=on
text=$out/boot5/serial.txt
check $main_road present "^debug: Setup: change Asset Tag \[\]->\[QEMU\]" "F10's Save & Exit popup lists the changed setting"
check $main_road present "^debug: Setup: saved; the machine resets"        "Ok saves every setup variable and asks for the reset"
check $main_road present "^debug: Setup: reset after setup"                "the machine resets after setup"
utf16() {
  local ascii=$1 i
  for ((i = 0; i < ${#ascii}; i++)); do printf '%02x00' "'${ascii:i:1}"; done
}
# The variable's name and, right after it in the store, its data: the value
# (QEMU's own texts hold "QEMU" too).
variable_in_vars() {
  local file=$1 name=$2 value=$3
  [ -f "$file" ] && od -An -tx1 -v "$file" | tr -d ' \n' | grep -q "$(utf16 "$name")0000$(utf16 "$value")0000"
}
if [ "$main_road" = off ]; then
  pending=$((pending + 1))
elif variable_in_vars "$out/boot5/vars.fd" AssetInfo QEMU; then
  passed=$((passed + 1))
  echo "ok      after the reset the saved setting is in the variable store"
else
  failed=$((failed + 1))
  echo "FAILED  after the reset the saved setting is in the variable store: no AssetInfo holding QEMU in $out/boot5/vars.fd"
fi

# The setup's screen: the menu tabs of the board's formsets, whose drivers
# the loader installs, and the version line.
pixels_of() {
  local png=$1 geometry=$2 colour=$3
  [ -f "$png" ] || { echo 0; return; }
  /usr/bin/convert "$png" -crop "$geometry" +repage -fuzz 20% -fill black +opaque "$colour" -fill white \
    -opaque "$colour" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
region_check() {
  local state=$1 what=$2 count=$3 least=$4
  if [ "$state" = off ]; then
    pending=$((pending + 1))
    return
  fi
  if [ "${count:-0}" -ge "$least" ]; then
    passed=$((passed + 1))
    echo "ok      $what"
  else
    failed=$((failed + 1))
    echo "FAILED  $what: $count pixels, at least $least expected"
  fi
}
# The tabs' row, at 81 to 110 on the page of 768 rows; the version line in
# the bottom 30 rows.
row_y=$(( 81 * screen_h / 768 )) row_h=$(( 29 * screen_h / 768 + 1 ))
tabs_row=749x${row_h}+44+${row_y}
clicked_tab=120x${row_h}+164+${row_y}
version_row=${screen_w}x30+0+$(( screen_h - 30 ))
region_check on "the setup's screen is the driver's: its version line is drawn" \
  "$(pixels_of "$setup_shot" $version_row '#A8B0B8')" 40
region_check on "the setup's first page shows the menu tabs' texts" "$(pixels_of "$setup_shot" $tabs_row '#FFFFFF')" 40
region_check on "the click moves the focus to the clicked tab" "$(pixels_of "$click_shot" $clicked_tab '#F2B700')" 20

# The driver's screen is the simulator's, pixel for pixel within a small tolerance.
if [ -f "$demo_qemu" ] && [ -f "$demo_sim" ] && "$build/tests/uefi/x900democmp" "$demo_qemu" "$demo_sim"; then
  passed=$((passed + 1))
  echo "ok      the demo scene under QEMU is the simulator's"
else
  failed=$((failed + 1))
  echo "FAILED  the demo scene under QEMU is the simulator's ($demo_qemu, $demo_sim)"
fi

# The fifth boot ends with setup's reset, which this machine takes as its end.
for boot in 1 2 3 4 5; do
  status=${run_status[$((boot - 1))]}
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok      boot $boot: the machine powers off by itself"
  else
    failed=$((failed + 1))
    echo "FAILED  boot $boot: the machine powers off by itself (run-qemu.sh exit status $status)"
  fi
done
echo "serial consoles: $out/boot1/serial.txt ... $out/boot5/serial.txt"
echo "$passed passed, $failed failed, $pending not yet switched on"
[ $failed -eq 0 ]
