#pragma once
// Named points inside a step made of parts (a store between the read of
// what it writes and the write), where a test may hold the thread that
// passes to put another thread's work between the parts. Without a hold
// set, passing a point costs one atomic load.
#include <functional>
#include <string_view>

namespace ZrHoldPoint {

// Runs on the passing thread with the point's name and what it works on.
using Hold = std::function<void(std::string_view point, const void* subject)>;

// Sets the hold every point runs from now on; an empty one ends it. A
// hold running meanwhile ends as it would.
void Set(Hold hold);
void Pass(std::string_view point, const void* subject);

}  // namespace ZrHoldPoint
