#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r"""
---
module: cv_info
short_description: Identify Corvane CV3100 and CV3200 units
description:
  - Runs C(cvctl info) on the managed host and returns what each unit says of itself.
  - Reaches one unit (I(port), one address in I(tcp), or the first unit on a serial port), a list
    of addresses, or every unit on the host's serial ports (I(all_serial)).
  - Never changes a unit.
version_added: "1.10.0"
author:
  - Corvane Device Manager developers
extends_documentation_fragment:
  - corvane.devices.target
notes:
  - Needs C(cvctl) (package corvane-device-manager) on the managed host, and a user in the
    C(dialout) group for serial ports.
  - Supports check mode; it changes nothing either way.
"""

EXAMPLES = r"""
- name: Identify the unit beside this PC
  corvane.devices.cv_info:
  register: unit

- name: Identify the units of the second floor
  corvane.devices.cv_info:
    tcp:
      - 192.168.0.239
      - 192.168.0.240:23
  register: floor
"""

RETURN = r"""
units:
  description: One entry per unit, in the order given.
  returned: always
  type: list
  elements: dict
  contains:
    unit:
      description: The port or address the unit was reached on.
      type: str
      sample: 192.168.0.239:23
    exitCode:
      description: cvctl's exit status for this unit (0 for a unit that answered).
      type: int
    error:
      description: Why the unit could not be read; empty when it was.
      type: str
    result:
      description: >-
        What the unit said of itself (deviceName, unitName, firmwareVersion, releaseDate, clock),
        the program it runs (mode, C(application) or C(boot loader)) and where it was found
        (location).
      type: dict
      sample: {"deviceName": "ZN-CV3200", "firmwareVersion": "2.10", "unitName": "ROOM 101",
               "mode": "application", "location": "at 192.168.0.239:23"}
rc:
  description: cvctl's exit status; for many units, the worst unit's.
  returned: always
  type: int
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.devices.plugins.module_utils.cvctl import (
    TARGET_ARGUMENT_SPEC, TARGET_MUTUALLY_EXCLUSIVE, fail_run, run_cvctl)


def main():
    module = AnsibleModule(argument_spec=dict(TARGET_ARGUMENT_SPEC),
                           mutually_exclusive=TARGET_MUTUALLY_EXCLUSIVE,
                           supports_check_mode=True)
    run = run_cvctl(module, ["info"])
    if run.rc != 0:
        fail_run(module, run)
    module.exit_json(changed=False, units=run.units, rc=run.rc)


if __name__ == "__main__":
    main()
