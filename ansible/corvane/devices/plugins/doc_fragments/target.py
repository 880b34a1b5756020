# -*- coding: utf-8 -*-
# Where the units are and how cvctl reaches them: the options every module of the collection takes.
from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  port:
    description: The serial port of the unit, for example C(/dev/ttyACM0).
    type: str
  tcp:
    description:
      - Units over TCP/IP, each C(HOST) or C(HOST:PORT) (port 23 by default).
      - More than one address reaches each unit with its own connection.
    type: list
    elements: str
  all_serial:
    description: Every unit that answers on one of the host's serial ports.
    type: bool
    default: false
  rs232:
    description: The unit is on a plain RS-232 port (57600 baud) instead of USB.
    type: bool
    default: false
  timeout:
    description: Seconds to look for each unit.
    type: float
    default: 15.0
  jobs:
    description: At most this many units at a time.
    type: int
    default: 8
  cvctl:
    description: The cvctl program on the managed host.
    type: path
    default: cvctl
"""
