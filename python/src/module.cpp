// vyx._core: the engine for the vyx Python package. Failures become
// vyx.Error (vyx/_errors.py), imported when the first one is raised.
#include "core.h"
#include "engine/vyx.hpp"

namespace vyx::python {
namespace {

void Raise(int status, const std::string& text) {
    const py::object error = py::module_::import("vyx._errors").attr("Error")(text, status);
    PyErr_SetObject(error.get_type().ptr(), error.ptr());
}

}  // namespace
}  // namespace vyx::python

namespace py = pybind11;

PYBIND11_MODULE(_core, m) {
    namespace vp = vyx::python;
    m.doc() = "The VYX engine's extension module; use the vyx package instead.";
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const vp::Failure& f) {
            vp::Raise(f.status, f.text);
        } catch (const vyx::api::Error& e) {
            vp::Raise(e.status(), e.what());
        }
    });
    vp::DefineScripts(m);
    vp::DefineKinds(m);
    vp::DefineFiles(m);
    m.attr("VERSION") = VYX_GetVersion();
}
