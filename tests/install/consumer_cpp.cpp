// A C++ client of an installed VYX through vyx.hpp: the C client's image,
// made by an engine of its own, and a failure caught with its status.
#include <cstdio>
#include <vyx.hpp>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    try {
        vyx::api::Engine engine;
        engine.AddEffect(29, 0);
        engine.InitBuffers(8, 4);
        uint32_t pixels[8 * 4];
        engine.Execute(pixels);
        if (vyx_engine_save_bmp(engine.get(), argv[1], pixels, 8, 4) != VYX_STATUS_OK) return 1;
        engine.Load("VYS", 3);
    } catch (const vyx::api::Error& e) {
        if (e.status() != VYX_STATUS_TRUNCATED) return std::fprintf(stderr, "%s\n", e.what()), 1;
        std::printf("ok: %s\n", e.what());
        return 0;
    }
    return std::fprintf(stderr, "a three-byte script loaded\n"), 1;
}
