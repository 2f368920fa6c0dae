#pragma once
// The settings view's developer self-check (quarn-dev view_einstellungen): its
// text functions in both languages, the real data situation, then the real view
// in a window of its own with a substitute of the main window, driven through
// named steps (loading state, facts, advanced card, scrolling, German and
// English, the confirmation card, nothing found, a cancelled reset) with photos
// in shots/app. It works on a temporary copy of the user's stores and settings,
// stores nothing through the view and proves that by watching the settings.
// Returns 0 when every check passed, else 1.
namespace qv::view_einstellungen {

int selbstpruefung();

}  // namespace qv::view_einstellungen
