// One analytics record as the destinations write it: a JSON object on one line, with a
// unique id, the time, this run's session, the install's device, the destination, what kind
// of record it is, a name and typed parameters in their order:
//
//   {"event_id":"6f1c…","time":"2026-01-01T00:00:01.250Z","time_ms":1767225601250,
//    "session_id":"…","device_id":"…","destination":"cloud","kind":"event",
//    "name":"fullads_show","params":[{"key":"ClickType","string_value":"Intertitial"}]}
//
// Parameter values are typed by their field: string_value, int_value (32 and 64 bits),
// float_value, double_value, bool_value, or "null_value":true for a parameter with no value.
// Times and ids come from the engine's SystemClock (virtual in headless runs).
#pragma once

#include <string>
#include <string_view>

#include "sdk/analytics/EventStore.h"
#include "sdk/analytics/Params.h"

namespace sdk::analytics {

std::string formatRecord(EventStore& store, Destination destination, std::string_view kind, std::string_view name,
                         const Params* params);

// Formats the record now and appends it to the shared store.
void record(Destination destination, std::string_view kind, std::string_view name, const Params* params = nullptr);

// Appends text as a JSON string (quoted, escaped; invalid UTF-8 bytes become U+FFFD).
void appendJsonString(std::string& out, std::string_view text);

}  // namespace sdk::analytics
