#pragma once
// A widget below the screens: the layer check must reject it, as the build would not link it.
#include <QWidget>
