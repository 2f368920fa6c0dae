#pragma once
// The rating engine's developer demonstration and self-check on the shipped
// item list and build templates: demo tables of build mode, the tower-mode and
// own-builds checks and a summary. The user's data folder is only read; the
// own-builds checks work in a temporary folder.

namespace qv::scoring {

// Prints everything; 0 when every check passed (or the reference build is gone
// and nothing ran), else 1.
int selbstpruefung();

}  // namespace qv::scoring
