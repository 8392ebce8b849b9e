#pragma once
// Everything a component's .cpp needs to describe its type to the engine.
#include "platform/ComponentType.h"
#include "platform/FieldCodec.h"
