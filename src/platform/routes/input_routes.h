// The route the Linux back end chose at start-up, and the sink that takes
// moves and presses on it.
#pragma once

#include <string>

#include "platform/routes/pointer_sink.h"

namespace platform::routes {

// Chooses the route from this session and opens it; once. False, with a
// sentence in *error, when CLICKCHAIN_INPUT names no route. A route that
// cannot be opened is not an error here: the program starts, and Start says
// what is missing.
bool OpenChosenRoute(std::string* error);

// The sink of the chosen route; XTest before one is chosen.
PointerSink& ActiveSink();

}  // namespace platform::routes
