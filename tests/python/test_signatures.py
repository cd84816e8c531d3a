"""The module's C signatures are those of the header, for every exported function."""
import ctypes
import re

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
