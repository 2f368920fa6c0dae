#pragma once
// What the matcher's and the tower reader's self-checks start from: the reference
// picture game.png in the pictures folder and a matcher over the data folder.
#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefrahmen.hpp"
#include "recognition/capture.hpp"
#include "recognition/matcher.hpp"

namespace qv::dev {

// The items on the reference picture's six shop fields, by slug (their names are the
// item list's and may be any); the fourth is not judged.
inline const std::array<std::optional<std::string>, 6> LADEN_SLUGS = {
    "chopper", "elven_shield", "chopper", std::nullopt, "silver_lance", "twilight_s_edge"};

// The slug a field was recognised as; nothing for an unrecognised one.
inline std::optional<std::string> erkannter_slug(const matcher::SlotResult& r) {
  return r.item ? std::optional(r.item->slug) : std::nullopt;
}

struct Referenz {
  cv::Mat bild;
  std::optional<matcher::ItemMatcher> matcher;
};

// The matcher's and the tower reader's own line for a reference picture they cannot
// read, "FEHLER: Referenzbild nicht lesbar: {shot}", and their exit code for it.
inline constexpr pruefrahmen::Format OHNE_REFERENZBILD = [] {
  pruefrahmen::Format f = pruefrahmen::MODUL;
  f.fehler = "FEHLER: ";
  f.fehlercode = 2;
  return f;
}();

// The reference picture and a matcher; otherwise the exit code after the closing
// line. A picture that is missing or cannot be read ends the check with its own
// line and 2; inside quarn-dev selftest the check could not run and skips. A
// damaged item list is named once and the check skips; a matcher that cannot be
// built fails with 1.
inline std::optional<int> referenz_laden(Referenz& r, pruefrahmen::Pruefung& p) {
  const auto shot = capture::shots() / "game.png";
  auto bild = capture::referenzbild_lesen(shot);
  if (!bild) {
    if (pruefrahmen::im_sammellauf()) {
      p.ueberspringe("Referenzbild", fmt::format("{} {} (quarn-dev referenzbild zeichnet es)", shot.string(), bild.error()));
      return p.abschluss();
    }
    pruefrahmen::Pruefung ohne(OHNE_REFERENZBILD);
    ohne.pruefe(false, "Referenzbild nicht lesbar", shot.string());
    return ohne.abschluss();
  }
  r.bild = std::move(*bild);
  // The matcher's templates are the list's pictures: a damaged list is named once.
  if (const auto u = itemliste::ursache()) {
    p.ueberspringe("Matcher aus dem Datenordner", *u, itemliste::LESBAR);
    return p.abschluss();
  }
  try {
    r.matcher.emplace(pfade::daten_dir());
  } catch (const matcher::MatcherFehler& e) {
    p.pruefe(false, "Matcher aus dem Datenordner", e.what());
    return p.abschluss();
  }
  return std::nullopt;
}

}  // namespace qv::dev
