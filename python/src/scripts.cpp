// Scripts: the model that holds a script's records for editing, and runs,
// each on a fresh engine so that one run never sees the words another run
// clamped, and so that any number of threads may run at once.
#include <span>
#include <tuple>

#include "core.h"
#include "engine/script_format.h"
#include "engine/vyx.hpp"

namespace vyx::python {
namespace {

std::span<const uint8_t> BytesOf(const py::bytes& bytes) {
    const std::string_view view(bytes);
    return {reinterpret_cast<const uint8_t*>(view.data()), view.size()};
}

py::bytes HeaderOf(api::Engine& engine, std::span<const uint8_t> script) {
    const vyx_script_header header = engine.ReadHeader(script.data(), script.size());
    return py::bytes(reinterpret_cast<const char*>(&header), sizeof header);
}

// The records of one loaded script, read and changed word by word.
class Model {
public:
    // Returns the 100 header bytes.
    py::bytes Load(const py::bytes& script) {
        const auto bytes = BytesOf(script);
        engine_.Load(bytes.data(), bytes.size());
        return HeaderOf(engine_, bytes);
    }
    int32_t RecordCount() const { return engine_.RecordCount(); }
    int32_t Word(int32_t record, int32_t word) const { return engine_.Word(record, word); }
    void SetWord(int32_t record, int32_t word, int32_t value) { engine_.SetWord(record, word, value); }
    int32_t Tileable(int32_t record) const { return engine_.Tileable(record); }
    void SetTileable(int32_t record, int32_t value) { engine_.SetTileable(record, value); }
    // The record's words as little-endian bytes, an image record's pixels
    // included.
    py::bytes RecordBytes(int32_t record) const {
        const std::vector<int32_t> words = engine_.Words(record);
        return py::bytes(reinterpret_cast<const char*>(words.data()), words.size() * 4);
    }

private:
    api::Engine engine_;
};

// (image, cut record, cut effect id); -1 and 0 for a whole run.
using RunResult = std::tuple<Pixels, int32_t, int32_t>;

api::Engine EngineFor(std::span<const uint8_t> script, int64_t workLimit) {
    api::Engine engine;
    engine.SetWorkLimit(workLimit);
    engine.Load(script.data(), script.size());
    return engine;
}

RunResult Render(const py::bytes& script, int32_t width, int32_t height, int64_t workLimit) {
    const auto bytes = BytesOf(script);
    tool::Image image;
    api::WorkCut cut;
    {
        py::gil_scoped_release release;
        api::Engine engine = EngineFor(bytes, workLimit);
        if (width == 0 && height == 0) {
            const vyx_script_header header = engine.ReadHeader(bytes.data(), bytes.size());
            width = header.width;
            height = header.height;
        }
        // The buffers come first, as in `vyx render`, so that a size the
        // engine refuses costs no image.
        engine.InitBuffers(width, height);
        image = {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
        if (!engine.Execute(image.pixels.data())) cut = engine.LastCut();
    }
    return {ArrayOfImage(image, 3), cut.record, cut.effectId};
}

RunResult Apply(const py::bytes& script, const Pixels& array, int64_t workLimit) {
    const auto bytes = BytesOf(script);
    tool::Image image = ImageOfArray(array);
    api::WorkCut cut;
    {
        py::gil_scoped_release release;
        api::Engine engine = EngineFor(bytes, workLimit);
        if (!engine.Apply(image.pixels.data(), image.width, image.height)) cut = engine.LastCut();
    }
    return {ArrayOfImage(image, static_cast<int>(array.shape(2))), cut.record, cut.effectId};
}

}  // namespace

void DefineScripts(py::module_& m) {
    py::class_<Model>(m, "Model", "The records of one script, held by an engine for editing.")
        .def(py::init<>())
        .def("load", &Model::Load, py::arg("script"), "Loads script bytes; returns the 100 header bytes.")
        .def("record_count", &Model::RecordCount)
        .def("word", &Model::Word, py::arg("record"), py::arg("word"))
        .def("set_word", &Model::SetWord, py::arg("record"), py::arg("word"), py::arg("value"))
        .def("tileable", &Model::Tileable, py::arg("record"))
        .def("set_tileable", &Model::SetTileable, py::arg("record"), py::arg("value"))
        .def("record_bytes", &Model::RecordBytes, py::arg("record"));
    m.def("render", &Render, py::arg("script"), py::arg("width"), py::arg("height"), py::arg("work_limit"),
          "Renders script bytes at width x height (0 x 0: the script's size) without the GIL.");
    m.def("apply", &Apply, py::arg("script"), py::arg("image"), py::arg("work_limit"),
          "Runs script bytes over an (h, w, 3|4) uint8 image without the GIL; returns a new array.");
}

}  // namespace vyx::python
