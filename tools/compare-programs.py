#!/usr/bin/env python3
"""Makes the programs that tools/compare-outputs.sh runs through two builds of pellowrin-convert.

compare-programs.py OUT_DIR COUNT SEED BATCH_SIZE JOBS [CORPUS_DIR]
compare-programs.py counts RECORD_DIR

Writes COUNT generated clsf programs (and, with CORPUS_DIR, the real CAM files as written and
with the edits the README describes) into OUT_DIR/p/<id>/, and for each batch of BATCH_SIZE
programs a manifest (JOBS processes make them) OUT_DIR/batches/<batch>.tsv, one program a line:

    id <TAB> kind <TAB> setup <TAB> options <TAB> files (separated by "|")

with "-" for no options or no files.
kind names what the program holds (a feature or the error it stops at), setup what the run
finds in its folder (see compare-outputs.sh), options the command-line options of both runs.
counts prints what a record of compare-outputs.sh holds: the programs of each kind and feature,
the exit statuses, and the outcomes, messages and warnings of the --json runs.

The same COUNT and SEED give the same bytes: every program draws from its own generator seeded
by SEED and its number, and nothing depends on the order of files on disk.
"""

import math
import multiprocessing
import os
import random
import sys

MAX_WORD = 99999.999

# ---------------------------------------------------------------------------------------------
# Numbers as the CAM system writes them, and some of the other forms the reader accepts.


def num(rng, v, style=None):
    """A coordinate with a decimal point."""
    if style is None:
        style = rng.choices(["4", "3", "6", "short"], [6, 3, 1, 1])[0]
    if style == "short":
        text = ("%.4f" % v).rstrip("0")
        if text in ("-0.", "-"):
            text = "0."
        if rng.random() < 0.3 and text.startswith("0."):
            text = text[1:]
        if rng.random() < 0.2 and not text.startswith("-"):
            text = "+" + text
        return text
    return "%.*f" % (int(style), v)


def integer_text(rng, v):
    """A whole number as USRSEQ/, FEDRAT/ and CUTCOM/ take it: with or without a decimal part."""
    form = rng.choices(["plain", "point", "frac"], [5, 2, 1])[0]
    if form == "plain":
        return str(v)
    if form == "point":
        return "%d.0" % v
    return "%d.%d" % (v, rng.randint(1, 9))


def point_text(rng, p, six=False, style=None):
    if style is None:
        style = rng.choices(["4", "3", "6", "short"], [6, 3, 1, 1])[0]
    text = ",".join(num(rng, c, style) for c in p)
    if six:
        text += rng.choice([",0.000000,0.000000,1.000000", ",0.0,0.0,1.0",
                            ",0.577350,0.577350,0.577350"])
    return text


# ---------------------------------------------------------------------------------------------
# Lines that are not converted.

IGNORED = [
    "TOOL PATH/CONTOUR_%d,TOOL,MILL_D%d",
    "TLDATA/MILL,%d.0000,0.0000,50.0000,0.0000,0.0000",
    "MSYS/0.0000,0.0000,0.0000,1.0000000,0.0000000,0.0000000,0.0000000,1.0000000,0.0000000",
    "$$ centerline data %d",
    "PAINT/COLOR,%d",
    "PAINT/PATH",
    "PAINT/SPEED,%d",
    "WCS/0.0,0.0,0.0,1.0,0.0,0.0,0.0,1.0,0.0",
]

UNUSED = [
    "SPINDL/RPM,%d,CLW",
    "COOLNT/ON",
    "COOLNT/OFF",
    "LOADTL/%d",
    "SELECT/TOOL,%d",
    "PPRINT/OPERATION %d",
    "INSERT/G04 P%d",
    "STOP",
    "OPSTOP",
    "$$ comment %d",
    "$$-> CUTTER/%d.000000",
    "CUTTER/%d.000000,0.000000",
    "DELAY/%d",
    "PARTNO/PART_%d",
    "MACHIN/MILL,%d",
    "AUTOPS",
    "CLRSRF/%d.0",
    "FEDRAT/%d.0",
    "FEDRAT/IPM,%d",
    "CUTCOM",
    "END",
    "FINI",
    "  GOTO/1.0,2.0,3.0",
    "goto/1.0,2.0,3.0",
    "rapid",
    " RAPID",
    "Circle/0,0,0",
    "GOHOME",
    "GOHOME/%d",
    "NURBS/%d",
    "KNOT/0.0,0.0,1.0",
    "CNTRL/1.0,2.0,3.0",
    "CYCLE/DRILL,%d.0,MMPM,100.0",
    "CYCLE/OFF",
    "GODLTA/0.0,0.0,%d.0",
    "MOVARC/1.0,2.0",
    "部品 %d の加工",
    "ÄNDERUNG/%d",
    "TAB\tWORD",
    "DEL\x7fWORD",
    "C1\u0085WORD",
    "WORD,WITH/COMMA",
    "SLASH/AFTER,COMMA",
]


def fill(rng, text):
    return "".join(part + (str(rng.randint(1, 999)) if i + 1 < len(text.split("%d")) else "")
                   for i, part in enumerate(text.split("%d")))


def ignored_line(rng):
    return fill(rng, rng.choice(IGNORED))


def unused_line(rng):
    return fill(rng, rng.choice(UNUSED))


# ---------------------------------------------------------------------------------------------
# A program: lines, and the state the converter is in after them.

PLANES = {
    # plane: (first, second, normal) axis indices as the converter pairs them
    "XY": (0, 1, 2),
    "ZX": (2, 0, 1),
    "YZ": (1, 2, 0),
}


class Program:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.pos = [0.0, 0.0, 0.0]
        self.state = "none"  # none, from, usrseq, rapid, goto, circle
        self.feed = 0
        self.comp = False  # compensation on (a D number is in force)
        self.pending = False  # a CUTCOM/ waits for its moving cutting GOTO/
        self.last_plane = "XY"
        self.features = set()

    def add(self, line):
        self.lines.append(line)

    def noise(self, chance=0.15):
        rng = self.rng
        while rng.random() < chance:
            r = rng.random()
            if r < 0.4:
                self.add(ignored_line(rng))
            elif r < 0.85:
                self.add(unused_line(rng))
                self.features.add("unused-words")
            else:
                self.add("")

    # The start statements.
    def start(self, six_from=False):
        rng = self.rng
        if rng.random() < 0.5:
            self.add(ignored_line(rng))
        if rng.random() < 0.3:
            self.add(ignored_line(rng))
        self.pos = [round(rng.uniform(-50, 50), 4), round(rng.uniform(-50, 50), 4),
                    round(rng.uniform(20, 150), 4)]
        self.add("FROM/" + point_text(rng, self.pos, six_from))
        self.state = "from"
        self.usrseq()

    def usrseq(self):
        rng = self.rng
        template = rng.randint(1, 4)
        program = rng.choice([1, 9999, rng.randint(1, 9999), 123])
        value = rng.randint(0, 9) if template == 4 else rng.choice([0, 800, rng.randint(1, 30000)])
        self.add("USRSEQ/%s,%s,%s" % (integer_text(rng, template), integer_text(rng, program),
                                     integer_text(rng, value)))
        self.features.add("usrseq-template-%d" % template)
        self.state = "usrseq"

    def move_to(self, p):
        self.pos = [round(c, 4) for c in p]

    def goto(self, p, six=False):
        """A GOTO/ to p; the position is then the point as written."""
        # Under compensation three decimals, as the NC words have: an arc's centre must lie in
        # the plane of the position the NC program has reached.
        text = point_text(self.rng, p, six, "3" if self.comp else None)
        self.pos = [float(v) for v in text.split(",")[:3]]
        self.add("GOTO/" + text)
        self.state = "goto"

    def comp_ready(self):
        """A cutting move, a feed, and the XY plane that compensation starts in."""
        self.ensure_cutting()
        if self.last_plane != "XY":
            self.arc("XY", "exact")

    def circle_here(self, plane="XY", negative=False, r=4.0):
        a, b, n = PLANES[plane]
        c = list(self.pos)
        c[a] += r
        self.circle(plane, negative, r, c)

    def before_position_error(self):
        """Something after which FEDRAT/, CUTCOM/ and CIRCLE/ may not stand: USRSEQ/, a RAPID
        or a CIRCLE/."""
        if self.state in ("none", "from"):
            self.start()
        if self.state == "usrseq":
            return
        if self.rng.random() < 0.5:
            self.add("RAPID")
        else:
            self.ensure_cutting()
            self.circle_here()

    def near(self, spread=20.0):
        rng = self.rng
        return [self.pos[i] + rng.uniform(-spread, spread) for i in range(3)]

    def rapid(self):
        rng = self.rng
        self.add("RAPID")
        p = self.near(60.0)
        self.goto(p, rng.random() < 0.4)
        self.features.add("rapid")

    def feedrate(self):
        rng = self.rng
        self.feed = rng.choice([10, 100, 250, 300, 1200, rng.randint(10, 5000)])
        self.add("FEDRAT/MMPM," + integer_text(rng, self.feed))
        self.features.add("feed")

    def cut(self, spread=15.0, axis_only=None):
        rng = self.rng
        p = self.near(spread)
        if axis_only is not None:
            p = list(self.pos)
            p[axis_only] += rng.choice([-1, 1]) * rng.uniform(0.5, spread)
        if rng.random() < 0.05:
            # A move that rounds to nothing writes nothing.
            p = [c + rng.choice([0.0, 0.0003, -0.0004]) for c in self.pos]
            self.features.add("zero-move")
        self.goto(p, rng.random() < 0.3)
        self.features.add("cut")

    def moving_cut(self):
        rng = self.rng
        p = self.near(10.0)
        p[0] = self.pos[0] + rng.choice([-1, 1]) * rng.uniform(1.0, 10.0)
        self.goto(p)

    def ensure_cutting(self):
        if self.state not in ("goto",):
            if self.state in ("usrseq", "from", "none"):
                self.rapid()
            else:
                self.cut()
        if self.feed == 0:
            self.feedrate()

    def circle(self, plane, negative, r, center, stated_r=None, axis_text=None):
        rng = self.rng
        a, b, n = PLANES[plane]
        axis = [0.0, 0.0, 0.0]
        axis[n] = -1.0 if negative else 1.0
        if axis_text is None:
            style = rng.choice(["%.6f", "%.1f", "%.7f"])
            axis_text = ",".join(
                ("-" + style % 0.0) if c == 0 and rng.random() < 0.05 else style % c for c in axis)
        if stated_r is None:
            stated_r = r
        self.add("CIRCLE/%s,%s,%s" % (point_text(rng, center, False, "3" if self.comp else None),
                                     axis_text, num(rng, stated_r, "4")))
        self.state = "circle"

    def arc(self, plane=None, variant=None):
        """A CIRCLE/ and the GOTO/ that ends its arc, valid in every variant named here."""
        rng = self.rng
        self.ensure_cutting()
        if plane is None:
            plane = "XY" if self.comp else rng.choice(["XY", "XY", "ZX", "YZ"])
        if variant is None:
            choices = ["exact", "exact", "exact", "off-radius-small", "off-radius-warn",
                       "off-plane-start", "off-plane-end", "centre-start", "centre-end",
                       "chords", "chords", "rounded"]
            if self.comp:
                choices = ["exact", "exact", "off-radius-small", "off-radius-warn", "off-plane-end",
                           "chords"]
            variant = rng.choice(choices)
        negative = rng.random() < 0.5
        a, b, n = PLANES[plane]
        if variant == "chords":
            r = rng.choice([10000.0, rng.uniform(10000.0, 99000.0), 12345.678])
            sweep = rng.uniform(0.0005, 0.02)
        else:
            r = rng.choice([rng.uniform(0.5, 60.0), rng.uniform(0.01, 0.5), rng.uniform(60, 9999)])
            sweep = rng.uniform(max(0.05, 0.01 / r), 2 * math.pi - 0.05)
        start_angle = rng.uniform(-math.pi, math.pi)
        if rng.random() < 0.1:
            start_angle = rng.choice([0.0, math.pi / 2, math.pi, -math.pi / 2])
        centre = list(self.pos)
        centre[a] = self.pos[a] - r * math.cos(start_angle)
        centre[b] = self.pos[b] - r * math.sin(start_angle)
        centre = [round(c, 4) for c in centre]
        stated = r
        # Both directions: an axis along the plane's normal turns clockwise (G02), against it
        # counter-clockwise (G03).
        end_angle = start_angle + (sweep if negative else -sweep)
        end = list(self.pos)
        end[a] = centre[a] + r * math.cos(end_angle)
        end[b] = centre[b] + r * math.sin(end_angle)
        if variant == "off-radius-small":
            stated = r + rng.choice([-1, 1]) * rng.uniform(0.0001, 0.009)
        elif variant == "off-radius-warn":
            stated = r + rng.choice([-1, 1]) * rng.uniform(0.011, min(0.5, r * 0.5))
        elif variant == "off-plane-start":
            centre[n] = round(self.pos[n] + rng.choice([-1, 1]) * rng.uniform(0.001, 5.0), 4)
            end[n] = centre[n]
        elif variant == "off-plane-end":
            end[n] = self.pos[n] + rng.choice([-1, 1]) * rng.uniform(0.001, 5.0)
        elif variant == "centre-start":
            centre = list(self.pos)
            centre[n] = self.pos[n]
            end = self.near(10.0)
        elif variant == "centre-end":
            end = list(centre)
        elif variant == "rounded":
            # An end a few ten-thousandths off the circle, as four-decimal CAM output is.
            end[a] += rng.uniform(-0.0004, 0.0004)
            end[b] += rng.uniform(-0.0004, 0.0004)
        if variant == "chords" and rng.random() < 0.3:
            end[n] = self.pos[n] + rng.uniform(-2.0, 2.0)
        self.circle(plane, negative, r, centre, stated)
        self.goto(end, rng.random() < 0.2)
        # Only an arc block sets the plane; an arc that became chords or a straight move may
        # leave it, so any arc outside the XY plane counts.
        if variant == "exact" or plane != "XY":
            self.last_plane = plane
        self.features.add("arc-%s" % plane)
        self.features.add("arc-%s" % ("ccw" if negative else "cw"))
        self.features.add("arc-" + variant)

    def comp_block(self):
        """CUTCOM/LEFT or RIGHT, a contour of lines and XY arcs, CUTCOM/OFF and its move."""
        rng = self.rng
        self.comp_ready()
        side = rng.choice(["LEFT", "RIGHT"])
        d = rng.choice([0, 1, 2, rng.randint(1, 400)])
        tail = rng.choice(["", "", "", ",XYPLAN"])
        self.add("CUTCOM/%s,%s%s" % (side, integer_text(rng, d), tail))
        self.features.add("cutcom-" + side.lower())
        self.comp = True
        self.moving_cut()
        for _ in range(rng.randint(1, 6)):
            self.noise(0.1)
            r = rng.random()
            if r < 0.45:
                self.cut(10.0)
            elif r < 0.8:
                self.arc("XY")
            else:
                self.feedrate()
        self.add("CUTCOM/OFF")
        self.features.add("cutcom-off")
        self.moving_cut()
        self.comp = False

    def body(self, steps):
        rng = self.rng
        for _ in range(steps):
            self.noise()
            r = rng.random()
            if r < 0.10 and not self.comp:
                self.rapid()
            elif r < 0.18 and self.state == "goto":
                self.feedrate()
            elif r < 0.50:
                self.ensure_cutting()
                self.cut()
            elif r < 0.85:
                self.arc()
            elif r < 0.95:
                self.comp_block()
            else:
                self.ensure_cutting()
                self.cut(axis_only=rng.randint(0, 2))

    def end(self, end_of_path=True):
        if end_of_path:
            self.add("END-OF-PATH")
        else:
            self.features.add("no-end-of-path")


# ---------------------------------------------------------------------------------------------
# The errors: each put into a valid program where the converter is in the state it needs.


def err_line_start(p, rng):
    p.add(rng.choice(["/", ",", "/GOTO/1.0,2.0,3.0", ",RAPID", "/ comment"]))


def err_from_twice(p, rng):
    p.add("FROM/" + point_text(rng, p.pos))


def err_usrseq_position(p, rng):
    p.add("USRSEQ/2,123,800")


def err_rapid_position(p, rng):
    p.add("RAPID")
    p.add("RAPID")


def err_rapid_after_circle(p, rng):
    p.ensure_cutting()
    p.circle_here(rng.choice(list(PLANES)), rng.random() < 0.5)
    p.add("RAPID")


def err_rapid_cutcom(p, rng):
    p.comp_ready()
    p.add("CUTCOM/%s,%d" % (rng.choice(["LEFT", "RIGHT"]), rng.randint(0, 99)))
    p.moving_cut()
    if rng.random() < 0.5:
        p.add("CUTCOM/OFF")
    p.add("RAPID")


def err_rapid_trailing(p, rng):
    if p.state in ("none", "from"):
        p.start()
    p.add(rng.choice(["RAPID ", "RAPID,", "RAPID/", "RAPID\t", "RAPIDO"]))


def err_goto_position(p, rng):
    if p.state in ("none", "from"):
        p.start()
    p.add("GOTO/" + point_text(rng, p.near()))


def err_goto_no_feed(p, rng):
    p.add("GOTO/" + point_text(rng, p.near()))


def err_goto_number(p, rng):
    p.ensure_cutting()
    bad = rng.choice([
        "GOTO/1.0,2.0", "GOTO/1,2,3", "GOTO/1.0,x,2.0", "GOTO/", "GOTO/1.0,2.0,", "GOTO/1.0,,3.0",
        "GOTO/1.0.0,2.0,3.0", "GOTO/1e3,2.0,3.0", "GOTO/1.0,2.0,3.0 ", "GOTO/--1.0,2.0,3.0",
        "GOTO/%s.0,0.0,0.0" % ("1" + "0" * 100),
        "GOTO/%s,%s,%s" % (num(rng, p.pos[0] + 100000.5, "4"), num(rng, p.pos[1], "4"),
                           num(rng, p.pos[2], "4")),
        "GOTO/%s,%s,%s" % (num(rng, p.pos[0], "4"), num(rng, p.pos[1] - 123456.0, "4"),
                           num(rng, p.pos[2], "4")),
    ])
    p.add(bad)


def err_fedrat_position(p, rng):
    p.before_position_error()
    p.add("FEDRAT/MMPM,300")


def err_fedrat_number(p, rng):
    p.ensure_cutting()
    p.add(rng.choice(["FEDRAT/MMPM,", "FEDRAT/MMPM,abc", "FEDRAT/MMPM,1e3", "FEDRAT/MMPM,300,",
                      "FEDRAT/MMPM,3000000000", "FEDRAT/MMPM, 300", "FEDRAT/MMPM,300x"]))


def err_fedrat_small(p, rng):
    p.ensure_cutting()
    p.add("FEDRAT/MMPM," + rng.choice(["9", "9.99", "0", "-100", "1", "-0.5"]))


def err_cutcom_twice(p, rng):
    p.comp_ready()
    p.add("CUTCOM/LEFT,1")
    if rng.random() < 0.5:
        p.add("GOTO/" + point_text(rng, p.pos))  # moves nothing
    p.add(rng.choice(["CUTCOM/OFF", "CUTCOM/RIGHT,2", "CUTCOM/LEFT,1"]))


def err_cutcom_position(p, rng):
    p.before_position_error()
    p.add("CUTCOM/LEFT,1")


def err_cutcom_option(p, rng):
    p.ensure_cutting()
    p.add(rng.choice(["CUTCOM/LEFT", "CUTCOM/RIGHT", "CUTCOM/ON", "CUTCOM/left,1", "CUTCOM/",
                      "CUTCOM/LEFT 1", "CUTCOM/XYPLAN"]))


def err_cutcom_off_trailing(p, rng):
    p.ensure_cutting()
    p.add(rng.choice(["CUTCOM/OFF,1", "CUTCOM/OFF ", "CUTCOM/OFF,XYPLAN", "CUTCOM/OFFSET"]))


def err_cutcom_plane(p, rng):
    p.ensure_cutting()
    p.arc(rng.choice(["ZX", "YZ"]), "exact")
    for _ in range(rng.randint(0, 3)):
        p.cut()
    p.add("CUTCOM/%s,1" % rng.choice(["LEFT", "RIGHT"]))


def err_cutcom_already_on(p, rng):
    p.comp_ready()
    p.add("CUTCOM/LEFT,%d" % rng.randint(0, 9))
    p.moving_cut()
    p.cut()
    p.add("CUTCOM/%s,%d" % (rng.choice(["LEFT", "RIGHT"]), rng.randint(0, 9)))


def err_cutcom_number(p, rng):
    p.comp_ready()
    p.add(rng.choice(["CUTCOM/LEFT,XYPLAN", "CUTCOM/RIGHT,XYPLAN", "CUTCOM/LEFT,", "CUTCOM/LEFT,abc",
                      "CUTCOM/RIGHT,1x", "CUTCOM/LEFT,,1", "CUTCOM/LEFT,9999999999"]))


def err_cutcom_negative(p, rng):
    p.comp_ready()
    p.add("CUTCOM/%s,%s" % (rng.choice(["LEFT", "RIGHT"]), rng.choice(["-1", "-5.5", "-0.9x"])))


def err_comp_open_end(p, rng):
    p.comp_ready()
    p.add("CUTCOM/%s,%d" % (rng.choice(["LEFT", "RIGHT"]), rng.randint(0, 9)))
    p.moving_cut()
    for _ in range(rng.randint(0, 4)):
        p.cut()
    if rng.random() < 0.5:
        p.add("CUTCOM/OFF")  # without the move that ends it
    p.noise(0.3)
    p.add("END-OF-PATH")
    return "end"


def err_circle_position(p, rng):
    p.before_position_error()
    p.add("CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,5.0")


def err_circle_after_cutcom(p, rng):
    p.comp_ready()
    p.add(rng.choice(["CUTCOM/LEFT,1", "CUTCOM/RIGHT,3"]))
    if rng.random() < 0.4:
        p.add("GOTO/" + point_text(rng, p.pos))  # moves nothing: the CUTCOM/ still waits
    p.circle("XY", False, 4.0, [p.pos[0] + 4.0, p.pos[1], p.pos[2]])


def err_circle_no_feed(p, rng):
    p.circle(rng.choice(list(PLANES)), rng.random() < 0.5, 4.0,
             [p.pos[0] + 4.0, p.pos[1], p.pos[2]])


def err_circle_number(p, rng):
    p.ensure_cutting()
    far = [p.pos[0] + rng.choice([-1, 1]) * 100500.0, p.pos[1], p.pos[2]]
    p.add(rng.choice([
        "CIRCLE/1.0,2.0,3.0,0.0,0.0,1.0", "CIRCLE/1,2,3,0,0,1,5", "CIRCLE/1.0,2.0,3.0,0.0,0.0,1.0,r",
        "CIRCLE/", "CIRCLE/1.0,2.0,3.0,0.0,0.0,1.0,5.0,", "CIRCLE/1.0,2.0,3.0,0.0,0.0,1.0,5.0 ",
        "CIRCLE/%s,0.0,0.0,1.0,100500.0" % point_text(rng, far),
    ]))


def err_circle_radius(p, rng):
    p.ensure_cutting()
    p.circle(rng.choice(list(PLANES)), False, 1.0, [p.pos[0] + 1.0, p.pos[1], p.pos[2]],
             stated_r=rng.choice([0.0, -5.0, -0.0001, -0.0]))


def err_circle_oblique(p, rng):
    p.ensure_cutting()
    axis = rng.choice(["0.0,0.6,0.8", "0.0,0.0,0.999999", "1.0,1.0,0.0", "0.0,0.0,0.0",
                       "0.000001,0.0,1.0", "0.577350,0.577350,0.577350", "0.0,0.0,2.0"])
    p.circle("XY", False, 5.0, [p.pos[0] + 5.0, p.pos[1], p.pos[2]], axis_text=axis)


def err_circle_comp_plane(p, rng):
    p.comp_ready()
    p.add("CUTCOM/LEFT,1")
    p.moving_cut()
    plane = rng.choice(["ZX", "YZ"])
    a, b, n = PLANES[plane]
    c = list(p.pos)
    c[a] += 5.0
    p.circle(plane, False, 5.0, c)


def err_circle_comp_start_centre(p, rng):
    p.comp_ready()
    p.add("CUTCOM/RIGHT,2")
    p.moving_cut()
    p.circle("XY", rng.random() < 0.5, 5.0, list(p.pos))


def err_circle_comp_start_off_plane(p, rng):
    p.comp_ready()
    p.add("CUTCOM/LEFT,2")
    p.moving_cut()
    p.circle("XY", rng.random() < 0.5, 5.0, [p.pos[0] + 5.0, p.pos[1], p.pos[2] + 1.5])


def err_circle_comp_end_centre(p, rng):
    p.comp_ready()
    p.add("CUTCOM/LEFT,2")
    p.moving_cut()
    c = [p.pos[0] + 5.0, p.pos[1], p.pos[2]]
    p.circle("XY", rng.random() < 0.5, 5.0, c)
    p.add("GOTO/" + point_text(rng, c))


def err_full_circle(p, rng):
    p.ensure_cutting()
    plane = rng.choice(list(PLANES))
    a, b, n = PLANES[plane]
    c = list(p.pos)
    c[a] += 5.0
    p.circle(plane, rng.random() < 0.5, 5.0, c)
    end = list(p.pos)
    end[a] += rng.choice([0.0, 0.0004, -0.0003])
    p.add("GOTO/" + point_text(rng, end))


def err_arc_off_circle_chords(p, rng):
    p.ensure_cutting()
    plane = rng.choice(list(PLANES))
    a, b, n = PLANES[plane]
    r = rng.uniform(10000.0, 90000.0)
    c = list(p.pos)
    c[a] -= r
    off = rng.choice(["start", "end"])
    stated = r + (rng.uniform(0.02, 3.0) if off == "start" else 0.0)
    p.circle(plane, rng.random() < 0.5, r, c, stated)
    angle = 0.001
    end = list(p.pos)
    end[a] = c[a] + r * math.cos(angle)
    end[b] = c[b] + r * math.sin(angle)
    if off == "end":
        end[a] += rng.uniform(0.05, 2.0)
    p.add("GOTO/" + point_text(rng, end))


def err_arc_end_word(p, rng):
    p.ensure_cutting()
    plane = rng.choice(list(PLANES))
    a, b, n = PLANES[plane]
    c = list(p.pos)
    c[a] += 5.0
    p.circle(plane, False, 5.0, c)
    end = list(p.pos)
    end[a] = c[a]
    end[b] = c[b] + 5.0
    end[n] += rng.choice([-1, 1]) * 100200.0
    p.add("GOTO/" + point_text(rng, end))


# Errors of the start statements: their program begins differently.
def start_error(p, rng, kind):
    for _ in range(rng.randint(0, 4)):
        p.add(ignored_line(rng) if rng.random() < 0.6 else unused_line(rng))
    pos = [round(rng.uniform(-50, 50), 4), round(rng.uniform(-50, 50), 4), 100.0]
    p.pos = pos
    if kind == "from-number":
        p.add(rng.choice(["FROM/0,0,100", "FROM/0.0,0.0", "FROM/a,b,c", "FROM/", "FROM/0.0,,1.0",
                          "FROM/1.0,2.0,3.0x", "FROM/%s.0,0.0,0.0" % ("9" * 101)]))
    elif kind == "usrseq-number":
        p.add("FROM/" + point_text(rng, pos))
        p.add(rng.choice(["USRSEQ/2,123", "USRSEQ/2,0,800", "USRSEQ/2,10000,800", "USRSEQ/2,123,-1",
                          "USRSEQ/4,-5,-3", "USRSEQ/4,12,10", "USRSEQ/a,1,1", "USRSEQ/",
                          "USRSEQ/2,123,800,", "USRSEQ/2,123,3000000000", "USRSEQ/1,9999.9,-0.5x"]))
    elif kind == "usrseq-template":
        p.add("FROM/" + point_text(rng, pos))
        p.add("USRSEQ/%s,123,800" % rng.choice(["0", "5", "-1", "0.9", "4.99e", "40", "5.0"]))
    elif kind == "usrseq-position":
        choice = rng.randint(0, 2)
        if choice == 0:
            p.add("USRSEQ/2,123,800")
        else:
            p.add("FROM/" + point_text(rng, pos))
            p.add("USRSEQ/2,123,800")
            if choice == 2:
                p.add("RAPID")
                p.add("GOTO/" + point_text(rng, pos))
            p.add("USRSEQ/3,1,1")
    elif kind == "no-start":
        # The CAM system's plain output: motion before any start statement.
        if rng.random() < 0.3:
            p.add("FROM/" + point_text(rng, pos, True))
        p.add(rng.choice(["RAPID", "GOTO/1.0,2.0,3.0", "FEDRAT/MMPM,300", "CUTCOM/LEFT,1",
                          "CIRCLE/0.0,0.0,0.0,0.0,0.0,1.0,5.0"]))
        if rng.random() < 0.5:
            p.add("GOTO/1.0,2.0,3.0")
        if rng.random() < 0.3:
            p.add("USRSEQ/2,1,1")  # further on: not a plain CAM file


# Errors in the body: (kind, function, prefix state needed).
BODY_ERRORS = [
    ("line-start", err_line_start),
    ("from-twice", err_from_twice),
    ("usrseq-twice", err_usrseq_position),
    ("rapid-position", err_rapid_position),
    ("rapid-after-circle", err_rapid_after_circle),
    ("rapid-under-cutcom", err_rapid_cutcom),
    ("rapid-trailing-text", err_rapid_trailing),
    ("goto-number", err_goto_number),
    ("fedrat-position", err_fedrat_position),
    ("fedrat-number", err_fedrat_number),
    ("fedrat-below-10", err_fedrat_small),
    ("cutcom-twice", err_cutcom_twice),
    ("cutcom-position", err_cutcom_position),
    ("cutcom-option", err_cutcom_option),
    ("cutcom-off-trailing-text", err_cutcom_off_trailing),
    ("cutcom-plane", err_cutcom_plane),
    ("cutcom-already-on", err_cutcom_already_on),
    ("cutcom-number", err_cutcom_number),
    ("cutcom-negative", err_cutcom_negative),
    ("cutcom-open-at-end", err_comp_open_end),
    ("circle-position", err_circle_position),
    ("circle-after-cutcom", err_circle_after_cutcom),
    ("circle-number", err_circle_number),
    ("circle-radius-not-positive", err_circle_radius),
    ("circle-oblique-axis", err_circle_oblique),
    ("circle-plane-under-cutcom", err_circle_comp_plane),
    ("circle-start-on-centre-under-cutcom", err_circle_comp_start_centre),
    ("circle-start-off-plane-under-cutcom", err_circle_comp_start_off_plane),
    ("circle-end-on-centre-under-cutcom", err_circle_comp_end_centre),
    ("full-circle", err_full_circle),
    ("arc-off-circle-chords", err_arc_off_circle_chords),
    ("arc-end-word-too-large", err_arc_end_word),
]

# Errors that need a program without a feed yet: after the start and a rapid move.
EARLY_ERRORS = [
    ("goto-position", err_goto_position),
    ("goto-without-feed", err_goto_no_feed),
    ("circle-without-feed", err_circle_no_feed),
]

START_ERRORS = ["from-number", "usrseq-number", "usrseq-template", "usrseq-position", "no-start"]

# ---------------------------------------------------------------------------------------------
# Setups of the folder: what the run finds beside the clsf (compare-outputs.sh makes them).

SETUPS = [
    # setup, options, weight
    ("ncf", "", 60),
    ("ncf", "--show-max-lines", 6),
    ("ncf", "--strict", 6),
    ("ncf", "-j 1", 2),
    ("none", "", 3),
    ("none", "--mkdir", 3),
    ("exists", "", 3),
    ("exists", "--overwrite", 3),
    ("exists", "--overwrite --mkdir", 1),
    ("ncf-file", "", 1),
    ("ncf-file", "--mkdir", 1),
    ("ncf-dir", "", 1),
    ("ncf-dir", "--overwrite", 1),
    ("readonly", "", 1),
    ("readonly", "--overwrite", 1),
]


def pick_setup(rng, error):
    if error:
        # Most error programs stop before the save; a few meet a folder that also fails.
        if rng.random() < 0.85:
            return ("ncf", rng.choice(["", "", "", "--show-max-lines", "--strict"]))
    setups, weights = zip(*[((s, o), w) for s, o, w in SETUPS])
    return rng.choices(setups, weights)[0]


# ---------------------------------------------------------------------------------------------
# Encodings and file names.

NAMES = ["part", "P", "部品", "ust a", "drill-01", "x.y", "ÄÖÜ", "kontur_N2"]


def file_name(rng, idx):
    base = rng.choice(NAMES) if rng.random() < 0.15 else "prog"
    ext = rng.choices([".clsf", ".cls", ".CLS", ""], [8, 4, 1, 1])[0]
    return "%s%d%s" % (base, idx, ext)


def encode(rng, text):
    r = rng.random()
    if r < 0.04:
        return "crlf", text.replace("\n", "\r\n").encode("utf-8")
    if r < 0.06:
        return "utf8-bom", b"\xef\xbb\xbf" + text.encode("utf-8")
    if r < 0.075:
        return "utf16le-bom", b"\xff\xfe" + text.encode("utf-16-le")
    if r < 0.085:
        return "utf16be", text.encode("utf-16-be")
    if r < 0.09:
        return "utf32le-bom", b"\xff\xfe\x00\x00" + text.encode("utf-32-le")
    if r < 0.11:
        return "no-final-newline", text.rstrip("\n").encode("utf-8")
    return "utf8", text.encode("utf-8")


# ---------------------------------------------------------------------------------------------
# One program.


def make_program(seed, idx):
    rng = random.Random("%d:%d" % (seed, idx))
    p = Program(rng)
    roll = rng.random()
    if roll < 0.45:
        kind = None  # a valid program
    elif roll < 0.55:
        kind = rng.choice(START_ERRORS)
    elif roll < 0.62:
        kind = rng.choice(EARLY_ERRORS)[0]
    else:
        kind = rng.choice(BODY_ERRORS)[0]

    size = rng.choices([rng.randint(1, 5), rng.randint(5, 40), rng.randint(40, 120)], [2, 6, 2])[0]
    end_of_path = True
    if kind is None:
        special = rng.random()
        if special < 0.01:
            p.start()
            label = "no-motion"
        elif special < 0.0105:
            p.start()
            p.ensure_cutting()
            start = list(p.pos)
            for _ in range(15):
                # Near-full turns of a huge circle, some 7,000 chords each.
                r = 99000.0
                c = [start[0] - r, start[1], start[2]]
                p.circle("XY", True, r, c)
                p.goto([c[0] + r * math.cos(-0.05), c[1] + r * math.sin(-0.05), start[2]])
                p.goto(start)
            label = "chords-warning"
        else:
            p.start(six_from=rng.random() < 0.2)
            p.body(size)
            label = "valid"
        end_of_path = rng.random() > 0.05
        p.end(end_of_path)
    elif kind in START_ERRORS:
        start_error(p, rng, kind)
        p.noise(0.5)
        for _ in range(rng.randint(0, 5)):
            p.add("GOTO/" + point_text(rng, p.near()))
        p.end()
        label = "error:" + kind
    else:
        fn = dict(EARLY_ERRORS + BODY_ERRORS)[kind]
        p.start(six_from=rng.random() < 0.2)
        if kind in dict(EARLY_ERRORS):
            if kind != "goto-position":
                p.rapid()
            for _ in range(rng.randint(0, 3)):
                p.noise(0.5)
                if kind != "goto-position" and rng.random() < 0.5:
                    p.add("RAPID")
                    p.goto(p.near())
        else:
            # The error early, in the middle or late in the program.
            p.body(rng.choice([0, rng.randint(1, 5), size]))
        result = fn(p, rng)
        if result != "end":
            p.noise(0.3)
            if rng.random() < 0.7:
                p.body(rng.randint(0, 10))
            p.end()
        label = "error:" + kind
    text = "\n".join(p.lines) + "\n"
    encoding, data = encode(rng, text)
    setup, options = pick_setup(rng, kind is not None)
    return label, p.features, encoding, setup, options, data


# ---------------------------------------------------------------------------------------------
# The real CAM files, as written and with the edits the README gives.


def prepare_real(text):
    """The start statements in front of the first motion, as the corpus tests add them."""
    lines = text.split("\n")
    from_at = next((i for i, l in enumerate(lines) if l.startswith("FROM/")), None)
    if from_at is not None:
        return "\n".join(lines[:from_at + 1] + ["USRSEQ/2,1,1000"] + lines[from_at + 1:])
    first_goto = next(l for l in lines if l.startswith("GOTO/"))
    point = ",".join(first_goto[5:].split(",")[:3])
    motion = ("RAPID", "GOTO/", "CIRCLE/", "FEDRAT/", "CUTCOM/")
    at = next((i for i, l in enumerate(lines) if l.startswith(motion)), len(lines))
    return "\n".join(lines[:at] + ["FROM/" + point, "USRSEQ/2,1,1000"] + lines[at:])


def real_programs(corpus):
    names = sorted(n for n in os.listdir(corpus) if n.endswith((".cls", ".clsf")))
    for name in names:
        with open(os.path.join(corpus, name), "rb") as f:
            data = f.read()
        text = data.decode("utf-8", errors="surrogateescape")
        yield "real:as-written", name, data
        prepared = prepare_real(text)
        yield "real:start-statements", name, prepared.encode("utf-8", errors="surrogateescape")
        if "CUTCOM/LEFT" in prepared or "CUTCOM/RIGHT" in prepared:
            mended = prepared
            for side in ("LEFT", "RIGHT"):
                mended = mended.replace("CUTCOM/%s,XYPLAN" % side, "CUTCOM/%s,1" % side)
                mended = "\n".join(("CUTCOM/%s,1" % side) if l.rstrip("\r") == "CUTCOM/" + side
                                   else l for l in mended.split("\n"))
            if mended != prepared:
                yield "real:d-number", name, mended.encode("utf-8", errors="surrogateescape")


# ---------------------------------------------------------------------------------------------


def nc_name(name):
    """The NC file's name as the converter makes it: the clsf's name up to its last point."""
    return (name[:name.rfind(".")] if "." in name else "") + ".ncf"


def write_program(out, batch, pid, setup, files):
    """The program's folder for each of its two runs, with what the run finds there."""
    for run in ("text", "json"):
        folder = os.path.join(out, "p", batch, "%s.%s" % (pid, run))
        os.makedirs(folder, exist_ok=True)
        for name, data in files:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        ncf = os.path.join(folder, "_ncf")
        kind, names = setup
        if kind in ("ncf", "exists", "ncf-dir", "readonly"):
            os.mkdir(ncf)
        if kind == "exists":
            for name in names:
                with open(os.path.join(ncf, nc_name(name)), "wb") as f:
                    f.write(b"O1\r\nG00X1.\r\n")
        elif kind == "ncf-dir":
            for name in names:
                os.makedirs(os.path.join(ncf, nc_name(name)), exist_ok=True)
        elif kind == "ncf-file":
            with open(ncf, "wb") as f:
                f.write(b"not a folder\n")
        elif kind == "readonly":
            os.chmod(ncf, 0o555)
        if kind == "clsf-dir":
            os.makedirs(ncf)
            os.makedirs(os.path.join(folder, "prog.clsf"), exist_ok=True)


def make_group(job):
    seed, out, batch, pid, first, group, options_extra = job
    files = []
    labels = []
    options = setup = None
    for k in range(group):
        label, features, encoding, s, o, data = make_program(seed, first + k)
        name = file_name(random.Random("name:%d:%d" % (seed, first + k)), first + k)
        if group > 1 and "." not in name:
            # Two names without a point would make the same NC file side by side.
            name += ".clsf"
        files.append((name, data))
        labels.append(";".join([label, "enc=" + encoding] + sorted(features)))
        if options is None:
            setup, options = s, o
    if group > 1:
        options = (options + options_extra).strip()
        setup = "ncf" if setup not in ("ncf", "none", "exists") else setup
    write_program(out, batch, pid, (setup, [n for n, _ in files]), files)
    return (pid, " + ".join(labels), setup, options, "|".join(n for n, _ in files))


def counts(record):
    """What a record holds: the programs of each kind and feature, and the outcomes and messages
    of their --json runs, line numbers left out."""
    import collections
    import glob
    import json
    import re
    kinds, features, setups = collections.Counter(), collections.Counter(), collections.Counter()
    with open(os.path.join(record, "programs.tsv"), encoding="utf-8") as f:
        for row in f:
            pid, label, setup, options, files = row.rstrip("\n").split("\t")
            setups[("%s %s" % (setup, options.strip("-"))).strip()] += 1
            for program in label.split(" + "):
                parts = program.split(";")
                kinds[parts[0]] += 1
                for feature in parts[1:]:
                    features[feature] += 1
    outcomes, messages, warnings, exits = (collections.Counter() for _ in range(4))
    for name in sorted(glob.glob(os.path.join(record, "out", "*.txt"))):
        with open(name, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for part in re.split(r"^==> ", text, flags=re.M)[1:]:
            header, _, body = part.partition(" <==\n")
            if header.endswith(".text/.status"):
                exits[body.strip()] += 1
            if not header.endswith(".json/.stdout"):
                continue
            for line in body.splitlines():
                try:
                    result = json.loads(line)
                except ValueError:
                    continue
                outcomes[result.get("outcome", "?")] += 1
                for message in result.get("messages", []):
                    messages[re.sub(r"\d+ 行目", "N 行目", message.split("\n")[0])] += 1
                for warning in result.get("warnings", []):
                    warnings[warning["code"]] += 1
    for title, counter in (("program kinds", kinds), ("features", features),
                           ("folders and options", setups), ("exit status of the plain runs", exits),
                           ("outcomes of the --json runs (one per clsf)", outcomes),
                           ("messages of the --json runs", messages),
                           ("warnings of the --json runs", warnings)):
        print("%s:" % title)
        for key, n in sorted(counter.items(), key=lambda item: (-item[1], item[0])):
            print("%8d  %s" % (n, key))
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "counts":
        return counts(argv[2])
    if len(argv) not in (6, 7):
        sys.stderr.write(__doc__)
        return 64
    out, count, seed, batch_size, jobs = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), int(
        argv[5])
    corpus = argv[6] if len(argv) == 7 else None
    os.makedirs(os.path.join(out, "batches"), exist_ok=True)
    groups = []
    idx = 0
    while idx < count:
        rng = random.Random("group:%d:%d" % (seed, idx))
        # Now and then a few programs in one call, as -j converts them side by side.
        group = rng.choice([2, 3, 4]) if rng.random() < 0.03 else 1
        group = min(group, count - idx)
        groups.append((seed, out, "%05d" % (len(groups) // batch_size), "g%06d" % idx, idx, group,
                       " -j %d" % rng.randint(1, group)))
        idx += group
    with multiprocessing.Pool(max(1, jobs)) as pool:
        rows = pool.map(make_group, groups, chunksize=64)
    def batch_of_next():
        return "%05d" % (len(rows) // batch_size)

    if corpus:
        for n, (label, name, data) in enumerate(real_programs(corpus)):
            pid = "r%03d" % n
            write_program(out, batch_of_next(), pid, ("ncf", [name]), [(name, data)])
            rows.append((pid, label + ";" + name, "ncf", "", name))
    # Whatever the command line itself refuses: usage errors and a missing or unreadable clsf.
    extra = [
        ("usage:no-clsf", "ncf", "", ""),
        ("usage:unknown-option", "ncf", "--no-such-option", "prog.clsf"),
        ("usage:jobs-0", "ncf", "-j 0", "prog.clsf"),
        ("usage:jobs-too-many", "ncf", "-j 10000", "prog.clsf"),
        ("usage:jobs-not-a-number", "ncf", "-j x", "prog.clsf"),
        ("usage:plot-two-files", "ncf", "--plot out.svg", "prog.clsf|prog.clsf"),
        ("usage:version", "ncf", "--version", ""),
        ("file:clsf-missing", "ncf", "", "missing.clsf"),
        ("file:clsf-is-folder", "clsf-dir", "", "prog.clsf"),
        ("file:clsf-empty", "ncf", "", "prog.clsf"),
        ("file:clsf-missing-among-others", "ncf", "-j 2", "prog.clsf|missing.clsf"),
    ]
    valid = b"FROM/0.0,0.0,100.0\nUSRSEQ/2,123,800\nRAPID\nGOTO/1.0,2.0,3.0\nEND-OF-PATH\n"
    for n, (label, setup, options, names) in enumerate(extra):
        pid = "x%03d" % n
        files = [("prog.clsf", b"" if "empty" in label else valid)] if "prog.clsf" in names else []
        if setup == "clsf-dir":
            files = []
        write_program(out, batch_of_next(), pid, (setup, names.split("|")), files)
        rows.append((pid, label, setup, options, names))
    for start in range(0, len(rows), batch_size):
        with open(os.path.join(out, "batches", "%05d.tsv" % (start // batch_size)), "w",
                  encoding="utf-8") as f:
            for row in rows[start:start + batch_size]:
                # "-" for an empty field: a shell's read joins empty fields between tabs.
                f.write("\t".join(field or "-" for field in row) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
