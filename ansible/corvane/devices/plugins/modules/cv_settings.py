#!/usr/bin/python
# -*- coding: utf-8 -*-
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r"""
---
module: cv_settings
short_description: Ensure Corvane units' settings match a settings document
description:
  - Runs C(cvctl restore) on the managed host with a settings document (the JSON that
    C(cvctl backup) writes). Only the settings that differ are written, then read back.
  - The unit's network settings and its name are left alone unless I(with_network) or
    I(with_name) is set, so one room template fits every room.
  - In check mode nothing is written (C(cvctl restore --dry-run)); with C(--diff) the
    differences are shown setting by setting.
version_added: "1.10.0"
author:
  - Corvane Device Manager developers
extends_documentation_fragment:
  - corvane.devices.target
options:
  src:
    description: The settings document on the managed host.
    type: path
    required: true
  with_network:
    description: Also write the network settings (the unit restarts its network with them).
    type: bool
    default: false
  with_name:
    description: Also write the unit's name.
    type: bool
    default: false
  log:
    description: Keep the run's support log in this file.
    type: path
notes:
  - A document of the other model, of a newer schema or with a value out of range is refused
    before anything is sent (exit status 2).
"""

EXAMPLES = r"""
- name: Copy the room template
  ansible.builtin.copy:
    src: files/room-template.json
    dest: /var/tmp/room-template.json
    mode: "0644"

- name: Apply it to the room's unit
  corvane.devices.cv_settings:
    src: /var/tmp/room-template.json
    tcp: ["{{ unit_address }}"]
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
      description: Why the unit's settings were not all written; empty when they were.
      type: str
    result:
      description: >-
        cvctl's report: summary (C(unchanged), C(changed N), C(dry run: N writes)) and settings,
        each with its key, label, the unit's value, the file's value and what became of it.
      type: dict
rc:
  description: cvctl's exit status; for many units, the worst unit's.
  returned: always
  type: int
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.devices.plugins.module_utils.cvctl import (
    TARGET_ARGUMENT_SPEC, TARGET_MUTUALLY_EXCLUSIVE, fail_run, run_cvctl)


def unit_changes(unit):
    """The settings this run wrote, or in check mode would write; not those left out on purpose
    (the name and network unless asked for)."""
    settings = unit.get("result", {}).get("settings") or []
    return [s for s in settings if s.get("result", "").startswith("written") or s.get("result") == "would write"]


def difference(units):
    """Ansible's before/after texts, one line a setting and unit."""
    before, after = [], []
    for unit in units:
        for setting in unit_changes(unit):
            label = "%s: %s" % (unit.get("unit", "?"), setting.get("label", setting.get("key", "?")))
            before.append("%s = %s\n" % (label, setting.get("unit", "")))
            after.append("%s = %s\n" % (label, setting.get("file", "")))
    return {"before": "".join(before), "after": "".join(after)}


def main():
    arguments = dict(TARGET_ARGUMENT_SPEC)
    arguments.update(
        src=dict(type="path", required=True),
        with_network=dict(type="bool", default=False),
        with_name=dict(type="bool", default=False),
        log=dict(type="path"),
    )
    module = AnsibleModule(argument_spec=arguments, mutually_exclusive=TARGET_MUTUALLY_EXCLUSIVE,
                           supports_check_mode=True)
    params = module.params
    args = ["restore", params["src"]]
    if params["with_network"]:
        args.append("--with-network")
    if params["with_name"]:
        args.append("--with-name")
    if params["log"]:
        args += ["--log", params["log"]]
    if module.check_mode:
        args.append("--dry-run")
    run = run_cvctl(module, args)
    changed = any(unit_changes(u) for u in run.units)
    extra = {"diff": difference(run.units)} if module._diff else {}
    if run.rc != 0:
        fail_run(module, run, changed=changed, **extra)
    module.exit_json(changed=changed, units=run.units, rc=run.rc, **extra)


if __name__ == "__main__":
    main()
