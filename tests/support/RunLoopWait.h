#pragma once

// Waiting on the main run loop in tests of real-time behaviour.

// How long a test waits for something that should happen almost at once
// before it gives up: long enough for a loaded sanitizer build.
inline constexpr double generousTimeout = 10.0;

// Runs the main run loop until a timer scheduled now after the seconds has
// fired, so that anything that would still (wrongly) fire before it has had
// its chance. Fails the test when the timer does not fire in time.
void runPast(double seconds);
