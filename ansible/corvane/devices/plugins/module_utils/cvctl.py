# -*- coding: utf-8 -*-
# Runs cvctl on the managed host and turns its --json results and exit statuses into module
# results. Every module of the collection goes through here, so all of them name units, report
# failures and keep support logs alike.
from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json

# cvctl's exit statuses and what each means to a playbook.
EXIT_MEANINGS = {
    0: "done",
    1: "no unit answered",
    2: "usage or bad input; nothing was sent",
    3: "the link was lost or the unit did not answer",
    4: "file or download error",
    5: "the file is for the other model",
    6: "the file is older than the unit's firmware",
    130: "interrupted",
    143: "terminated",
}

# The options that say where the units are; every module takes them.
TARGET_ARGUMENT_SPEC = dict(
    port=dict(type="str"),
    tcp=dict(type="list", elements="str"),
    all_serial=dict(type="bool", default=False),
    rs232=dict(type="bool", default=False),
    timeout=dict(type="float", default=15.0),
    jobs=dict(type="int", default=8),
    cvctl=dict(type="path", default="cvctl"),
)
TARGET_MUTUALLY_EXCLUSIVE = [("port", "tcp", "all_serial")]


def target_arguments(params):
    """cvctl's global options for the units the task names."""
    args = ["--json", "--timeout", str(params["timeout"])]
    if params.get("port"):
        args += ["--port", params["port"]]
    if params.get("tcp"):
        args += ["--tcp", ",".join(params["tcp"])]
    if params.get("all_serial"):
        args.append("--all-serial")
    if params.get("rs232"):
        args.append("--rs232")
    if params.get("jobs"):
        args += ["--jobs", str(params["jobs"])]
    return args


def is_fleet(params):
    return bool(params.get("all_serial")) or len(params.get("tcp") or []) > 1


def where(params):
    if params.get("port"):
        return params["port"]
    if params.get("tcp"):
        return params["tcp"][0]
    return "the first unit found on a serial port"


class CvctlRun(object):
    """One run of cvctl: its exit status, its result per unit and its error text."""

    def __init__(self, rc, units, stderr, command):
        self.rc = rc
        self.units = units
        self.stderr = stderr
        self.command = command

    def failed_units(self):
        return [u for u in self.units if u.get("exitCode", 0) != 0]

    def message(self):
        failed = self.failed_units()
        if failed:
            return "; ".join("%s: %s" % (u.get("unit", "?"), u.get("error") or EXIT_MEANINGS.get(u.get("exitCode"), "failed"))
                             for u in failed)
        lines = [line[len("cvctl: "):] if line.startswith("cvctl: ") else line
                 for line in self.stderr.splitlines() if line.strip()]
        if lines:
            return lines[-1]
        return "cvctl exited with status %d (%s)" % (self.rc, EXIT_MEANINGS.get(self.rc, "unknown"))


def run_cvctl(module, command_args, check_rc_ok=(0,)):
    """Runs cvctl with the task's target options and command_args; never raises."""
    params = module.params
    # A missing tool is said as such, not as an errno.
    program = module.get_bin_path(params["cvctl"], required=True)
    argv = [program] + target_arguments(params) + list(command_args)
    # A list, never a shell line: a unit name or file name cannot change the command.
    rc, out, err = module.run_command(argv, check_rc=False)
    try:
        data = json.loads(out) if out.strip() else None
    except ValueError:
        data = None
    if is_fleet(params):
        units = data if isinstance(data, list) else []
    else:
        units = [{
            "unit": where(params),
            "exitCode": rc,
            "error": "" if rc in check_rc_ok else CvctlRun(rc, [], err, argv).message(),
            "result": data if isinstance(data, dict) else {},
        }]
    return CvctlRun(rc, units, err, argv)


def fail_run(module, run, **extra):
    module.fail_json(msg=run.message(), rc=run.rc, stderr=run.stderr, cmd=run.command, units=run.units, **extra)
