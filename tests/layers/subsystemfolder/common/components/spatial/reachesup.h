#pragma once

// A model file in a subsystem folder that includes the bindings layer above it:
// the layer check must refuse it.
#include "common/bindings/somebinding.h"
