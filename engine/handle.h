// The C interface's handle is the engine itself: the library's code, and the
// fuzz targets that set what no caller can (the worker threads), reach the
// engine behind a vyx_engine pointer.
#pragma once
#include "engine.h"
#include "vyx.h"

struct vyx_engine : vyx::Engine {};
