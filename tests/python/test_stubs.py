"""The type stubs written from the dispatch tables at build time."""
import ast
import pathlib

import vexlan256

STUBS = pathlib.Path(vexlan256.__file__).with_name("vexlan256.pyi")


def _classes():
    tree = ast.parse(STUBS.read_text())
    return {n.name: n for n in tree.body if isinstance(n, ast.ClassDef)}


def test_the_stubs_name_every_member_of_every_class_with_its_arguments():
    classes = _classes()
    created = 0
    for name, node in classes.items():
        if not (node.bases and getattr(node.bases[0], "id", "") == "Object"):
            continue
        obj = vexlan256.CreateObject(f"vexlan256.{name}")
        created += 1
        stub_members = set()
        for item in node.body:
            if isinstance(item, ast.FunctionDef) and not item.name.startswith("__"):
                stub_members.add(item.name)
            elif isinstance(item, ast.AnnAssign):
                stub_members.add(item.target.id)
        assert stub_members == {m for m in dir(obj) if m}, name
    assert created == 21
    build = next(f for f in classes["address"].body
                 if isinstance(f, ast.FunctionDef) and f.name == "BuildAddress")
    args = [a.arg for a in build.args.args]
    assert args[:4] == ["self", "detailsbitwise", "mandatorybitwise", "sfDisplayName"]
    assert "sfCountryRef" in args and "sfLocRef" in args
