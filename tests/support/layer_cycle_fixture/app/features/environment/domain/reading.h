#pragma once
// A feature may use another feature's domain, but not one that uses it back.
#include "features/settings/domain/choice.h"
