// JSON reading lives in the engine's core (engine/core/Json.h), below every room that reads a
// document; this name stays for the code that includes it from here.
#pragma once

#include "engine/core/Json.h"
