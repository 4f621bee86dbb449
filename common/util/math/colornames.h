#pragma once

#include "common/util/math/color.h"

#include <map>
#include <string>

// Display names of colours, ordered by Color's signed packed value; every key is opaque.
using ColorNames = std::map<Color, std::string>;

// Reads a colour table (lines of red, green and blue values, then a name) through
// the resource cache and turns each name into a title: "DarkSlateGray4" becomes
// "Solar Dark Slate Gray". The first line of a colour wins; lines that do not
// begin with three integers are skipped. A missing file throws the resource
// manager's error.
ColorNames loadColorNames(const std::string& path);
