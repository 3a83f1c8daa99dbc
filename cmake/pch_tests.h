#pragma once
#include "pch_widgets.h"
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
