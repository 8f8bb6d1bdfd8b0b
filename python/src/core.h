// Shared pieces of the extension module: engine failures as the Python
// exceptions of vyx._errors, and conversions between numpy arrays and the
// engine's pixels.
#pragma once
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "engine/vyx.h"
#include "image.h"

namespace vyx::python {

namespace py = pybind11;

using Pixels = py::array_t<uint8_t>;

// A failure with one of the engine's status codes, raised as vyx.Error.
struct Failure {
    int status;
    std::string text;
};

// Throws Failure when an argument is wrong (bad shape, bad size).
[[noreturn]] void FailArgument(const std::string& text);

// An (h, w, 3) or (h, w, 4) uint8 array, strided or not, as engine pixels:
// R, G, B into bytes 2, 1, 0, and the fourth channel (or 0) into byte 3.
tool::Image ImageOfArray(const Pixels& array);
// Engine pixels as a new (h, w, channels) array; channel 4 is byte 3.
Pixels ArrayOfImage(const tool::Image& image, int channels);

void DefineScripts(py::module_& m);
void DefineKinds(py::module_& m);
void DefineFiles(py::module_& m);

}  // namespace vyx::python
