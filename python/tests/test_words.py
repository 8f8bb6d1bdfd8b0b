"""Records and their words by name."""
import pytest

import vyx
from conftest import CORDS, SCRIPTS


def test_kinds_describe_every_word():
    kinds = vyx.kinds()
    assert [k.id for k in kinds] == list(range(1, 60))
    octaves = vyx.find_kind("noise-octaves")
    blend = octaves.word("blend")
    assert (blend.index, blend.default) == (10, 0)
    assert (3, "soft light") in blend.values
    assert octaves.word("x_offset").range == "[-width + 1, width - 1]"
    assert octaves.word("red").unit == "level 0..255"
    for kind in kinds:
        for word in kind.words:
            assert kind.defaults[word.index] == word.default


def test_words_by_name_round_trip_through_bytes_and_text(tmp_path):
    script = vyx.Script.open(CORDS)
    record = script.records[0]
    name = record.kind_info.words[0].attribute
    setattr(record, name, 1234)
    record.words["opacity"] = 77
    record.tileable = not record.tileable
    record.enabled = False
    added = script.add("noise-octaves", tileable=False, seed=99, blend="screen", x_offset=-5)
    assert (added.seed, added.blend, added.words["x-offset"]) == (99, 2, -5)
    script.save(tmp_path / "changed.vys")
    script.save(tmp_path / "changed.txt")
    for again in (vyx.Script.from_bytes(script.to_bytes()), vyx.Script.from_text(script.to_text()),
                  vyx.Script.open(tmp_path / "changed.vys"), vyx.Script.open(tmp_path / "changed.txt")):
        first, last = again.records[0], again.records[-1]
        assert getattr(first, name) == 1234 and first.opacity == 77
        assert (first.tileable, first.enabled) == (record.tileable, False)
        assert (last.kind, last.tileable, dict(last.words)) == ("noise-octaves", False, dict(added.words))
        assert len(again) == len(script)


def test_changed_words_change_the_image():
    script = vyx.Script.open(CORDS)
    before = script.render()
    script.records[0].enabled = False
    assert not (script.render() == before).all()
    script.records[0].enabled = True
    assert (script.render() == before).all()


def test_an_old_script_keeps_a_changed_flag():
    """Scripts before version 300 store one flag for all records."""
    script = vyx.Script.from_text("version 200\nwidth 8\nheight 8\ndefault-flag 0\n\n"
                                  "effect noise-octaves\neffect noise-octaves\n")
    script.records[1].tileable = True
    again = vyx.Script.from_bytes(script.to_bytes())
    assert [r.tileable for r in again.records] == [False, True]


def test_unknown_names_list_the_words():
    record = vyx.Script.open(CORDS).records[0]
    with pytest.raises(AttributeError, match="seed"):
        record.no_such_word
    with pytest.raises(AttributeError, match="seed"):
        record.no_such_word = 1
    with pytest.raises(KeyError, match="seed"):
        record.words["no-such-word"]
    with pytest.raises(KeyError, match="seed"):
        vyx.Script(8, 8).add("noise-octaves", no_such_word=1)
    with pytest.raises(ValueError, match="screen"):
        vyx.Script(8, 8).add("noise-octaves", blend="no such mode")


def test_a_built_script_renders():
    script = vyx.Script(64, 32)
    script.add("plasma-clouds", seed=3)
    assert script.render().shape == (32, 64, 3)
    assert script.render().any()


def test_save_replaces_whole_and_keeps_permissions(tmp_path):
    target = tmp_path / "mine.vys"
    target.write_bytes(b"older")
    target.chmod(0o640)
    script = vyx.Script.open(CORDS)
    script.save(target)
    assert target.read_bytes() == CORDS.read_bytes()
    assert target.stat().st_mode & 0o777 == 0o640
    with pytest.raises(FileNotFoundError):
        script.save(tmp_path / "missing" / "mine.vys")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["mine.vys"]
