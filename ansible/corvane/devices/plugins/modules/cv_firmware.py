#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r"""
---
module: cv_firmware
short_description: Ensure Corvane units run the firmware of a .znf file
description:
  - Runs C(cvctl flash) on the managed host. A unit that already runs the file's version is left
    alone (C(changed=false)); an older file is refused unless I(allow_older) is set.
  - The file is on the managed host (copy it there first with M(ansible.builtin.copy)), or, with
    I(fetch), the newest file for the unit's model is downloaded on the managed host.
  - In check mode the units are identified and compared with the file, and nothing more is sent.
version_added: "1.10.0"
author:
  - Corvane Device Manager developers
extends_documentation_fragment:
  - corvane.devices.target
options:
  path:
    description: The firmware file (.znf) on the managed host.
    type: path
  fetch:
    description:
      - Download the newest firmware file for the unit's model instead of using I(path) (one unit
        a task). The file is kept in I(fetch_dir).
    type: bool
    default: false
  fetch_dir:
    description: Where a fetched file is kept on the managed host.
    type: path
    default: /var/tmp
  server:
    description: The download server for I(fetch) (https unless the address says C(http://)).
    type: str
  ca_file:
    description: Trust this certificate authority (PEM) for the download server.
    type: path
  allow_older:
    description: Flash a file older than the unit's firmware (refused otherwise, exit status 6).
    type: bool
    default: false
  log:
    description: Keep the run's support log (the whole conversation with the unit) in this file.
    type: path
notes:
  - Needs C(cvctl) on the managed host, and a user in the C(dialout) group for serial ports.
  - A unit that stops answering during the download stays in its boot loader; run the task again.
"""

EXAMPLES = r"""
- name: Copy the firmware to the PC beside the unit
  ansible.builtin.copy:
    src: files/ZN-CV3200-2.11.znf
    dest: /var/tmp/ZN-CV3200-2.11.znf
    mode: "0644"

- name: Ensure the room's unit runs 2.11
  corvane.devices.cv_firmware:
    path: /var/tmp/ZN-CV3200-2.11.znf
    tcp: ["{{ unit_address }}"]
    log: /var/log/corvane/{{ inventory_hostname }}-flash.log

- name: Ensure the unit on the USB port runs the newest firmware of the download server
  corvane.devices.cv_firmware:
    fetch: true
    port: /dev/ttyACM0
"""

RETURN = r"""
units:
  description: One entry per unit.
  returned: always
  type: list
  elements: dict
  contains:
    unit:
      description: The port or address of the unit.
      type: str
    exitCode:
      description: cvctl's exit status for this unit.
      type: int
    error:
      description: Why the unit was not updated; empty when all went well.
      type: str
    result:
      description: >-
        cvctl's report: outcome (C(updated), C(up to date), C(would update), C(would install an
        older version)), previousVersion, version and, after a download, bytes and seconds.
      type: dict
rc:
  description: cvctl's exit status; for many units, the worst unit's.
  returned: always
  type: int
path:
  description: The firmware file used.
  returned: always
  type: str
"""

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.devices.plugins.module_utils.cvctl import (
    TARGET_ARGUMENT_SPEC, TARGET_MUTUALLY_EXCLUSIVE, fail_run, is_fleet, run_cvctl)

CHANGING_OUTCOMES = ("updated", "would update", "would reinstall", "would install an older version")


def main():
    arguments = dict(TARGET_ARGUMENT_SPEC)
    arguments.update(
        path=dict(type="path"),
        fetch=dict(type="bool", default=False),
        fetch_dir=dict(type="path", default="/var/tmp"),
        server=dict(type="str"),
        ca_file=dict(type="path"),
        allow_older=dict(type="bool", default=False),
        log=dict(type="path"),
    )
    module = AnsibleModule(argument_spec=arguments,
                           mutually_exclusive=TARGET_MUTUALLY_EXCLUSIVE + [("path", "fetch")],
                           required_one_of=[("path", "fetch")],
                           supports_check_mode=True)
    params = module.params
    path = params["path"]
    if params["fetch"]:
        if is_fleet(params):
            module.fail_json(msg="fetch takes one unit a task; give each unit its own task or host")
        path = os.path.join(params["fetch_dir"], "corvane-firmware.znf")
        fetch = ["fetch", "-o", path]
        if params["server"]:
            fetch += ["--server", params["server"]]
        if params["ca_file"]:
            fetch += ["--ca-file", params["ca_file"]]
        run = run_cvctl(module, fetch)
        if run.rc != 0:
            fail_run(module, run, path=path)
    elif not os.path.isfile(path):
        module.fail_json(msg="%s: no such firmware file on the managed host" % path, path=path)

    args = ["flash", path]
    if params["allow_older"]:
        args.append("--allow-older")
    if params["log"]:
        args += ["--log", params["log"]]
    if module.check_mode:
        args.append("--dry-run")
    run = run_cvctl(module, args)
    changed = any(u.get("result", {}).get("outcome") in CHANGING_OUTCOMES for u in run.units)
    if run.rc != 0:
        fail_run(module, run, changed=changed, path=path)
    module.exit_json(changed=changed, units=run.units, rc=run.rc, path=path)


if __name__ == "__main__":
    main()
