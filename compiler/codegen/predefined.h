// Names every program can use without declaring them: the predefined constants
// and the argument counts of the built-in functions.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PredefinedConstant {
  const char* name;
  bool isFloat;
  int32_t integer;
  double real;
};

// In definition order.
const std::vector<PredefinedConstant>& predefinedConstants();

// Built-in name -> accepted argument counts (-1: any number). Built once, read only.
const std::map<std::string, std::vector<int>>& builtinArityTable();
