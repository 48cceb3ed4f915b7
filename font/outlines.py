"""Outlines taken from the source font: shaped runs, cut-outs and simple drawn parts.

An Outline is a list of pen operations (a RecordingPen value) in font units.
Shaping goes through hb-shape so that each syllable is drawn exactly as the
source font's own rules place it.
"""

import json
import math
import subprocess

import booleanOperations
from fontTools.pens.areaPen import AreaPen
from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.pointPen import PointToSegmentPen, SegmentToPointPen
from fontTools.pens.recordingPen import DecomposingRecordingPen, RecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont


class Outline:
    def __init__(self, ops=None):
        self.ops = list(ops or [])

    def draw(self, pen):
        for op, args in self.ops:
            getattr(pen, op)(*args)

    def transformed(self, matrix):
        rec = RecordingPen()
        self.draw(TransformPen(rec, matrix))
        return Outline(rec.value)

    def shifted(self, dx, dy=0):
        return self.transformed((1, 0, 0, 1, dx, dy))

    def scaled(self, s, ox=0, oy=0):
        """Scale by s about (ox, oy)."""
        return self.transformed((s, 0, 0, s, ox - s * ox, oy - s * oy))

    def __add__(self, other):
        return Outline(self.ops + other.ops)

    def bounds(self):
        pen = BoundsPen(None)
        self.draw(pen)
        return pen.bounds

    def minus(self, other):
        # Where the two outlines differ by a hair, the difference leaves
        # slivers; drop contours smaller than a dot of the finest stroke.
        return _boolean(booleanOperations.difference, self, other).without_slivers()

    def without_slivers(self, min_area=1000):
        kept = []
        for contour in _split_contours(self.ops):
            pen = AreaPen()
            Outline(contour).draw(pen)
            if abs(pen.value) >= min_area:
                kept.extend(contour)
        return Outline(kept)

    def merged(self):
        """One outline with no overlaps, so mixed pieces fill alike."""
        return _boolean(booleanOperations.union, self, None)


class _CubicContours(BasePen):
    """Records contours with quadratic segments raised to cubic ones."""

    def __init__(self):
        super().__init__(None)
        self.contours = []
        self._current = None

    def _moveTo(self, pt):
        self._current = [("moveTo", (pt,))]

    def _lineTo(self, pt):
        self._current.append(("lineTo", (pt,)))

    def _curveToOne(self, p1, p2, p3):
        self._current.append(("curveTo", (p1, p2, p3)))

    def _closePath(self):
        self._current.append(("closePath", ()))
        self.contours.append(_Contour(self._current))
        self._current = None

    _endPath = _closePath


class _Contour:
    def __init__(self, ops):
        self.ops = ops

    def __len__(self):
        return len(self.ops)

    def drawPoints(self, point_pen):
        pen = SegmentToPointPen(point_pen)
        for op, args in self.ops:
            getattr(pen, op)(*args)


def _cubic_contours(outline):
    pen = _CubicContours()
    if outline is not None:
        outline.draw(pen)
    return pen.contours


def _boolean(operation, subject, clip):
    rec = RecordingPen()
    if clip is None:
        operation(_cubic_contours(subject), PointToSegmentPen(rec))
    else:
        operation(_cubic_contours(subject), _cubic_contours(clip), PointToSegmentPen(rec))
    return Outline(rec.value)


def _split_contours(ops):
    contours, current = [], []
    for op, args in ops:
        current.append((op, args))
        if op in ("closePath", "endPath"):
            contours.append(current)
            current = []
    return contours


def ring(cx, cy, r_out, r_in, steps=48):
    """A round ring: an outer contour and a reversed inner one."""
    def circle(r, reverse):
        pts = [(cx + r * math.cos(2 * math.pi * k / steps),
                cy + r * math.sin(2 * math.pi * k / steps)) for k in range(steps)]
        return pts[::-1] if reverse else pts
    return polygon(circle(r_out, True)) + polygon(circle(r_in, False))


def polygon(points):
    ops = [("moveTo", (points[0],))]
    ops += [("lineTo", (p,)) for p in points[1:]]
    ops.append(("closePath", ()))
    return Outline(ops)


def box(x0, y0, x1, y1, stroke):
    """A rectangular frame; the inner contour runs the other way."""
    outer = polygon([(x0, y0), (x0, y1), (x1, y1), (x1, y0)])
    inner = polygon([(x0 + stroke, y0 + stroke), (x1 - stroke, y0 + stroke),
                     (x1 - stroke, y1 - stroke), (x0 + stroke, y1 - stroke)])
    return outer + inner


class SourceFont:
    """A font file whose runs are shaped with hb-shape and drawn from its outlines."""

    def __init__(self, path):
        self.path = str(path)
        self.font = TTFont(self.path)
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()

    def glyph(self, name):
        pen = DecomposingRecordingPen(self.glyphs)
        self.glyphs[name].draw(pen)
        return Outline(pen.value), self.glyphs[name].width

    def char(self, ch):
        return self.glyph(self.cmap[ord(ch)])

    def shape(self, text):
        """The run as the shaper lays it out: (glyph names, outline, advance)."""
        out = subprocess.run(
            ["hb-shape", "--output-format=json", "--no-clusters", self.path, text],
            check=True, capture_output=True, text=True).stdout
        run = json.loads(out)
        x, outline, names = 0, Outline(), []
        for g in run:
            shape, _ = self.glyph(g["g"])
            outline += shape.shifted(x + g["dx"], g["dy"])
            names.append(g["g"])
            x += g["ax"]
        return names, outline, x
