/*
 * Converts between numpy uint8 arrays and the engine's four-byte pixels, swapping the first and
 * third channels in both directions, and throws argument failures as Failure. Both conversions do
 * their Python work while holding the GIL: checking the shape, taking the read proxy, allocating
 * the new array. They then release the GIL for the copy loop.
 */
#include <cstring>

#include "core.h"
#include "engine/script_format.h"
#include "engine/vyx.h"

namespace vyx::python {

void FailArgument(const std::string& text) { throw Failure{VYX_STATUS_BAD_ARGUMENT, text}; }

tool::Image ImageOfArray(const Pixels& array) {
    if (array.ndim() != 3 || (array.shape(2) != 3 && array.shape(2) != 4)) {
        FailArgument("an image is an array of shape (height, width, 3) or (height, width, 4)");
    }
    const int64_t height = array.shape(0), width = array.shape(1);
    // The size is checked as 64-bit values before it is narrowed to int32 for the image.
    if (!IsUsableImageSize(width, height)) {
        FailArgument("the engine cannot hold an image of " + std::to_string(width) + " x " + std::to_string(height));
    }
    tool::Image image{static_cast<int32_t>(width), static_cast<int32_t>(height), {}};
    const bool alpha = array.shape(2) == 4;
    // The unchecked proxy follows the array's strides, so slices and other non-contiguous arrays
    // are read correctly.
    const auto in = array.unchecked<3>();
    py::gil_scoped_release release;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    uint8_t* out = image.pixels.data();
    for (int64_t y = 0; y < height; ++y) {
        for (int64_t x = 0; x < width; ++x, out += 4) {
            out[0] = in(y, x, 2);
            out[1] = in(y, x, 1);
            out[2] = in(y, x, 0);
            // Example: an RGB pixel (10, 20, 30) becomes the bytes 30, 20, 10, 0.
            out[3] = alpha ? in(y, x, 3) : 0;
        }
    }
    return image;
}

Pixels ArrayOfImage(const tool::Image& image, int channels) {
    Pixels array({static_cast<py::ssize_t>(image.height), static_cast<py::ssize_t>(image.width),
                  static_cast<py::ssize_t>(channels)});
    uint8_t* out = array.mutable_data();
    py::gil_scoped_release release;
    const uint8_t* in = image.pixels.data();
    const size_t count = static_cast<size_t>(image.width) * image.height;
    // The input always advances four bytes per pixel and the output by the channel count, so with
    // three channels byte 3 is dropped.
    for (size_t i = 0; i < count; ++i, in += 4, out += channels) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        if (channels == 4) out[3] = in[3];
    }
    return array;
}

}  // namespace vyx::python
