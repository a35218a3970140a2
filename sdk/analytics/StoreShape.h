// What a record looks like on its way to the collector. The files keep the record as it was
// written (typed parameters as an array of objects); an analytics store that reads flat rows
// (ClickHouse's JSONEachRow, for one) cannot take an array of objects, so each line is sent
// with three more fields, the parameters as parallel arrays:
//
//   "param_keys":["ClickType","reward"],"param_types":["string","string"],
//   "param_values":["Intertitial","Song"]
//
// Values travel as their text form ("3", "0.5", "true", "" for no value); param_types names
// the field they came from (string, int, float, double, bool, null). Everything else of the
// line is sent as it stands, so a collector that reads the records as written still can.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sdk::analytics {

// The line with the parameter arrays added, or none when the line is not a record (not a
// JSON object, no "event_id" text, or "params" that is not an array of objects).
std::optional<std::string> shapeForStore(std::string_view line);

}  // namespace sdk::analytics
