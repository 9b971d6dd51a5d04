#pragma once

#include "Usage.h"

// What "qorvprod --help" and "--version" answer.
namespace QorvprodUsage {
QString help();
Usage::Program program();
} // namespace QorvprodUsage
