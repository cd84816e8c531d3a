"""The package's version and its table of result codes come from the checkout this folder stands
in, where CMake takes them from too: the version from the project() line of the top
CMakeLists.txt, the table from docs/result_codes.tsv. An sdist carries both with it (the version
in PKG-INFO, the table in the package), so that it builds away from the checkout."""
import pathlib
import re
import shutil

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.command.sdist import sdist

HERE = pathlib.Path(__file__).resolve().parent
CHECKOUT = HERE.parent
TABLE = pathlib.Path("zephrel", "result_codes.tsv")


def checkout_file(*parts):
    path = CHECKOUT.joinpath(*parts)
    return path if path.is_file() else None


def version():
    cmake = checkout_file("CMakeLists.txt")
    if cmake:
        found = re.search(r"project\(\s*zephrel\s+VERSION\s+([0-9.]+)", cmake.read_text())
        if not found:
            raise SystemExit(f"{cmake} names no project(zephrel VERSION ...)")
        return found.group(1)
    pkg_info = HERE / "PKG-INFO"
    if pkg_info.is_file():
        found = re.search(r"^Version: (\S+)$", pkg_info.read_text(), re.M)
        if found:
            return found.group(1)
    raise SystemExit(f"{HERE} stands in no Zephrel checkout: the version is in its "
                     "CMakeLists.txt, one folder up")


def copy_table(package_root):
    """The checkout's table into the package under package_root."""
    table = checkout_file("docs", "result_codes.tsv")
    if table:
        shutil.copyfile(table, pathlib.Path(package_root, TABLE))
    elif not (HERE / TABLE).is_file():
        raise SystemExit(f"no table of result codes in {CHECKOUT / 'docs'} or {HERE / TABLE}")


class BuildPy(build_py):
    def run(self):
        super().run()
        if not self.dry_run:
            copy_table(self.build_lib)


class Sdist(sdist):
    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        copy_table(base_dir)


setup(version=version(), packages=["zephrel"], package_data={"zephrel": ["py.typed", TABLE.name]},
      cmdclass={"build_py": BuildPy, "sdist": Sdist})
