"""libvorel_assets_c through ctypes, as a Python tool loads it.

VOREL_ASSETS_C names the shared library, VOREL_CAPI_FIXTURES the folder that
vorel-capi-fixtures wrote. Expected values come from what the fixture writers were given
(manifest.json and the raw *.bin, *.rgba, *.pcm files) and from independent oracles:
zlib's CRC-32 for name keys, Latin-1 to UTF-8 for stored texts.
"""

import ctypes
import json
import os
import struct
import threading
import unittest
import zlib

LIB = ctypes.CDLL(os.environ["VOREL_ASSETS_C"])
FIXTURES = os.environ["VOREL_CAPI_FIXTURES"]
NULL_TEXT = "basic_string: construction from null is not valid"

c_size = ctypes.c_size_t
c_void = ctypes.c_void_p
TextCb = ctypes.CFUNCTYPE(None, ctypes.c_uint32, ctypes.c_char_p, c_void)
ObjectCb = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, c_void)
ParamCb = ctypes.CFUNCTYPE(None, ctypes.c_uint32, ctypes.c_uint16, ctypes.c_uint32, c_size,
                           ctypes.POINTER(c_void), ctypes.POINTER(c_size), c_void)
ClassCb = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint64, ctypes.c_uint64,
                           ctypes.c_uint32, c_void)
FunctionCb = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_int, ctypes.c_uint64, ctypes.c_uint32, c_void)
NameCb = ctypes.CFUNCTYPE(None, ctypes.c_char_p, c_void)

SIGNATURES = {
    "vorel_last_error": (ctypes.c_char_p, []),
    "vorel_qar_open": (c_void, [ctypes.c_char_p]),
    "vorel_qar_close": (None, [c_void]),
    "vorel_qar_count": (c_size, [c_void]),
    "vorel_qar_entry": (ctypes.c_int, [c_void, c_size, c_void]),
    "vorel_qar_read": (ctypes.c_int, [c_void, c_size, c_void, c_size, ctypes.POINTER(ctypes.c_uint64)]),
    "vorel_texture_decode": (c_void, [c_void, c_size]),
    "vorel_texture_info": (None, [c_void, ctypes.POINTER(ctypes.c_int32)]),
    "vorel_texture_rgba": (ctypes.POINTER(ctypes.c_uint8), [c_void]),
    "vorel_texture_free": (None, [c_void]),
    "vorel_sound_decode": (c_void, [c_void, c_size]),
    "vorel_sound_info": (None, [c_void, ctypes.POINTER(ctypes.c_uint32)]),
    "vorel_sound_encoding": (ctypes.c_int, [c_void, c_size]),
    "vorel_sound_channel": (ctypes.POINTER(ctypes.c_int16), [c_void, c_size]),
    "vorel_sound_free": (None, [c_void]),
    "vorel_text_key": (ctypes.c_uint32, [ctypes.c_char_p]),
    "vorel_font_layout": (ctypes.c_int, [c_void, c_size, ctypes.c_char_p, c_void, c_size,
                                         ctypes.POINTER(ctypes.c_int32), c_size]),
    "vorel_loc_decode": (ctypes.c_int, [c_void, c_size, c_void, c_size, TextCb, c_void]),
    "vorel_skin_matrices": (ctypes.c_int, [c_void, c_size, c_void, c_size, ctypes.c_double,
                                           ctypes.POINTER(ctypes.c_float), c_size]),
    "vorel_level_walk": (ctypes.c_int, [c_void, c_size, ObjectCb, ParamCb, c_void]),
    "vorel_level_census": (ctypes.c_int, [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ClassCb, FunctionCb,
                                          c_void]),
    "vorel_script_handlers": (None, [NameCb, c_void]),
    "vorel_file_decoder": (ctypes.c_char_p, [ctypes.c_char_p]),
}
for _name, (_result, _args) in SIGNATURES.items():
    getattr(LIB, _name).restype = _result
    getattr(LIB, _name).argtypes = _args


def fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def path(*parts):
    return os.path.join(FIXTURES, *parts).encode()


def last_error():
    return LIB.vorel_last_error().decode()


def fail_with(message):
    """Makes the calling thread's last error a known text."""
    LIB.vorel_qar_open(message.encode())
    return "cannot open archive: " + message


MANIFEST = json.loads(fixture("manifest.json"))


def name_key(name):
    return zlib.crc32(name.lower().encode())


def text_key(name):
    key = 0
    for b in name.encode():
        if ord("a") <= b <= ord("z"):
            b -= 32
        key = (key * 65599 + b) & 0xFFFFFFFF
    return key


class LastError(unittest.TestCase):
    def test_fresh_thread_reads_empty_even_after_another_thread_failed(self):
        fail_with("here.qar")
        seen = []
        thread = threading.Thread(target=lambda: seen.append(last_error()))
        thread.start()
        thread.join()
        self.assertEqual(seen, [""])

    def test_threads_keep_their_own_message(self):
        barrier = threading.Barrier(2)
        seen = {}

        def run(name):
            expected = fail_with(name)
            barrier.wait()  # both have failed before either reads
            seen[name] = (last_error(), expected)

        threads = [threading.Thread(target=run, args=(n,)) for n in ("one.qar", "two.qar")]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for got, expected in seen.values():
            self.assertEqual(got, expected)

    def test_success_leaves_the_old_message(self):
        expected = fail_with("old.qar")
        self.assertEqual(LIB.vorel_text_key(b"HELLO"), text_key("HELLO"))
        self.assertEqual(LIB.vorel_file_decoder(b"a.bwav"), b"decodeSound")
        self.assertEqual(last_error(), expected)

    def test_null_texts_handles_outputs_and_callbacks_fail_clearly(self):
        archive = LIB.vorel_qar_open(path("three.qar"))
        self.addCleanup(LIB.vorel_qar_close, archive)
        record = ctypes.create_string_buffer(16)
        font, ext = fixture("font.tnf"), fixture("ext.txt")
        out = (ctypes.c_int32 * 16)()
        cases = [
            ("open null", lambda: LIB.vorel_qar_open(None), None, NULL_TEXT),
            ("text key null", lambda: LIB.vorel_text_key(None), 0xFFFFFFFF, NULL_TEXT),
            ("decoder null", lambda: LIB.vorel_file_decoder(None), None, NULL_TEXT),
            ("layout null text", lambda: LIB.vorel_font_layout(font, len(font), None, ext, len(ext), out, 16), -1,
             NULL_TEXT),
            ("census null path", lambda: LIB.vorel_level_census(None, b"x", 0, ClassCb(lambda *a: None),
                                                                FunctionCb(lambda *a: None), None), -1, NULL_TEXT),
            ("count null", lambda: LIB.vorel_qar_count(None), 0, "null archive handle"),
            ("entry null", lambda: LIB.vorel_qar_entry(None, 0, record), -1, "null archive handle"),
            ("entry null out", lambda: LIB.vorel_qar_entry(archive, 0, None), -1, "null output pointer"),
            ("read null out", lambda: LIB.vorel_qar_read(archive, 0, None, 1000, None), -1, "null output pointer"),
            ("rgba null", lambda: bool(LIB.vorel_texture_rgba(None)), False, "null image handle"),
            ("info null", lambda: LIB.vorel_texture_info(None, (ctypes.c_int32 * 5)()), None, "null image handle"),
            ("sound info null", lambda: LIB.vorel_sound_info(None, (ctypes.c_uint32 * 7)()), None,
             "null sound handle"),
            ("encoding null", lambda: LIB.vorel_sound_encoding(None, 0), -1, "null sound handle"),
            ("channel null", lambda: bool(LIB.vorel_sound_channel(None, 0)), False, "null sound handle"),
            ("layout null out", lambda: LIB.vorel_font_layout(font, len(font), b"A", ext, len(ext), None, 16), -1,
             "null output pointer"),
            ("skin null out", lambda: LIB.vorel_skin_matrices(None, 0, None, 0, 0.0, None, 0), -1,
             "null output pointer"),
            ("data null", lambda: LIB.vorel_texture_decode(None, 5), None, "null data pointer"),
            ("loc null callback", lambda: LIB.vorel_loc_decode(None, 0, None, 0, TextCb(), None), -1,
             "null callback"),
            ("walk null callback", lambda: LIB.vorel_level_walk(None, 0, ObjectCb(), ParamCb(), None), -1,
             "null callback"),
            ("census null callback", lambda: LIB.vorel_level_census(b"a", b"b", 0, ClassCb(), FunctionCb(), None), -1,
             "null callback"),
            ("handlers null callback", lambda: LIB.vorel_script_handlers(NameCb(), None), None, "null callback"),
        ]
        for what, call, result, message in cases:
            with self.subTest(what):
                fail_with("reset.qar")
                self.assertEqual(call(), result)
                self.assertEqual(last_error(), message)

    def test_free_functions_take_null(self):
        LIB.vorel_qar_close(None)
        LIB.vorel_texture_free(None)
        LIB.vorel_sound_free(None)


class Archive(unittest.TestCase):
    def setUp(self):
        self.archive = LIB.vorel_qar_open(path("three.qar"))
        self.assertTrue(self.archive, last_error())
        self.addCleanup(LIB.vorel_qar_close, self.archive)

    def test_missing_file(self):
        self.assertIsNone(LIB.vorel_qar_open(b"missing.qar"))
        self.assertEqual(last_error(), "cannot open archive: missing.qar")

    def test_not_an_archive(self):
        self.assertIsNone(LIB.vorel_qar_open(path("texture.rgba")))
        self.assertEqual(last_error(), "not a VASK archive")

    def test_entries_are_what_was_written(self):
        raw = fixture("three.qar")
        self.assertEqual(LIB.vorel_qar_count(self.archive), 3)
        for index, item in enumerate(MANIFEST["three"]):
            with self.subTest(item["name"]):
                data = fixture("three.%d.bin" % index)
                record = ctypes.create_string_buffer(16)
                self.assertEqual(LIB.vorel_qar_entry(self.archive, index, record), 0)
                key, offset, size, flags = struct.unpack("<4I", record.raw)
                self.assertEqual((key, offset, size, flags),
                                 (name_key(item["name"]), item["offset"], len(data), item["flags"]))
                if flags == 0:
                    self.assertEqual(raw[offset:offset + size], data)
                out = ctypes.create_string_buffer(size)
                stored = ctypes.c_uint64(0)
                self.assertEqual(LIB.vorel_qar_read(self.archive, index, out, size, ctypes.byref(stored)), 0)
                self.assertEqual(out.raw, data)
                self.assertEqual(stored.value, item["stored"])

    def test_one_byte_short_writes_nothing_but_the_stored_count(self):
        for index, item in enumerate(MANIFEST["three"]):
            with self.subTest(item["name"]):
                size = item["size"]
                out = ctypes.create_string_buffer(b"\x5a" * size, size)
                stored = ctypes.c_uint64(0)
                self.assertEqual(LIB.vorel_qar_read(self.archive, index, out, size - 1, ctypes.byref(stored)), -1)
                self.assertEqual(last_error(), "output buffer too small")
                self.assertEqual(out.raw, b"\x5a" * size)
                self.assertEqual(stored.value, item["stored"])

    def test_index_past_the_table(self):
        expected = fail_with("before.qar")
        record = ctypes.create_string_buffer(b"\x11" * 16, 16)
        self.assertEqual(LIB.vorel_qar_entry(self.archive, 3, record), -1)
        self.assertEqual(last_error(), expected)
        self.assertEqual(record.raw, b"\x11" * 16)
        stored = ctypes.c_uint64(99)
        for index in (3, 2 ** 64 - 1):
            self.assertEqual(LIB.vorel_qar_read(self.archive, index, record, 16, ctypes.byref(stored)), -1)
            self.assertEqual(last_error(), "entry index out of range")
            self.assertEqual(stored.value, 99)


class Textures(unittest.TestCase):
    def test_pixels_are_what_was_written(self):
        data = fixture("texture.btga")
        image = LIB.vorel_texture_decode(data, len(data))
        self.assertTrue(image, last_error())
        self.addCleanup(LIB.vorel_texture_free, image)
        info = (ctypes.c_int32 * 5)()
        LIB.vorel_texture_info(image, info)
        self.assertEqual(list(info), [16, 16, 0, 1, 2])
        expected = fixture("texture.rgba")
        self.assertEqual(ctypes.string_at(LIB.vorel_texture_rgba(image), len(expected)), expected)

    def test_cube_faces_stack(self):
        data = fixture("cube.btga")
        image = LIB.vorel_texture_decode(data, len(data))
        self.assertTrue(image, last_error())
        self.addCleanup(LIB.vorel_texture_free, image)
        info = (ctypes.c_int32 * 5)()
        LIB.vorel_texture_info(image, info)
        self.assertEqual(list(info), [64, 384, 0, 6, 1])
        pixels = ctypes.string_at(LIB.vorel_texture_rgba(image), 64 * 384 * 4)
        reds = {pixels[i] for i in range(0, len(pixels), 4)}
        self.assertEqual(reds, {40 * f for f in range(6)})

    def test_bad_files_carry_the_decoder_message(self):
        for what, data, message in [("empty", b"", None), ("cut", fixture("texture.btga")[:40], None)]:
            with self.subTest(what):
                fail_with("reset.qar")
                self.assertIsNone(LIB.vorel_texture_decode(data, len(data)))
                self.assertNotIn(last_error(), ("", "cannot open archive: reset.qar"))


class Sounds(unittest.TestCase):
    def test_two_part_stereo(self):
        data = fixture("sound.bwav")
        sound = LIB.vorel_sound_decode(data, len(data))
        self.assertTrue(sound, last_error())
        self.addCleanup(LIB.vorel_sound_free, sound)
        info = (ctypes.c_uint32 * 7)()
        LIB.vorel_sound_info(sound, info)
        self.assertEqual(list(info), [22050, 1, 2, 6, 4, 2, 0x02010000])
        self.assertEqual([LIB.vorel_sound_encoding(sound, i) for i in range(2)], [1, 0])
        expected = struct.unpack("<24h", fixture("sound.pcm"))
        for c in range(4):
            self.assertEqual(list(LIB.vorel_sound_channel(sound, c)[:6]), list(expected[6 * c:6 * c + 6]))
        previous = fail_with("kept.qar")
        self.assertEqual(LIB.vorel_sound_encoding(sound, 2), -1)
        self.assertFalse(LIB.vorel_sound_channel(sound, 4))
        self.assertEqual(last_error(), previous)

    def test_bad_file(self):
        data = fixture("texture.btga")
        self.assertIsNone(LIB.vorel_sound_decode(data, len(data)))
        self.assertEqual(last_error(), "unexpected .bwav block layout")


class Texts(unittest.TestCase):
    def test_text_key(self):
        for name in ("", "HELLO", "hello", "Caf\u00e9_1", "LEVEL_NAME_12"):
            with self.subTest(name):
                self.assertEqual(LIB.vorel_text_key(name.encode()), text_key(name))

    def layout(self, text, capacity=64):
        font, ext = fixture("font.tnf"), fixture("ext.txt")
        out = (ctypes.c_int32 * max(capacity, 1))(*([-7] * max(capacity, 1)))
        n = LIB.vorel_font_layout(font, len(font), text.encode(), ext, len(ext), out, capacity)
        return n, list(out)

    def test_font_layout(self):
        spec = MANIFEST["font"]
        glyphs = spec["glyphs"]

        def glyph(code):
            width, height, x, y = glyphs[code - spec["first"]]
            return width, height, x, y

        # "?" and " " lie below the font's first code; the euro sign is extended character 0,
        # code 256; "\u0153" is extended character 1, code 257, past the font.
        cases = [
            ("AB", [65, 66]),
            ("A?B", [65, 66]),
            ("\u20acA", [256, 65]),
            ("B\u0153 A", [66, 65]),
            ("? ", []),
            ("", []),
        ]
        for text, codes in cases:
            with self.subTest(text):
                n, out = self.layout(text)
                self.assertEqual(n, len(codes))
                expected, pen = [spec["lineHeight"]], 0
                for code in codes:
                    width, height, x, y = glyph(code)
                    expected += [pen, x, y, width, height]
                    pen += width + 1
                self.assertEqual(out[:len(expected)], expected)
                self.assertEqual(out[len(expected)], -7)
        self.assertEqual(self.layout("AB")[1][6], 6)  # widths 5 and 7: the second glyph at 6

    def test_font_layout_capacity(self):
        for text, capacity, result in [("", 1, 0), ("", 0, -1), ("AB", 11, 2), ("AB", 10, -1)]:
            with self.subTest(text=text, capacity=capacity):
                fail_with("reset.qar")
                n, out = self.layout(text, capacity)
                self.assertEqual(n, result)
                if result < 0:
                    self.assertEqual(last_error(), "output buffer too small")
                    self.assertEqual(set(out), {-7})

    def test_font_errors(self):
        ext = fixture("ext.txt")
        out = (ctypes.c_int32 * 8)()
        self.assertEqual(LIB.vorel_font_layout(b"\x01", 1, b"A", ext, len(ext), out, 8), -1)
        self.assertEqual(last_error(), "truncated font header")

    def test_localisation(self):
        loc, ext = fixture("text.loc"), fixture("ext.txt")
        seen = []
        callback = TextCb(lambda key, text, user: seen.append((key, text.decode())))
        self.assertEqual(LIB.vorel_loc_decode(loc, len(loc), ext, len(ext), callback, None), 0)
        expected = sorted((text_key(t["name"]), bytes.fromhex(t["stored"]).decode("latin-1"))
                          for t in MANIFEST["texts"])
        self.assertEqual(seen, expected)

    def test_localisation_errors_come_extended_list_first(self):
        loc = fixture("text.loc")
        calls = []
        callback = TextCb(lambda *a: calls.append(a))
        self.assertEqual(LIB.vorel_loc_decode(b"LOCA", 4, b"\xe2\x82", 2, callback, None), -1)
        self.assertEqual(last_error(), "truncated UTF-8 in extended character list")
        self.assertEqual(LIB.vorel_loc_decode(loc[:-1], len(loc) - 1, None, 0, callback, None), -1)
        self.assertEqual(last_error(), "LOCA header sizes do not match the file")
        self.assertEqual(calls, [])


class Skinning(unittest.TestCase):
    def skin(self, time, capacity=320):
        skeleton, animation = fixture("skeleton.bfnskl"), fixture("anim.bfnanm")
        out = (ctypes.c_float * 320)(*([0.5] * 320))
        n = LIB.vorel_skin_matrices(skeleton, len(skeleton), animation, len(animation), time, out, capacity)
        return n, list(out)

    def test_time_wraps_by_the_frame_count(self):
        for t in (0.0, 2.25, 9.5, -0.5):
            with self.subTest(t):
                n, base = self.skin(t)
                self.assertEqual(n, 20)
                self.assertEqual(self.skin(t + 10)[1], base)
        self.assertEqual(self.skin(2.25)[1][12], 2.25)  # the root moves one unit per frame

    def test_capacity(self):
        self.assertEqual(self.skin(1.0, 320)[0], 20)
        n, out = self.skin(1.0, 319)
        self.assertEqual(n, -1)
        self.assertEqual(last_error(), "output buffer too small")
        self.assertEqual(set(out), {0.5})

    def test_bad_skeleton(self):
        skeleton, animation = fixture("skeleton.bfnskl"), fixture("anim.bfnanm")
        out = (ctypes.c_float * 320)()
        for what, bones, clip in [("cut skeleton", skeleton[:-3], animation), ("cut animation", skeleton, animation[:-3])]:
            with self.subTest(what):
                expected = fail_with("reset.qar")
                self.assertEqual(LIB.vorel_skin_matrices(bones, len(bones), clip, len(clip), 0, out, 320), -1)
                self.assertNotIn(last_error(), ("", expected))


class LevelWalk(unittest.TestCase):
    def walk(self, data):
        events = []

        def on_object(class_name, name, room, user):
            events.append(("object", class_name.decode(), name.decode(), room.decode()))

        def on_param(name_hash, kind, value, count, values, lengths, user):
            if count == 0:
                blocks = None if not values and not lengths else "arrays given"
            else:
                blocks = [ctypes.string_at(values[i], lengths[i]).hex() for i in range(count)]
            events.append(("param", name_hash, kind, value, blocks))

        n = LIB.vorel_level_walk(data, len(data), ObjectCb(on_object), ParamCb(on_param), None)
        return n, events

    def test_objects_and_parameters_in_order(self):
        n, events = self.walk(fixture("level.blvl"))
        expected = []
        for obj, names in zip(MANIFEST["walk"], MANIFEST["walkParamNames"]):
            expected.append(("object", obj["className"], obj["name"], obj["room"]))
            for param, name in zip(obj["params"], names):
                expected.append(("param", name_key(name), param["type"], param["value"],
                                 param["blocks"] or None))
        self.assertEqual(n, len(MANIFEST["walk"]))
        self.assertEqual(events, expected)
        # The integer without blocks arrives with count 0 and two null arrays.
        self.assertIn(("param", name_key("Kind"), 5, 42, None), events)

    def test_parser_failure_makes_no_callback(self):
        for what, data, message in [("leftover block", fixture("broken.blvl"), "unconsumed level blocks")]:
            with self.subTest(what):
                n, events = self.walk(data)
                self.assertEqual((n, events), (-1, []))
                self.assertEqual(last_error(), message)


class Census(unittest.TestCase):
    def census(self, folder, main_only):
        classes, functions = [], []
        on_class = ClassCb(lambda c, b, o, w, l, u: classes.append((c.decode(), b.decode(), o, w, l)))
        on_function = FunctionCb(lambda f, s, c, l, u: functions.append((f.decode(), s, c, l)))
        n = LIB.vorel_level_census(path(folder, "kolv_vale3ds.qar"), path(folder, "kolv_vale3ds.csv"), main_only,
                                   on_class, on_function, None)
        return n, classes, functions

    def handled(self):
        names = []
        LIB.vorel_script_handlers(NameCb(lambda name, user: names.append(name.decode().lower())), None)
        return set(names)

    def test_main_levels_only(self):
        n, classes, functions = self.census("census", 1)
        self.assertEqual(n, 2)
        self.assertEqual(classes, [
            ("Dummy/Marker", "", 1, 0, 1),
            ("Pickups/Stud", "stud", 1, 1, 1),
            ("Props/Prop_Door", "collision,door", 3, 3, 2),
        ])
        self.assertEqual([(f, c, l) for f, s, c, l in functions],
                         [("enableobject", 1, 1), ("nosuchfunction", 1, 1), ("wait", 3, 2)])
        support = {f: s for f, s, c, l in functions}
        handled = self.handled()
        self.assertEqual(support["nosuchfunction"], 0)
        for name in ("enableobject", "wait"):
            self.assertIn(name, handled)
            self.assertIn(support[name], (1, 2))

    def test_every_level_of_the_levels_folder(self):
        n, classes, functions = self.census("census", 0)
        self.assertEqual(n, 3)
        by_name = {c[0]: c for c in classes}
        self.assertEqual(by_name["Props/Prop_Door"], ("Props/Prop_Door", "collision,door", 4, 4, 3))
        self.assertEqual(by_name["OnlyInA"], ("OnlyInA", "", 1, 0, 1))
        self.assertNotIn("Outside", by_name)
        self.assertEqual([f for f in functions if f[0] == "wait"][0][2:], (4, 3))

    def test_no_levels(self):
        self.assertEqual(self.census("nolevels", 0), (0, [], []))

    def test_failures_make_no_callback(self):
        cases = [
            ("ghost", "not in archive: levels/levels/ghost/ghost_main.blvl"),
            # A level that does not parse is named, with the archive, in front of the parser's text.
            ("badlevel", "cannot read levels/levels/bad/bad_main.blvl from "
             + os.path.join(FIXTURES, "badlevel", "kolv_vale3ds.qar") + ": unconsumed level blocks"),
            ("missing", "cannot open archive: " + os.path.join(FIXTURES, "missing", "kolv_vale3ds.qar")),
        ]
        for folder, message in cases:
            with self.subTest(folder):
                self.assertEqual(self.census(folder, 1), (-1, [], []))
                self.assertEqual(last_error(), message)
        on_class, on_function = ClassCb(lambda *a: None), FunctionCb(lambda *a: None)
        self.assertEqual(LIB.vorel_level_census(path("census", "kolv_vale3ds.qar"), path("nothere.csv"), 0,
                                                on_class, on_function, None), -1)
        self.assertEqual(last_error(), "cannot open name index: " + os.path.join(FIXTURES, "nothere.csv"))


class ScriptHandlers(unittest.TestCase):
    def test_exactly_the_script_machine_list(self):
        names = []
        LIB.vorel_script_handlers(NameCb(lambda name, user: names.append(name.decode())), None)
        self.assertEqual(names, fixture("handlers.txt").decode().splitlines())
        self.assertIn("wait", names[:48])


class FileDecoder(unittest.TestCase):
    RULES = [
        (".btga", "decodeTexture"), (".bpng", "decodeTexture"), (".bdds", "decodeTexture"),
        (".bfnmdl", "parseModel"), (".bfnanm", "parseAnimation"), (".bfnskl", "parseSkeleton"),
        (".bfnnav", "parseNav"), (".bwav", "decodeSound"), (".blvl", "parseLevel"),
        (".loc", "parseLocalisation"), (".bstxt", "parseManifest"), (".bxaml", "parseLayout"),
        (".bxls", "parseTable"), (".srt", "parseSubtitles"), (".tnf", "parseFont"),
        (".bprt", "parseParticleDefs"), (".cam", "parseConfigText"),
        ("localisation/extended_chars_utf8.txt", "extendedCharacters"),
        ("options3ds.txt", "parseConfigText"), ("levels/triggers.txt", "parseConfigText"),
        ("levels/kotriggers.txt", "parseConfigText"), ("levels/scriptfns.txt", "parseConfigText"),
        ("levels/gescriptfns.txt", "parseConfigText"),
    ] + [("pregen/collectables_level%d.bin" % i, "parseCollectableLists") for i in range(1, 8)] + [
        ("pregen/levelobjectscount.bin", "parseLevelObjectCounts"),
        ("_traffic.bin", "parsePregenSpawns"), ("_pedestrians.bin", "parsePregenSpawns"),
    ]

    def decoder(self, path_text):
        return LIB.vorel_file_decoder(path_text.encode()).decode()

    def test_every_rule(self):
        self.assertEqual(len(self.RULES), 33)
        for pattern, name in self.RULES:
            with self.subTest(pattern):
                self.assertEqual(self.decoder(pattern), name)
                self.assertEqual(self.decoder("Some/Folder/" + pattern.upper()), name)

    def test_edges(self):
        cases = [
            ("Levels/A/B.BLVL", "parseLevel"),
            ("levels/other.txt", ""),
            ("levels/kotriggers.txt", "parseConfigText"),
            ("far/away/city_TRAFFIC.bin", "parsePregenSpawns"),
            ("pregen/collectables_level8.bin", ""),
            ("blvl", ""),
            ("", ""),
            ("a.blvl.bak", ""),
        ]
        for path_text, name in cases:
            with self.subTest(path_text):
                self.assertEqual(self.decoder(path_text), name)

    # The same export seen as returning a bare address, to watch the text it points to.
    RAW = ctypes.CFUNCTYPE(c_void, ctypes.c_char_p)(("vorel_file_decoder", LIB))

    def test_second_call_replaces_the_text(self):
        first = self.RAW(b"x.bwav")
        self.assertEqual(ctypes.string_at(first), b"decodeSound")
        self.RAW(b"x.blvl")
        self.assertEqual(ctypes.string_at(first), b"parseLevel")

    def test_per_thread_text(self):
        mine = self.RAW(b"a.bwav")
        seen = []
        thread = threading.Thread(target=lambda: seen.append(self.decoder("a.tnf")))
        thread.start()
        thread.join()
        self.assertEqual(seen, ["parseFont"])
        self.assertEqual(ctypes.string_at(mine), b"decodeSound")


if __name__ == "__main__":
    unittest.main(verbosity=2)
