// Manifest, check, differences, download and the order of the program update.
#include "exchange/update.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "exchange/http.hpp"
#include "exchange/update_ordner.hpp"
#include "exchange/webseite.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/version.hpp"
#include "foundation/systemgrund.hpp"

namespace qv::update {
namespace {

// Names the staging folder uses itself; a program file may never land on them.
// The swap's record lies in the program folder: no program file may take its name either.
constexpr std::array<const char*, 6> EIGENE_NAMEN = {ALT, AUFTRAG, SKRIPT, PROTOKOLL, "tausch.cmd", VORGANG};
// Caps the manifest answer in stand_holen at 4 MiB (4 · 2^20 = 4194304 bytes). The program files
// have their own cap, the size given in the manifest.
constexpr std::size_t MERKZETTEL_MAX = 4u << 20;

// Keeps empty pieces, and the path checks rely on it: "a//b" gives "a", "", "b", and a trailing
// slash leaves an empty last piece, so both can be refused. An empty string gives one empty piece,
// so the result has at least one element and front() on it is valid.
std::vector<std::string> teile(const std::string& s, char trenner) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto pos = s.find(trenner, start);
    out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
    if (pos == std::string::npos) return out;
    start = pos + 1;
  }
}

bool hat_steuerzeichen(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
    // count as below 0x20, so names with umlauts would be refused.
    return u < 0x20 || u == 0x7f;
  });
}

// Percent-encoding of one URL path segment: only unreserved characters stay.
std::string kodiert(const std::string& segment) {
  std::string out;
  for (char c : segment) {
    // isalnum is undefined for negative values, hence the unsigned byte. Encoding goes byte by
    // byte: a space becomes %20, and "ä" in UTF-8 becomes %C3%A4.
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~')
      out += c;
    else
      out += fmt::format("%{:02X}", u);
  }
  return out;
}

// A missing, empty or non-string value falls back to "programm/". Slashes at both ends are
// stripped, so "/a/b/" gives "a/b"; a value of slashes alone gives "", which means the files lie
// directly below the base address.
std::string unterpfad(const Json& merkzettel) {
  const Json& u = json_io::feld(merkzettel, "dateien_unter");
  std::string s = u.is_string() && !u.get_ref<const std::string&>().empty() ? u.get<std::string>() : "programm/";
  const auto a = s.find_first_not_of('/');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of('/') - a + 1);
}

std::optional<std::string> unterpfad_fehler(const Json& merkzettel) {
  const std::string u = unterpfad(merkzettel);
  if (u.empty()) return std::nullopt;
  // Outer slashes are gone by now, so an empty segment here means a doubled slash inside, as in
  // "a//b".
  for (const auto& seg : teile(u, '/'))
    if (seg.empty() || seg == "." || seg == ".." || hat_steuerzeichen(seg) || seg.find('\\') != std::string::npos)
      return "dateien_unter: " + u;
  return std::nullopt;
}

const Json& dateien_von(const Json& merkzettel) { return json_io::feld(merkzettel, "dateien"); }

// Like summe_von, this throws when the field has the wrong type, so it may be called only on
// entries that merkzettel_fehler has accepted.
long long groesse_von(const Json& eintrag) { return json_io::feld(eintrag, "groesse").get<long long>(); }
std::string summe_von(const Json& eintrag) { return json_io::feld(eintrag, "pruefsumme").get<std::string>(); }

// Anything that prevents the comparison (no such file, not openable, not readable) counts as
// different, so the file is fetched again. The size is compared first, which spares hashing a file
// whose length already differs. Size and hash are taken from the same open descriptor, so both
// describe one file even if the name is replaced in between.
bool gleich_installiert(int programm, const std::string& rel, const Json& eintrag) {
  const auto o = ordner::ort(programm, rel, false);
  if (!o) return false;
  const auto datei = ordner::lesen_oeffnen(*o);
  struct stat st {};
  if (!datei || ::fstat(datei->fd(), &st) != 0 || st.st_size != groesse_von(eintrag)) return false;
  const auto summe = pruefsummen::sha256_deskriptor(datei->fd());
  return summe && *summe == summe_von(eintrag);
}

// A GET whose time-out applies to the connection and to every wait for data.
http::Anfrage anfrage_fuer(const std::string& url, double zeitgrenze, std::size_t hoechstens) {
  http::Anfrage anfrage;
  anfrage.url = url;
  anfrage.zeitgrenze_s = zeitgrenze;
  anfrage.je_warten = true;
  anfrage.hoechstens = hoechstens;
  return anfrage;
}

constexpr const char* NICHT_GELADEN = "nicht geladen";
constexpr const char* PRUEFSUMME_FALSCH = "Pruefsumme passt nicht";

// The prefix is what ist_ungueltig recognises; a refusal built without this helper would not be
// seen as one.
std::string ungueltig(const std::string& fehler) { return std::string(UNGUELTIG) + ": " + fehler; }

}  // namespace

std::string merkzettel_adresse() { return webseite::adresse(MERKZETTEL_PFAD); }

std::optional<std::string> holen(const std::string& url, double zeitgrenze, std::size_t hoechstens) {
  const auto antwort = http::senden(anfrage_fuer(url, zeitgrenze, hoechstens));
  if (!antwort) return std::nullopt;
  return antwort->koerper;
}

std::array<int, 4> zahlen(const std::string& fassung) { return version::version_tupel(fassung); }

bool neuer(const std::string& dort, const std::string& hier) { return zahlen(dort) > zahlen(hier); }

bool ist_programmpfad(const std::string& rel) {
  if (rel.empty() || rel.front() == '/' || hat_steuerzeichen(rel) || rel.find('\\') != std::string::npos) return false;
  if (rel.size() >= 2 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':') return false;
  // A path that changes when its UTF-8 is cleaned up was invalid; it is refused rather than stored
  // under a different name than the manifest gives.
  if (json_io::utf8_bereinigt(rel) != rel) return false;
  const auto segmente = teile(rel, '/');
  for (const auto& seg : segmente)
    if (seg.empty() || seg == "." || seg == "..") return false;
  // The reserved names count at the top level alone: "alt/x" is refused, "daten/alt" is allowed.
  return std::none_of(EIGENE_NAMEN.begin(), EIGENE_NAMEN.end(),
                      [&](const char* name) { return segmente.front() == name; });
}

// Later code reads fields without type checks of its own, so a manifest has to pass here first.
// Each type test stands before the get that would throw on another type. A manifest without
// "dateien" passes: it can still announce a version.
std::optional<std::string> merkzettel_fehler(const Json& m) {
  if (!m.is_object()) return "kein Objekt";
  const Json& f = json_io::feld(m, "fassung");
  if (!f.is_string() || f.get_ref<const std::string&>().empty()) return "keine fassung";
  const Json& dateien = dateien_von(m);
  if (!dateien.is_null() && !dateien.is_object()) return "dateien ist kein Objekt";
  if (auto u = unterpfad_fehler(m)) return u;
  const Json& endung = json_io::feld(m, "dateien_endung");
  if (!endung.is_null() && (!endung.is_string() || hat_steuerzeichen(endung.get<std::string>())))
    return "dateien_endung";
  if (dateien.is_object()) {
    long long summe = 0;
    for (const auto& [rel, eintrag] : dateien.items()) {
      if (!ist_programmpfad(rel)) return "Pfad " + json_io::text(Json(rel), -1);
      const Json& g = json_io::feld(eintrag, "groesse");
      // A whole number from 2^63 up turns negative when read as long long, so the test for values
      // below 0 refuses it too.
      if (!g.is_number_integer() || g.get<long long>() < 0) return rel + ": groesse ist keine ganze Zahl ab 0";
      // Compared by subtraction, since adding first could overflow. The sum stays between 0 and
      // the limit of 1099511627776: with 1099511627000 already counted, a file of 776 bytes still
      // fits and one of 777 is refused.
      if (g.get<long long>() > GROESSE_HOECHSTENS - summe)
        return fmt::format("{}: groesse zu gross (alle Dateien zusammen mehr als {} Bytes)", rel, GROESSE_HOECHSTENS);
      summe += g.get<long long>();
      if (!ist_pruefsumme(json_io::feld(eintrag, "pruefsumme"))) return rel + ": pruefsumme";
    }
  }
  return std::nullopt;
}

// Builds base, subfolder, first 16 digits of the checksum, path and ending, for example
// basis/programm/0123456789abcdef/lib/a%20b.so. The slashes between segments stay, because each
// segment is encoded by itself. rel must be a key of the manifest's "dateien", as the lookup in a
// const object does not handle a missing one.
std::string datei_adresse(const Json& merkzettel, const std::string& rel, const std::string& basis) {
  std::string url = basis;
  const std::string unter = unterpfad(merkzettel);
  if (!unter.empty())
    for (const auto& seg : teile(unter, '/')) url += "/" + kodiert(seg);
  // With the checksum in the address, changed content gets a new address, so a cached copy of the
  // older file is not served for it.
  url += "/" + summe_von(dateien_von(merkzettel)[rel]).substr(0, 16);
  for (const auto& seg : teile(rel, '/')) url += "/" + kodiert(seg);
  const Json& endung = json_io::feld(merkzettel, "dateien_endung");
  // Encoded as one piece: a slash in the ending becomes %2F and adds no further segment.
  if (endung.is_string()) url += kodiert(endung.get<std::string>());
  return url;
}

Stand stand_holen() {
  const auto abgewiesen = [](const std::string& fehler) {
    std::cerr << "Merkzettel verworfen: " << fehler << std::endl;
    return Stand{std::nullopt, ungueltig(fehler)};
  };
  const auto antwort = http::senden(anfrage_fuer(merkzettel_adresse(), ZEITGRENZE_S, MERKZETTEL_MAX));
  const auto unerreichbar = [](std::string grund) { return Stand{std::nullopt, std::nullopt, std::move(grund)}; };
  if (!antwort) {
    // An answer over the size cap did come from the website, so it is reported as a refused
    // manifest and not as an unreachable one.
    if (antwort.error().starts_with(http::ZU_GROSS)) return abgewiesen(antwort.error());
    return unerreichbar(antwort.error());
  }
  // An answer that is no JSON at all comes from something in the way (a portal, a
  // proxy's page) rather than from the website: that counts as not reachable. A number
  // beyond a double (a size of 1e400) is JSON from the website all the same: read as
  // a missing value, so that the check names the field it spoils.
  const auto ersetzt = json_schnell::ueberlauf_als_null(antwort->koerper);
  // The view owns nothing: ersetzt and antwort have to stay alive until parsing is done.
  const std::string_view text = ersetzt ? *ersetzt : antwort->koerper;
  if (text.empty()) return unerreichbar("leere Antwort");
  // Decoded as the stores are: invalid UTF-8 is the website's broken answer, never read
  // with replacement characters.
  if (auto mangel = json_io::utf8_mangel(text)) return abgewiesen(*mangel);
  auto m = json_schnell::streng_parsen(text);
  if (!m) return unerreichbar("Antwort ist kein JSON");
  // Past this point the form is known to be good, which is why pruefen can read "fassung" without
  // testing it.
  if (auto fehler = merkzettel_fehler(*m)) return abgewiesen(*fehler);
  return {std::move(*m), std::nullopt};
}

std::optional<Json> stand() { return stand_holen().merkzettel; }

bool ist_ungueltig(std::string_view grund) { return grund.starts_with(UNGUELTIG); }

void to_json(Json& j, const Pruefbefund& b) {
  if (!b.erreichbar) {
    // The short form leaves out dort, setup and dateien, which were not learned. grund appears
    // just when there is one, so its presence separates a refused manifest from an unreachable
    // website.
    j = {{"erreichbar", false}, {"neuer", false}, {"hier", b.hier}};
    if (!b.grund.empty()) j["grund"] = b.grund;
    return;
  }
  j = {{"erreichbar", true}, {"neuer", b.neuer}, {"hier", b.hier}, {"dort", b.dort},
       {"setup", b.setup},   {"dateien", b.dateien}};
}

Pruefbefund pruefen() {
  Pruefbefund b;
  b.hier = std::string(version::VERSION);
  const Stand geholt = stand_holen();
  const auto& m = geholt.merkzettel;
  if (!m) {
    // The reason in unerreichbar is not passed on: an unreachable website leaves grund empty.
    b.grund = geholt.ungueltig.value_or("");
    return b;
  }
  b.erreichbar = true;
  b.dort = (*m)["fassung"].get<std::string>();
  b.neuer = neuer(b.dort, b.hier);
  b.setup = json_io::feld(*m, "setup");
  // size() of a null value is 0, so a manifest without "dateien" reports no files.
  b.dateien = dateien_von(*m).size();
  return b;
}

fs::path programmordner() {
  if (pfade::ist_gefroren()) return pfade::exe_ordner();
  return pfade::projekt_dir() / "bauen" / "dist" / "QuarnVidezar";
}

fs::path ablage_standard() { return pfade::schreib_wurzel() / ABLAGE_NAME; }

// With a manifest given, the website is not asked, so laden can fetch once and compare the same
// manifest. The form is checked here in either case, because a given manifest may not have come
// through stand_holen.
Unterschiedsbefund unterschied(const std::optional<Json>& merkzettel, const std::optional<fs::path>& ordner) {
  const Stand geholt = merkzettel ? Stand{merkzettel, std::nullopt} : stand_holen();
  const auto& m = geholt.merkzettel;
  // Reached, but nothing to compare, and why.
  const auto nichts = [](std::string grund) {
    Unterschiedsbefund u;
    u.erreichbar = true;
    u.grund = std::move(grund);
    return u;
  };
  if (geholt.ungueltig) return nichts(*geholt.ungueltig);
  // The default result has erreichbar false and no grund, which is how callers recognise an
  // unreachable website.
  if (!m) return {};
  if (auto fehler = merkzettel_fehler(*m)) return nichts(ungueltig(*fehler));
  const fs::path wo = ordner ? *ordner : programmordner();
  const Json& dateien = dateien_von(*m);
  std::error_code ec;
  const auto programm = fs::is_directory(wo, ec) ? ordner::oeffnen(wo, false, false)
                                                 : std::expected<ordner::Deskriptor, std::string>(std::unexpected(""));
  // A manifest without files and a folder that cannot be opened share one reason; the text of the
  // opening error is dropped.
  if (dateien.empty() || !programm) return nichts(KEIN_ORDNER);
  // A path through a link in the program folder would be read and written outside it:
  // such a manifest is refused whole.
  for (const auto& [rel, eintrag] : dateien.items())
    if (auto fehler = ordner::pfad_fehler(programm->fd(), rel)) return nichts(ungueltig(*fehler));
  Unterschiedsbefund u;
  u.erreichbar = true;
  // Example: entries of 100, 200 and 300 bytes with the second already installed give gesamt_bytes
  // 600, bytes 400 and two paths. A differing file whose "hinterlegt" does not count as true is
  // listed in nur_setup as well as in dateien.
  for (const auto& [rel, eintrag] : dateien.items()) {
    u.gesamt_bytes += groesse_von(eintrag);
    if (gleich_installiert(programm->fd(), rel, eintrag)) continue;
    u.dateien.push_back(rel);
    u.bytes += groesse_von(eintrag);
    if (!json_io::wahr(json_io::feld(eintrag, "hinterlegt"))) u.nur_setup.push_back(rel);
  }
  return u;
}

// Runs in a fixed order: manifest, version, differences, then the files, and the order for the
// swap last. The early returns up to the staging folder happen before anything is written.
Ladebefund laden(const std::optional<Json>& merkzettel, const std::optional<fs::path>& ordner,
                 const std::optional<fs::path>& ablage, bool fassung_egal) {
  const auto abbruch = [](std::string grund) {
    Ladebefund b;
    b.grund = std::move(grund);
    return b;
  };
  const Stand geholt = merkzettel ? Stand{merkzettel, std::nullopt} : stand_holen();
  const auto& m = geholt.merkzettel;
  if (geholt.ungueltig) return abbruch(*geholt.ungueltig);
  if (!m) return abbruch(NICHT_ERREICHBAR);
  if (auto fehler = merkzettel_fehler(*m)) return abbruch(ungueltig(*fehler));
  const std::string hier(version::VERSION);
  const std::string dort = (*m)["fassung"].get<std::string>();
  // Both sides have to agree: the caller's switch and the manifest's own field. Either one alone
  // leaves the version comparison in force.
  const bool egal = fassung_egal && json_io::wahr(json_io::feld(*m, "_egal_welche_fassung"));
  if (!egal && !neuer(dort, hier)) {
    Ladebefund b = abbruch(KEINE_NEUERE);
    b.hier = hier;
    b.dort = dort;
    return b;
  }

  const fs::path wo = ordner ? *ordner : programmordner();
  const Unterschiedsbefund u = unterschied(m, wo);
  // KEIN_ORDNER is let through on purpose of the next test: its list of files is empty, so it ends
  // as NICHTS_ZU_TUN.
  if (!u.grund.empty() && u.grund != KEIN_ORDNER) return abbruch(u.grund);
  if (u.dateien.empty()) return abbruch(NICHTS_ZU_TUN);
  // A single differing file that the website does not hold stops the whole download, since a
  // partly updated program would mix two versions. With seven such files fehlend names the first
  // five, with three all three.
  if (!u.nur_setup.empty()) {
    Ladebefund b = abbruch(VOLLES_SETUP);
    b.fehlend.assign(u.nur_setup.begin(), u.nur_setup.begin() + std::min<std::size_t>(u.nur_setup.size(), 5));
    return b;
  }

  const fs::path ziel_ablage = ablage ? *ablage : ablage_standard();
  const auto ablage_fd = ordner::oeffnen(ziel_ablage, true);
  if (!ablage_fd) return abbruch("Ablage unbrauchbar: " + ablage_fd.error());
  const std::string basis = webseite::basis();
  const Json& dateien = dateien_von(*m);
  std::vector<std::string> fehler;
  Json auftrag_dateien = Json::object();
  int geladen = 0;
  // A failed file is noted and the loop goes on, so fehler names every file that failed and not
  // just the first.
  for (const std::string& rel : u.dateien) {
    const Json& eintrag = dateien[rel];
    auto ort = ordner::ort(ablage_fd->fd(), rel, true);
    if (!ort) {
      fehler.push_back(rel + ": " + ort.error());
      continue;
    }
    // Written to the staging file while it arrives and hashed on the way, so a program
    // file of any size costs no more memory than one piece; a file that does not
    // arrive whole or does not match its checksum never takes the staged name.
    std::string grund;
    const auto ok = ordner::ersetzen(
        [&](const ordner::Schreiber& schreiben) {
          pruefsummen::Sha256 summe;
          bool geschrieben = true;
          // The manifest's size caps the answer: a larger one is cut off and refused.
          http::Anfrage anfrage = anfrage_fuer(datei_adresse(*m, rel, basis), DATEI_ZEITGRENZE_S,
                                               static_cast<std::size_t>(groesse_von(eintrag)));
          anfrage.empfaenger = [&](std::string_view block) {
            summe.dazu(block);
            geschrieben = schreiben(block);
            // errno is read right after the failed write, before another call can change it.
            if (!geschrieben) grund = systemgrund::text(errno);
            return geschrieben;
          };
          const auto antwort = http::senden(anfrage);
          // After a failed write the transfer may fail as a consequence; the test of geschrieben
          // keeps the write error in grund instead of covering it with NICHT_GELADEN.
          if (!antwort && geschrieben) grund = NICHT_GELADEN;
          else if (antwort && summe.hex() != summe_von(eintrag)) grund = PRUEFSUMME_FALSCH;
          return antwort.has_value() && grund.empty();
        },
        *ort, 0644);
    if (!ok) {
      // An empty grund means that download and checksum were fine and the replacing itself failed,
      // so its own error is shown.
      fehler.push_back(rel + ": " + (grund.empty() ? ok.error() : grund));
      continue;
    }
    auftrag_dateien[rel] = summe_von(eintrag);
    ++geladen;
  }
  // The order is written after the files and just when all of them are staged, so it never lists a
  // file that failed in this run.
  if (fehler.empty()) {
    // The target is made absolute and normalised because voller_pfad refuses anything else when
    // the order is read back: "/opt/a/../b" is stored as "/opt/b".
    const Json auftrag = {{"fassung", dort}, {"ziel", fs::absolute(wo).lexically_normal().string()},
                          {"dateien", auftrag_dateien}};
    if (auto ok = speicher::schreiben(ziel_ablage / AUFTRAG, json_io::text(auftrag, -1)); !ok)
      fehler.push_back(std::string(AUFTRAG) + ": " + ok.error());
  }
  Ladebefund b;
  b.geladen = geladen;
  b.vollstaendig = fehler.empty();
  b.fehler = std::move(fehler);
  b.ablage = ziel_ablage.string();
  // This is the size of all differing files, including those that failed; geladen counts the ones
  // that were staged.
  b.bytes = u.bytes;
  b.fassung = dort;
  return b;
}

bool ist_pruefsumme(const Json& w) {
  if (!w.is_string()) return false;
  const auto& s = w.get_ref<const std::string&>();
  // Upper-case digits are refused because checksums are compared as plain text, where "AB" and
  // "ab" differ.
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::expected<fs::path, std::string> voller_pfad(const Json& wert, const std::string& name) {
  if (!wert.is_string()) return std::unexpected(name + " fehlt");
  const std::string text = wert.get<std::string>();
  const fs::path p(text);
  // Checks the text alone, not whether the path exists. Comparing with the normalised form refuses
  // detours: "/opt/a/../b" differs from "/opt/b".
  if (text.empty() || !p.is_absolute() || hat_steuerzeichen(text) || p.lexically_normal() != p)
    return std::unexpected(name + " ist kein voller Pfad: " + text);
  return p;
}

// Stops at the first fault, so a returned order has passed in full. An empty "dateien" object is
// accepted and gives an empty list; callers have to deal with that case themselves.
std::expected<Tauschauftrag, std::string> auftrag_pruefen(const Json& j) {
  if (!j.is_object()) return std::unexpected(std::string("kein Objekt"));
  const Json& f = json_io::feld(j, "fassung");
  const Json& d = json_io::feld(j, "dateien");
  if (!f.is_string()) return std::unexpected(std::string("fassung fehlt"));
  const auto ziel = voller_pfad(json_io::feld(j, "ziel"), "ziel");
  if (!ziel) return std::unexpected(ziel.error());
  if (!d.is_object()) return std::unexpected(std::string("dateien fehlt"));
  Tauschauftrag a{f.get<std::string>(), *ziel, {}};
  for (const auto& [rel, summe] : d.items()) {
    if (!ist_programmpfad(rel)) return std::unexpected("unzulaessiger Pfad " + json_io::text(Json(rel), -1));
    if (!ist_pruefsumme(summe)) return std::unexpected(rel + ": keine Pruefsumme");
    a.dateien.emplace_back(rel, summe.get<std::string>());
  }
  return a;
}

// Unreadable file, broken JSON and wrong content each give their own error text, and no partly
// checked order is returned.
std::expected<Tauschauftrag, std::string> auftrag_lesen(const fs::path& ablage) {
  const auto text = speicher::lesen_mit_fehler(ablage / AUFTRAG);
  if (!text) return std::unexpected(systemgrund::text(text.error()));
  const auto j = json_io::parsen(*text);
  if (!j) return std::unexpected(std::string("kein JSON"));
  return auftrag_pruefen(*j);
}

}  // namespace qv::update
