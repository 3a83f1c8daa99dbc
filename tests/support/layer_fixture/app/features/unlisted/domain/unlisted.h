#pragma once
// A feature folder missing from the order of features: the layer check must name it.
#include "core/json/json_value.h"
