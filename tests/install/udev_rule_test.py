#!/usr/bin/env python3
"""udev_rule_test.py RULES_FILE - the packaged udev rule, read as udev reads it.

Every line must parse as udev rule syntax (KEY[{attribute}] operator "value", comma-separated,
with keys udev knows); then the rule runs against devices as udev describes them and must tag
exactly the printers with "uaccess". Where this udevadm has `verify`, it checks the file too.
"""
import fnmatch
import re
import shutil
import subprocess
import sys

MATCH_KEYS = {"ACTION", "DEVPATH", "KERNEL", "NAME", "SYMLINK", "SUBSYSTEM", "DRIVER", "KERNELS",
              "SUBSYSTEMS", "DRIVERS", "TAG", "TAGS", "TEST", "PROGRAM", "RESULT", "ENV", "ATTR",
              "ATTRS", "SYSCTL", "CONST"}
ASSIGN_KEYS = {"TAG", "NAME", "SYMLINK", "OWNER", "GROUP", "MODE", "ENV", "ATTR", "RUN", "LABEL",
               "GOTO", "IMPORT", "OPTIONS", "SECLABEL", "SYSCTL"}
PAIR = re.compile(r'\s*([A-Z]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"((?:[^"\\]|\\.)*)"\s*(,|$)')


def parse(text):
    rules = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        pairs, at = [], 0
        while at < len(line):
            match = PAIR.match(line, at)
            if not match:
                raise SystemExit(f"line {number}: not udev syntax at '{line[at:]}'")
            key, attribute, operator, value, _ = match.groups()
            known = MATCH_KEYS if operator in ("==", "!=") else ASSIGN_KEYS
            if key not in known:
                raise SystemExit(f"line {number}: udev has no key {key} for {operator}")
            if (key in ("ENV", "ATTR", "ATTRS")) != (attribute is not None):
                raise SystemExit(f"line {number}: {key} {'needs' if attribute is None else 'takes no'} {{name}}")
            pairs.append((key, attribute, operator, value))
            at = match.end()
        rules.append(pairs)
    return rules


def tags(rules, device):
    """The tags the rules add to a device: a dict of its properties (ENV{...} by name)."""
    added = set()
    for pairs in rules:
        matched = True
        for key, attribute, operator, value in pairs:
            if operator not in ("==", "!="):
                continue
            actual = device.get(attribute if key == "ENV" else key, "")
            hit = any(fnmatch.fnmatchcase(actual, pattern) for pattern in value.split("|"))
            matched = matched and (hit if operator == "==" else not hit)
        if matched:
            added |= {value for key, _, operator, value in pairs if key == "TAG" and operator == "+="}
    return added


def usb_device(interfaces):
    return {"SUBSYSTEM": "usb", "DEVTYPE": "usb_device", "KERNEL": "1-2", "ID_USB_INTERFACES": interfaces}


# (what, the device's properties, whether the seat's user gets it)
DEVICES = [
    ("a printer", usb_device(":070102:"), True),
    ("a printer with a second, vendor interface", usb_device(":070102:ff0000:"), True),
    ("a printer behind a storage interface", usb_device(":080650:070101:"), True),
    ("a keyboard", usb_device(":030101:"), False),
    ("a vendor interface of subclass 07", usb_device(":ff0701:"), False),
    ("a device of class 0a with subclass 07", usb_device(":0a0700:"), False),
    ("the printer's interface, not its device", {**usb_device(":070102:"), "DEVTYPE": "usb_interface"}, False),
    ("the USB printer driver's lp0", {"SUBSYSTEM": "usbmisc", "KERNEL": "lp0"}, True),
    ("the USB printer driver's lp12", {"SUBSYSTEM": "usbmisc", "KERNEL": "lp12"}, True),
    ("a HID device node of usbmisc", {"SUBSYSTEM": "usbmisc", "KERNEL": "hiddev0"}, False),
    ("a serial adapter", {"SUBSYSTEM": "tty", "KERNEL": "ttyUSB0"}, False),
    ("a sound card", {"SUBSYSTEM": "sound", "KERNEL": "lp0x"}, False),
]


def main():
    path = sys.argv[1]
    rules = parse(open(path, encoding="utf-8").read())
    failures = [f"{what}: {'not given' if expected else 'given'} to the seat's user"
                for what, device, expected in DEVICES if ("uaccess" in tags(rules, device)) != expected]
    udevadm = shutil.which("udevadm")
    if udevadm and subprocess.run([udevadm, "verify", "--help"], capture_output=True).returncode == 0:
        checked = subprocess.run([udevadm, "verify", path], capture_output=True, text=True)
        if checked.returncode != 0:
            failures.append(f"udevadm verify: {checked.stdout}{checked.stderr}")
    if failures:
        sys.exit("FAILED: " + "; ".join(failures))
    print("udev rule test passed")


if __name__ == "__main__":
    main()
