#pragma once
// Allowed by the layers on its own; with the environment including settings it closes a circle.
#include "features/environment/domain/reading.h"
