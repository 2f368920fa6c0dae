#pragma once
// The check of the shop-field search on the reference pictures in the pictures
// folder; one of the checks of `quarn-dev capture`.
#include "foundation/pruefrahmen.hpp"

namespace qv::dev {

// One verdict per present picture (its fields) and one for the black frame (none);
// a missing picture is skipped.
void pruefe_dynamik(pruefrahmen::Pruefung& p);

}  // namespace qv::dev
