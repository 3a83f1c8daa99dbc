#pragma once
// Allowed: a feature's domain uses core.
#include "core/json/json_value.h"
