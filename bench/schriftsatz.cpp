/*
 * Exchanges fontconfig's current configuration for one read from a small file, and puts the former
 * one back. The constructor has the file written on first use, and the face count follows
 * whichever configuration is current. Objects must end in reverse order of their creation, since
 * each restores what it found.
 */
#include "bench/schriftsatz.hpp"

#include <fontconfig/fontconfig.h>

#include <stdexcept>
#include <string>

#include "support/testumgebung.hpp"

namespace qv::bench {

namespace {

// Accepted by family: the regular, bold and italic faces of each, from every folder.
constexpr const char* WENIGE = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <selectfont>
    <acceptfont>
      <pattern><patelt name="family"><string>Liberation Sans</string></patelt></pattern>
      <pattern><patelt name="family"><string>Liberation Mono</string></patelt></pattern>
      <pattern><patelt name="family"><string>DejaVu Sans</string></patelt></pattern>
    </acceptfont>
    <rejectfont><pattern/></rejectfont>
  </selectfont>
</fontconfig>
)";

}  // namespace

const std::filesystem::path& wenige_schriften() {
  static const std::filesystem::path datei = [] {
    const auto pfad = test::neuer_ordner("wenige_schriften") / "fonts.conf";
    test::schreiben(pfad, WENIGE);
    return pfad;
  }();
  return datei;
}

// The extra reference keeps the configuration alive while its list is read; without a list the
// count is 0.
int schriftschnitte() {
  FcConfig* jetzt = FcConfigReference(nullptr);
  const FcFontSet* schnitte = jetzt ? FcConfigGetFonts(jetzt, FcSetSystem) : nullptr;
  const int n = schnitte ? schnitte->nfont : 0;
  if (jetzt) FcConfigDestroy(jetzt);
  return n;
}

NurWenigeSchriften::NurWenigeSchriften() {
  FcConfig* satz = FcConfigCreate();
  // Nothing is switched until parsing and building have both succeeded. The destructor does not
  // run after a throw here, so the new configuration is released by hand.
  if (!satz || !FcConfigParseAndLoad(satz, reinterpret_cast<const FcChar8*>(wenige_schriften().c_str()), FcTrue) ||
      !FcConfigBuildFonts(satz)) {
    if (satz) FcConfigDestroy(satz);
    throw std::runtime_error("fontconfig nimmt " + wenige_schriften().string() + " nicht an");
  }
  // Taken before the switch, which drops fontconfig's own hold on the old configuration and could
  // otherwise free it.
  vorher_ = FcConfigReference(nullptr);
  FcConfigSetCurrent(satz);
  FcConfigDestroy(satz);  // the current configuration holds it now
}

NurWenigeSchriften::~NurWenigeSchriften() {
  // Made current first, then our reference is given up, so the configuration is held throughout.
  FcConfigSetCurrent(vorher_);
  FcConfigDestroy(vorher_);
}

}  // namespace qv::bench
