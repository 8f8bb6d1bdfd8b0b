/*
 * Wraps libwebp's animation encoder to build a lossless, forever-looping animated WebP from frames
 * of one fixed size. The constructor creates the encoder, and each call to Add encodes the next
 * frame at a timestamp derived from its index and the frame rate. Finish then adds the end
 * timestamp and assembles the file's bytes. If the encoder could not be created, Add and Finish
 * both return an error.
 */
#include "animated_webp.h"

#include <webp/encode.h>
#include <webp/mux.h>

namespace vyx::tool {

struct AnimatedWebp::Encoder {
    WebPAnimEncoder* handle = nullptr;
    // Keeps libwebp's handle type out of the header, and deletes the encoder with its owner.
    ~Encoder() { WebPAnimEncoderDelete(handle); }
};

AnimatedWebp::AnimatedWebp(int32_t width, int32_t height, int32_t framesPerSecond)
    : encoder_(std::make_unique<Encoder>()), width_(width), height_(height), framesPerSecond_(framesPerSecond) {
    WebPAnimEncoderOptions options;
    // On failure `handle` stays null, which Add and Finish report.
    if (!WebPAnimEncoderOptionsInit(&options)) return;
    options.anim_params.loop_count = 0;  // forever
    encoder_->handle = WebPAnimEncoderNew(width, height, &options);
}

AnimatedWebp::~AnimatedWebp() = default;

bool AnimatedWebp::Add(const PixelRows& frame, std::string& error) {
    if (!encoder_->handle) return error = "cannot start the WebP encoder", false;
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return error = "WebP library version mismatch", false;
    config.lossless = 1;
    picture.use_argb = 1;
    picture.width = width_;
    picture.height = height_;
    // Rows are read as four bytes per pixel, width × 4 apart.
    const bool imported = WebPPictureImportBGRX(&picture, frame.pixels, width_ * 4);
    // 64-bit arithmetic keeps frames_ × 1000 from overflowing. Frame index 3 at 24 fps starts at
    // 125 ms.
    const int timestamp = static_cast<int>(int64_t{frames_} * 1000 / framesPerSecond_);
    const bool added = imported && WebPAnimEncoderAdd(encoder_->handle, &picture, timestamp, &config);
    // The picture is freed whether or not the frame was added.
    WebPPictureFree(&picture);
    if (!added)
        return error = std::string("cannot encode WebP frame: ") + WebPAnimEncoderGetError(encoder_->handle), false;
    ++frames_;
    return true;
}

bool AnimatedWebp::Finish(std::vector<uint8_t>& file, std::string& error) {
    if (!encoder_->handle) return error = "cannot start the WebP encoder", false;
    // The end timestamp sets how long the last frame shows: 10 frames at 24 fps end at 416 ms.
    const int end = static_cast<int>(int64_t{frames_} * 1000 / framesPerSecond_);
    WebPData data;
    WebPDataInit(&data);
    // Adding a null frame marks the end of the animation before assembly.
    if (!WebPAnimEncoderAdd(encoder_->handle, nullptr, end, nullptr) ||
        !WebPAnimEncoderAssemble(encoder_->handle, &data)) {
        return error = std::string("cannot assemble the WebP file: ") + WebPAnimEncoderGetError(encoder_->handle),
               false;
    }
    file.assign(data.bytes, data.bytes + data.size);
    // The bytes are copied out first, because clearing frees the library's buffer.
    WebPDataClear(&data);
    return true;
}

}  // namespace vyx::tool
