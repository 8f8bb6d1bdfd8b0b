"""Builds the vyx package's extension module with the project's own CMake
build: the engine library (libvyx) and the module go into the package, the
module finding the library beside itself.

VYX_CMAKE_BUILD_DIR names a build folder to keep between installs, so that
a second install compiles only what changed."""
import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = os.environ.get("VYX_CMAKE_BUILD_DIR") or os.path.join(os.path.abspath(self.build_temp), "cmake")
        jobs = os.environ.get("VYX_BUILD_JOBS", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "-S", PROJECT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVYX_GUI=OFF",
                        "-DVYX_TESTS=OFF", "-DVYX_PYTHON=ON", "-DCMAKE_POSITION_INDEPENDENT_CODE=ON",
                        f"-DPython_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "-j", jobs, "--target", "vyx_python"], check=True)
        target = os.path.dirname(os.path.abspath(self.get_ext_fullpath(ext.name)))
        os.makedirs(target, exist_ok=True)
        module = glob.glob(os.path.join(build, "python", "_core*.so"))[0]
        shutil.copy2(module, self.get_ext_fullpath(ext.name))
        # The library under its soname, the name the module asks for.
        library = os.path.realpath(os.path.join(build, "libvyx.so"))
        soname = glob.glob(os.path.join(build, "libvyx.so.[0-9]"))[0]
        shutil.copy2(library, os.path.join(target, os.path.basename(soname)))


setup(ext_modules=[Extension("vyx._core", sources=[])], cmdclass={"build_ext": CMakeBuild})
