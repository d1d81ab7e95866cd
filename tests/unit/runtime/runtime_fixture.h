/*
 * Gives each test a freshly initialised VM and frees it afterwards, with collection switched off
 * before FreeVM; Str makes an interned string value.
 */
#pragma once

#include <gtest/gtest.h>

#include "vm/memory.h"
#include "vm/native_modules.h"
#include "vm/string.h"
#include "vm/vm.h"

// A fresh VM per test.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override { InitVM(); }
  void TearDown() override {
    vm.gcEnabled = 0;
    FreeVM();
  }
  static Value Str(const char* text) { return ObjValue(CopyCString(text)); }
};
