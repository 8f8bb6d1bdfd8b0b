// Internal operations that the project's own tools (the `vyx` command-line
// tool) call in the shared library, beside its C interface.
#pragma once

#define VYX_TOOLING __attribute__((visibility("default")))
