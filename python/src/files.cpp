// Image files and script text through the vyx tool's own readers, writers
// and compiler, so that files match the tool's byte for byte.
#include <mutex>

#include <pybind11/stl.h>

#include "core.h"
#include "engine/vyx.hpp"
#include "files.h"
#include "image_input.h"
#include "image_output.h"
#include "script_session.h"
#include "script_text.h"

namespace vyx::python {
namespace {

// The library's JPEG and BMP writers, and their message hook, belong to the
// process-wide engine, which takes one call at a time.
std::mutex libraryWriter;

tool::ImageFormat FormatOf(const std::string& path) {
    tool::ImageFormat format;
    std::string error;
    if (!tool::FormatOfOutput(path, format, error)) FailArgument(error);
    return format;
}

// Takes libraryWriter only for JPEG and BMP, so PNG writes from several threads run at once while
// the other formats go through the engine one at a time; the deferred lock is released when Write
// returns.
bool Write(const std::string& path, tool::ImageFormat format, const tool::Image& image, std::string& error) {
    std::unique_lock<std::mutex> lock(libraryWriter, std::defer_lock);
    if (format != tool::ImageFormat::kPng) lock.lock();
    return tool::WriteImageFile(path, format, image, error);
}

// Decodes with the GIL released, since the decoding touches only C++ locals. A failed read raises
// vyx.Error with the file status and the path in front of the reader's message, and the result
// always has three channels.
Pixels ReadImage(const std::string& path, uint64_t maxPixels, bool allowDamaged, bool autoOrient) {
    tool::Image image;
    std::string warning, error;
    bool read;
    {
        py::gil_scoped_release release;
        read = tool::ReadPhoto(path, {maxPixels, allowDamaged, autoOrient}, image, warning, error);
    }
    // The warning filled in by ReadPhoto is not passed on here; only the error text reaches
    // Python.
    if (!read) throw Failure{VYX_STATUS_FILE_ERROR, path + ": " + error};
    return ArrayOfImage(image, 3);
}

// The format and the array are both checked before the GIL is released. Both can throw a Failure,
// and ImageOfArray reads the numpy array, so both must run while Python is held.
void WriteImage(const std::string& path, const Pixels& array) {
    const tool::ImageFormat format = FormatOf(path);
    const tool::Image image = ImageOfArray(array);
    std::string error;
    bool written;
    {
        py::gil_scoped_release release;
        written = Write(path, format, image, error);
    }
    if (!written) throw Failure{VYX_STATUS_FILE_ERROR, error};
}

// The compiler gets the base directory and a callback that loads an image through the tool's own
// reader and reports why a load failed. A compile failure counts as a bad argument, not a file
// error.
py::bytes CompileText(const std::string& text, const std::string& sourceName, const std::string& baseDir) {
    const tool::ImageFiles files{baseDir, [](const std::string& path, tool::Image& image, std::string& why) {
                                     return tool::ReadImageFile(path, image, why);
                                 }};
    std::vector<uint8_t> vys;
    std::string error;
    if (!tool::CompileScriptText(text, sourceName, files, vys, error)) throw Failure{VYX_STATUS_BAD_ARGUMENT, error};
    return py::bytes(reinterpret_cast<const char*>(vys.data()), vys.size());
}

// The view points into the Python bytes object's buffer, so it is only good while that object is
// alive.
std::string DumpText(const py::bytes& script) {
    const std::string_view view(script);
    std::string text, error;
    if (!tool::DumpScriptText({reinterpret_cast<const uint8_t*>(view.data()), view.size()}, text, error)) {
        throw Failure{VYX_STATUS_BAD_ARGUMENT, error};
    }
    return text;
}

// One photo of a batch, as `vyx apply` does it: (written, failure, work
// cut, decoder notice); a failure writes nothing.
py::tuple ApplyFile(const py::bytes& script, const std::string& photo, const std::string& output, int64_t workLimit,
                    uint64_t maxPixels, bool allowDamaged, bool autoOrient) {
    // Runs one photo and returns its failures instead of raising them. The view and the output
    // format are taken while the GIL is still held, because FormatOf can throw.
    const std::string_view view(script);
    const tool::ImageFormat format = FormatOf(output);
    std::string error, cut, notice;
    bool written = false;
    {
        py::gil_scoped_release release;
        tool::Image image;
        try {
            // Each call builds a fresh engine, and the work limit is set before the script loads.
            // Engine errors and out-of-memory become the error string.
            api::Engine engine;
            engine.SetWorkLimit(workLimit);
            engine.Load(view.data(), view.size());
            if (tool::ReadPhoto(photo, {maxPixels, allowDamaged, autoOrient}, image, notice, error)) {
                // A false result means the run was cut short. The cut is described for the caller,
                // but the partly processed image is still written.
                if (!engine.Apply(image.pixels.data(), image.width, image.height)) {
                    cut = tool::WorkCutText(photo, engine.LastCut());
                }
                written = Write(output, format, image, error);
            }
        } catch (const api::Error& e) {
            error = e.what();
        } catch (const std::bad_alloc&) {
            error = "not enough memory for " + photo;
        }
    }
    // A failed read or write leaves written false. The decoder notice can be set even when the
    // call succeeds.
    return py::make_tuple(written, error, cut, notice);
}

}  // namespace

// Binds the helpers above. The stale-temporaries call goes straight to the tool function, and its
// list argument is converted through pybind11/stl.h.
void DefineFiles(py::module_& m) {
    m.def("read_image", &ReadImage, py::arg("path"), py::arg("max_pixels"), py::arg("allow_damaged"),
          py::arg("auto_orient"), "A PNG, BMP or JPEG file as an (h, w, 3) RGB array, read as `vyx apply` does.");
    m.def("write_image", &WriteImage, py::arg("path"), py::arg("image"),
          "Writes PNG, JPEG or BMP by extension, whole or not at all, as the vyx tool does.");
    m.def("compile_text", &CompileText, py::arg("text"), py::arg("source_name"), py::arg("base_dir"),
          "Script text to script bytes.");
    m.def("dump_text", &DumpText, py::arg("script"), "Script bytes to script text.");
    m.def("apply_file", &ApplyFile, py::arg("script"), py::arg("photo"), py::arg("output"), py::arg("work_limit"),
          py::arg("max_pixels"), py::arg("allow_damaged"), py::arg("auto_orient"),
          "Runs script bytes over one photo file and writes the result as `vyx apply` does.");
    m.def("remove_stale_temporaries", &tool::RemoveStaleTemporaries, py::arg("outputs"),
          "Removes temporaries that killed writers left beside these outputs.");
    m.attr("DEFAULT_MAX_PIXELS") = tool::kDefaultMaxPixels;
}

}  // namespace vyx::python
