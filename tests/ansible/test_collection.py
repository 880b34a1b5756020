#!/usr/bin/python3
"""The corvane.devices collection, run by Debian's ansible-core against simulated units on
loopback TCP, with the local connection. Each unit is a host of the inventory, as on a site
where every room's unit has its own entry."""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", "ansible", "corvane", "devices"))
ARGS = None


class SimUnit(object):
    """One cvsim on a free loopback port, with its trace in a file."""

    def __init__(self, workdir, name, model="CV3200", extra=()):
        self.trace = os.path.join(workdir, name + ".trace")
        self.state = os.path.join(workdir, name + ".state")
        self.process = subprocess.Popen(
            [ARGS.cvsim, "--tcp", "0", "--model", model, "--trace", self.trace, "--state", self.state,
             "--restart-delay", "50"] + list(extra),
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "tcp":
            raise RuntimeError("cvsim did not start: %r" % first)
        self.address = "127.0.0.1:" + first[1]

    def sent_commands(self):
        """The commands the unit received, in order."""
        with open(self.trace) as f:
            return [line.split(None, 2)[2].strip() for line in f if line.split()[1:2] == ["<-"]]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()


class CollectionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="cv-ansible-")
        built = os.path.join(cls.work, "built")
        cls.collections = os.path.join(cls.work, "collections")
        subprocess.run(["ansible-galaxy", "collection", "build", SOURCE, "--output-path", built],
                       check=True, stdout=subprocess.DEVNULL)
        tarball = [f for f in os.listdir(built) if f.endswith(".tar.gz")][0]
        subprocess.run(["ansible-galaxy", "collection", "install", "--offline", "-p", cls.collections,
                        os.path.join(built, tarball)], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        cls.units = []

    @classmethod
    def tearDownClass(cls):
        for unit in cls.units:
            unit.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def unit(self, name, **kwargs):
        unit = SimUnit(self.work, name, **kwargs)
        self.units.append(unit)
        return unit

    def environment(self):
        env = dict(os.environ)
        env.update({
            "ANSIBLE_COLLECTIONS_PATH": self.collections,
            "ANSIBLE_STDOUT_CALLBACK": "results_json",
            "ANSIBLE_CALLBACK_PLUGINS": os.path.join(HERE, "callback_plugins"),
            "ANSIBLE_LOCALHOST_WARNING": "false",
            "ANSIBLE_INVENTORY_UNPARSED_WARNING": "false",
            "ANSIBLE_PYTHON_INTERPRETER": "/usr/bin/python3",
            "ANSIBLE_LOCAL_TEMP": os.path.join(self.work, "tmp"),
            "ANSIBLE_HOME": os.path.join(self.work, "home"),
        })
        return env

    def play(self, units, tasks, extra=(), variables=None):
        """Runs tasks on one inventory host per unit; the json callback's result."""
        inventory = {"all": {"hosts": {}}}
        for name, unit in units.items():
            inventory["all"]["hosts"][name] = {"ansible_connection": "local", "cv_tcp": unit.address,
                                               "ansible_python_interpreter": "/usr/bin/python3"}
        inventory_path = os.path.join(self.work, "inventory.json")
        with open(inventory_path, "w") as f:
            json.dump(inventory, f)
        playbook = [{"hosts": "all", "gather_facts": False, "vars": dict(variables or {}),
                     "module_defaults": {"group/corvane.devices.all": {"cvctl": ARGS.cvctl, "timeout": 5}},
                     "tasks": tasks}]
        playbook_path = os.path.join(self.work, "play.json")
        with open(playbook_path, "w") as f:
            json.dump(playbook, f)
        done = subprocess.run(["ansible-playbook", "-i", inventory_path, playbook_path] + list(extra),
                              env=self.environment(), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            return json.loads(done.stdout)
        except ValueError:
            self.fail("ansible-playbook gave no json (exit %d): %s %s" % (done.returncode, done.stdout, done.stderr))

    @staticmethod
    def results(outcome, task_index=0):
        """The result of one task on each host."""
        return outcome["tasks"][task_index]["hosts"]

    def test_info_returns_each_units_identity(self):
        units = {"room1": self.unit("info1"), "room2": self.unit("info2", model="CV3100", extra=["--mode", "boot"])}
        outcome = self.play(units, [{"corvane.devices.cv_info": {"tcp": ["{{ cv_tcp }}"]}}])
        results = self.results(outcome)
        for name, model, mode in (("room1", "ZN-CV3200", "application"), ("room2", "ZN-CV3100", "boot loader")):
            self.assertFalse(results[name].get("failed"), results[name])
            self.assertFalse(results[name]["changed"])
            unit = results[name]["units"][0]
            self.assertEqual(unit["unit"], units[name].address)
            self.assertEqual(unit["result"]["deviceName"], model)
            self.assertEqual(unit["result"]["mode"], mode)
            self.assertEqual(unit["result"]["location"], "at " + units[name].address)

    def test_a_unit_that_does_not_answer_fails_with_the_tools_message(self):
        units = {"room1": self.unit("gone1")}
        units["room1"].stop()
        self.units.remove(units["room1"])
        outcome = self.play(units, [{"corvane.devices.cv_info": {"tcp": ["{{ cv_tcp }}"]}}])
        result = self.results(outcome)["room1"]
        self.assertTrue(result["failed"])
        self.assertEqual(result["rc"], 1)
        self.assertIn("cannot connect", result["msg"])
        self.assertNotIn("Traceback", json.dumps(result))

    def cvctl(self, unit, *args):
        return subprocess.run([ARGS.cvctl, "--tcp", unit.address, "--timeout", "5"] + list(args),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True).stdout

    def room_template(self):
        """A backup of a unit set up as the room template."""
        model = self.unit("template")
        self.cvctl(model, "set", "ir", "3", "7.5")
        self.cvctl(model, "set", "trigger", "all", "5.0")
        self.cvctl(model, "set", "unit-name", "TEMPLATE")
        path = os.path.join(self.work, "room-template.json")
        self.cvctl(model, "backup", "-o", path)
        return path

    @staticmethod
    def writes(unit):
        return [c for c in unit.sent_commands() if c.startswith(("(Save", "(App", "SETDATE"))]

    def test_settings_are_applied_once_and_check_mode_writes_nothing(self):
        template = self.room_template()
        units = {"room1": self.unit("set1"), "room2": self.unit("set2")}
        task = [{"corvane.devices.cv_settings": {"src": template, "tcp": ["{{ cv_tcp }}"]}}]

        checked = self.results(self.play(units, task, extra=["--check", "--diff"]))
        for name, unit in units.items():
            self.assertTrue(checked[name]["changed"], checked[name])
            self.assertIn("I/O 3 = +7.5", checked[name]["diff"]["after"])
            self.assertNotIn("TEMPLATE", checked[name]["diff"]["after"])  # the name stays the room's
            self.assertEqual(self.writes(unit), [], name)

        first = self.results(self.play(units, task))
        for name, unit in units.items():
            self.assertTrue(first[name]["changed"], first[name])
            self.assertEqual(first[name]["units"][0]["result"]["summary"], "changed 9")
            self.assertIn("(SaveIRO[3]<075>)", self.writes(unit))
        written = {name: len(self.writes(unit)) for name, unit in units.items()}

        again = self.results(self.play(units, task))
        for name, unit in units.items():
            self.assertFalse(again[name]["changed"], again[name])
            self.assertEqual(again[name]["units"][0]["result"]["summary"], "unchanged")
            self.assertEqual(len(self.writes(unit)), written[name], name)

    def firmware(self, version, device="ZN-CV3200"):
        image = os.path.join(self.work, "image.bin")
        with open(image, "wb") as f:
            f.write(bytes(range(256)) * 8)
        path = os.path.join(self.work, "%s-%s.znf" % (device, version))
        subprocess.run([ARGS.cvctl, "pack", image, "--device", device, "--firmware-version", version,
                        "--date", "2026-11-30", "-o", path], check=True, stdout=subprocess.DEVNULL)
        return path

    def test_firmware_is_flashed_once_and_check_mode_sends_nothing_after_identification(self):
        newer = self.firmware("2.13")
        units = {"room1": self.unit("fw1"), "room2": self.unit("fw2")}
        task = [{"corvane.devices.cv_firmware": {"path": newer, "tcp": ["{{ cv_tcp }}"]}}]
        self.cvctl(units["room1"], "info")
        identifying = set(units["room1"].sent_commands())

        checked = self.results(self.play(units, task, extra=["--check"]))
        for name, unit in units.items():
            self.assertTrue(checked[name]["changed"], checked[name])
            self.assertEqual(checked[name]["units"][0]["result"]["outcome"], "would update")
            self.assertLessEqual(set(unit.sent_commands()), identifying, name)

        first = self.results(self.play(units, task))
        for name, unit in units.items():
            self.assertTrue(first[name]["changed"], first[name])
            result = first[name]["units"][0]["result"]
            self.assertEqual((result["outcome"], result["previousVersion"], result["version"]),
                             ("updated", "2.10", "2.13"))
            self.assertIn("(DownFW)", unit.sent_commands())
        sent = {name: len(unit.sent_commands()) for name, unit in units.items()}

        again = self.results(self.play(units, task))
        for name, unit in units.items():
            self.assertFalse(again[name]["changed"], again[name])
            self.assertEqual(again[name]["units"][0]["result"]["outcome"], "up to date")
            self.assertLessEqual(set(unit.sent_commands()[sent[name]:]), identifying, name)

        older = self.results(self.play(units, [{"corvane.devices.cv_firmware": {
            "path": self.firmware("2.03"), "tcp": ["{{ cv_tcp }}"]}}]))
        self.assertTrue(older["room1"]["failed"])
        self.assertEqual(older["room1"]["rc"], 6)
        self.assertIn("older than the unit's 2.13", older["room1"]["msg"])

    def test_a_unit_of_the_other_model_fails_alone_with_the_tools_message(self):
        template = self.room_template()
        units = {"room1": self.unit("mixed1"), "room2": self.unit("mixed2", model="CV3100"),
                 "room3": self.unit("mixed3")}
        outcome = self.play(units, [{"corvane.devices.cv_settings": {"src": template, "tcp": ["{{ cv_tcp }}"]}},
                                    {"corvane.devices.cv_info": {"tcp": ["{{ cv_tcp }}"]}}])
        applied = self.results(outcome, 0)
        self.assertTrue(applied["room2"]["failed"])
        self.assertEqual(applied["room2"]["rc"], 2)
        self.assertIn("ZN-CV3200", applied["room2"]["msg"])
        self.assertNotIn("Traceback", json.dumps(applied["room2"]))
        self.assertEqual(self.writes(units["room2"]), [])
        # The failed room leaves the play; the others finish it.
        identified = self.results(outcome, 1)
        self.assertEqual(sorted(identified), ["room1", "room3"])
        self.assertEqual(outcome["stats"]["room2"]["failures"], 1)
        for name in ("room1", "room3"):
            self.assertTrue(applied[name]["changed"])
            self.assertEqual(outcome["stats"][name]["failures"], 0)

    def test_ansible_doc_shows_every_module(self):
        for module in ("cv_info", "cv_firmware", "cv_settings"):
            done = subprocess.run(["ansible-doc", "corvane.devices." + module], env=self.environment(),
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn("EXAMPLES", done.stdout)
            self.assertIn("RETURN VALUES", done.stdout)

    def test_the_example_playbook_reads(self):
        examples = os.path.join(HERE, "..", "..", "ansible", "examples")
        done = subprocess.run(["ansible-playbook", "--syntax-check", "-i", os.path.join(examples, "inventory.yml"),
                               os.path.join(examples, "site_a.yml")], env=self.environment(),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_ansible_test_sanity_offline(self):
        # The sanity tests that need nothing from the network; the others install linters with pip.
        tests = ["compile", "future-import-boilerplate", "metaclass-boilerplate", "shebang", "line-endings",
                 "no-assert", "no-smart-quotes", "use-argspec-type-path", "empty-init", "symlinks",
                 "action-plugin-docs", "no-basestring", "no-dict-iteritems", "no-get-exception",
                 "no-illegal-filenames", "no-main-display", "no-unicode-literals", "replace-urlopen",
                 "use-compat-six"]
        tree = os.path.join(self.work, "sanity", "ansible_collections", "corvane", "devices")
        shutil.copytree(SOURCE, tree)
        python = "%d.%d" % sys.version_info[:2]
        argv = ["ansible-test", "sanity", "--python", python]
        for test in tests:
            argv += ["--test", test]
        done = subprocess.run(argv, cwd=tree, env=self.environment(), stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertNotIn("ERROR", done.stdout)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--cvctl", required=True)
    parser.add_argument("--cvsim", required=True)
    ARGS, rest = parser.parse_known_args()
    if shutil.which("ansible-playbook") is None:
        sys.exit("ansible-playbook is missing: scripts/setup.sh installs ansible-core")
    ARGS.cvctl = os.path.abspath(ARGS.cvctl)
    ARGS.cvsim = os.path.abspath(ARGS.cvsim)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
