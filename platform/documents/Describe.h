#pragma once
// Everything a component's .cpp needs to describe its type to the engine.
#include "platform/core/ComponentType.h"
#include "platform/documents/FieldCodec.h"
