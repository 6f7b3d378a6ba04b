@echo -off
# Run by the firmware's shell from the FAT drive that scripts/run-qemu.sh makes:
# the C library's checks, then the loader loads and starts the setup driver,
# then the machine powers off.
fs0:
x900crttest.efi
x900loader.efi
reset -s
