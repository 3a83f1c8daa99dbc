#pragma once
#include "pch_widgets.h"
#include "support/printers.h"
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
