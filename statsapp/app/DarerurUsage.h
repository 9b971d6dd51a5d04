#pragma once

#include "Usage.h"

// What "darerur --help" and "--version" answer.
namespace DarerurUsage {
QString help();
Usage::Program program();
} // namespace DarerurUsage
