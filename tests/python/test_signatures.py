"""The module's C signatures are those of the header, for every exported function, and its
public functions are typed and documented."""
import ctypes
import inspect
import os
import re
import typing

import zephrel
from zephrel import signatures

C_TYPES = {"uint8_t": ctypes.c_uint8, "uint16_t": ctypes.c_uint16, "uint32_t": ctypes.c_uint32,
           "int16_t": ctypes.c_int16, "int32_t": ctypes.c_int32}
DECLARATION = re.compile(r"ZEPHREL_API\s+uint16_t\s+ZEPHREL_CALL\s+(Zephrel_\w+)\s*\(([^)]*)\)\s*;")


def header_signatures(path):
    with open(path, encoding="utf-8") as header:
        text = re.sub(r"/\*.*?\*/", "", header.read(), flags=re.S)
    declared = {}
    for name, parameters in DECLARATION.findall(text):
        types = []
        for parameter in parameters.split(","):
            words = parameter.replace("*", " * ").replace("const", "").split()
            base = C_TYPES[words[0]]
            types.append(ctypes.POINTER(base) if "*" in words else base)
        declared[name] = tuple(types)
    return declared


def test_the_table_declares_every_function_of_the_header_with_its_types(request):
    declared = header_signatures(request.config.getoption("--zephrel-header"))
    assert len(declared) == 38
    assert signatures.EXPORTS == declared


def test_the_loaded_functions_carry_the_table(lib):
    for name, argument_types in signatures.EXPORTS.items():
        function = getattr(lib.raw, name)
        assert function.argtypes == argument_types
        assert function.restype is ctypes.c_uint16


def public_callables():
    for owner in (zephrel.Library, zephrel.Simulator):
        for name, member in vars(owner).items():
            if not name.startswith("_") and callable(member):
                yield f"{owner.__name__}.{name}", member
        yield f"{owner.__name__}()", owner.__init__
    yield "meaning", zephrel.meaning


# No type checker runs here: resolving every annotation catches a name that does not exist.
def test_the_public_functions_are_documented_and_typed():
    untyped, undocumented = [], []
    for name, function in public_callables():
        hints = typing.get_type_hints(function, localns={"Library": zephrel.Library})
        parameters = [p for p in inspect.signature(function).parameters if p != "self"]
        if "return" not in hints or any(p not in hints for p in parameters):
            untyped.append(name)
        if not function.__name__ == "__init__" and not inspect.getdoc(function):
            undocumented.append(name)
    assert (untyped, undocumented) == ([], [])
    assert os.path.isfile(os.path.join(os.path.dirname(zephrel.__file__), "py.typed"))
