#pragma once
// The check of the shop-field search on the reference pictures in the pictures
// folder; one of the checks of `quarn-dev capture`.

namespace qv::dev {

// Prints its lines and returns true when every present picture gave its fields
// and the black frame gave none.
bool pruefe_dynamik();

}  // namespace qv::dev
