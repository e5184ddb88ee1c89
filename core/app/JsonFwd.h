#pragma once
// The name of the JSON document type, for headers that only pass documents along: an
// order-keeping document that keeps integers and reals apart and holds 64-bit integers exactly.
// Code that builds or walks a document includes core/app/JsonValue.h; code that reads or
// writes JSON text includes core/app/Json.h.

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
