/*
 * Takes a program folder from one version of its files to another with the help of a JSON record,
 * so that an interrupted run can be completed or undone. erfassen hashes what is installed,
 * festhalten writes the record, ueberfuehren plans and carries out the changes, and abschliessen
 * deletes the record. nachholen finds an unfinished run by that record alone, reads it back and
 * tries the new version first, then the old one. The record holds no progress: the checksums of
 * the files on disk tell what is left to do, so each run plans afresh.
 */
#include "exchange/update_vorgang.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"

namespace qv::update::vorgang {
namespace {

// A record names at most the files of one order, whose manifest is at most 4 MiB.
constexpr std::size_t VORGANG_MAX = 32u << 20;

// What lies at a path beneath an opened folder: nothing, or a plain file's SHA-256.
// Anything else (a link or folder on the way or at the end, a read error) is a fault.
std::expected<std::optional<std::string>, std::string> zustand(int wurzel, const std::string& rel) {
  if (auto fehler = ordner::pfad_fehler(wurzel, rel)) return std::unexpected(*fehler);
  auto o = ordner::ort(wurzel, rel, false);
  // pfad_fehler passes a path whose folders do not exist yet: nothing lies there.
  if (!o || ordner::art(*o) == ordner::Art::fehlt) return std::optional<std::string>{};
  const auto d = ordner::lesen_oeffnen(*o);
  const auto summe = d ? pruefsummen::sha256_deskriptor(d->fd()) : std::nullopt;
  // A file that cannot be opened and one that fails while being hashed both end here, so an
  // unreadable file is not taken for a missing one.
  if (!summe) return std::unexpected(rel + ": nicht lesbar");
  return summe;
}

// Whether a source (staged file or backup) holds exactly the expected file.
bool quelle_passt(const Ordner& o, const std::string& rel, const std::string& summe) {
  if (o.ablage.fd() < 0) return false;
  const auto z = zustand(o.ablage.fd(), rel);
  // Unwrapped in this order: no fault, a file present, the right sum. A fault counts as no match,
  // and its text is dropped.
  return z && *z && **z == summe;
}

enum class Tat { neu_einsetzen, alt_einsetzen, entfernen };
// Points into the dateien of the Vorgang it was planned from, so that vector must stay alive and
// unchanged while the plan is in use.
struct Schritt {
  const Datei* datei;
  Tat tat;
};

// What each file needs to reach the version; a file already there needs nothing.
std::expected<std::vector<Schritt>, std::string> planen(const Vorgang& v, const Ordner& o, Richtung r) {
  // Only reads the disk. The first file without a usable source ends the planning, before tun has
  // changed anything.
  std::vector<Schritt> plan;
  for (const Datei& d : v.dateien) {
    const auto ist = zustand(o.ziel.fd(), d.rel);
    if (!ist) return std::unexpected("Programmordner: " + ist.error());
    if (r == Richtung::vor) {
      // A missing file compares unequal to any checksum, so it is planned like an outdated one.
      if (*ist == d.neu) continue;
      if (!quelle_passt(o, d.rel, d.neu)) return std::unexpected(d.rel + ": geladene Datei fehlt oder passt nicht");
      plan.push_back({&d, Tat::neu_einsetzen});
    } else if (!d.alt) {
      // The old version had no file here, so whatever plain file stands at the path goes, whatever
      // its sum; no backup is needed for that.
      if (*ist) plan.push_back({&d, Tat::entfernen});
    } else if (*ist != d.alt) {
      if (!quelle_passt(o, sicherung(d.rel), *d.alt)) return std::unexpected(d.rel + ": Sicherung in alt fehlt oder passt nicht");
      plan.push_back({&d, Tat::alt_einsetzen});
    }
  }
  // Back in the reverse order, so that a rollback undoes the latest file first.
  if (r == Richtung::zurueck) std::reverse(plan.begin(), plan.end());
  return plan;
}

// Carries out one planned step. nr is the position in the plan, not in the record, and serves only
// to name the steps: a file put in reports "kopiert:0" and then "ersetzt:0", a removal just
// "entfernt:0".
std::expected<void, std::string> tun(const Schritt& s, const Ordner& o, std::size_t nr) {
  const std::string& rel = s.datei->rel;
  auto ziel = ordner::ort(o.ziel.fd(), rel, s.tat != Tat::entfernen);
  if (!ziel) return std::unexpected(ziel.error());
  if (s.tat == Tat::entfernen) {
    // A file already gone is what the step wants, so ENOENT counts as success.
    if (::unlinkat(ziel->ordner.fd(), ziel->name.c_str(), 0) != 0 && errno != ENOENT)
      return std::unexpected(rel + ": " + std::strerror(errno));
    ::fsync(ziel->ordner.fd());
    schritt(fmt::format("entfernt:{}", nr));
    return {};
  }
  const bool neu = s.tat == Tat::neu_einsetzen;
  // Both sources lie beneath the staging folder: for "bin/x" the new file is at "bin/x", the old
  // one at "alt/bin/x".
  auto quelle_ort = ordner::ort(o.ablage.fd(), neu ? rel : sicherung(rel), false);
  if (!quelle_ort) return std::unexpected(quelle_ort.error());
  const auto quelle = ordner::lesen_oeffnen(*quelle_ort);
  if (!quelle) return std::unexpected(rel + ": " + quelle.error());
  // A new file keeps the rights of the file it replaces; a backup has the old one's own.
  mode_t rechte = ordner::rechte_von(quelle->fd());
  // When no file can be opened at the target, as for one new to this version, the staged file's
  // own rights stay.
  if (const auto bisher = ordner::lesen_oeffnen(*ziel); neu && bisher) rechte = ordner::rechte_von(bisher->fd());
  const std::string wie = neu ? "kopiert" : "zurueckkopiert";
  if (auto ok = ordner::ersetzen(quelle->fd(), *ziel, rechte, [&] { schritt(fmt::format("{}:{}", wie, nr)); }); !ok)
    return std::unexpected(rel + ": " + ok.error());
  schritt(fmt::format("{}:{}", neu ? "ersetzt" : "zurueckgesetzt", nr));
  return {};
}

// Turns the parsed record back into a Vorgang. The order's own fields go through auftrag_pruefen;
// the staging path and the old checksums are checked here.
std::expected<Vorgang, std::string> pruefen(const Json& j) {
  const auto auftrag = auftrag_pruefen(j);
  if (!auftrag) return std::unexpected(auftrag.error());
  const auto ablage = voller_pfad(json_io::feld(j, "ablage"), "ablage");
  if (!ablage) return std::unexpected(ablage.error());
  const Json& alt = json_io::feld(j, "alt");
  if (!alt.is_object()) return std::unexpected(std::string("alt fehlt"));
  Vorgang v{auftrag->fassung, auftrag->ziel, *ablage, {}};
  for (const auto& [rel, neu] : auftrag->dateien) {
    const Json& a = json_io::feld(alt, rel);
    // Null stands for "no old file" and becomes an empty alt, which makes a rollback remove the
    // path. Any other value must be a checksum.
    if (!a.is_null() && !ist_pruefsumme(a)) return std::unexpected(rel + ": keine Pruefsumme in alt");
    v.dateien.push_back({rel, neu, a.is_null() ? std::nullopt : std::optional(a.get<std::string>())});
  }
  return v;
}

std::expected<Vorgang, std::string> lesen(const Ordner& o) {
  auto ort = ordner::ort(o.ziel.fd(), VORGANG, false);
  const auto d = ort ? ordner::lesen_oeffnen(*ort) : std::unexpected(ort.error());
  if (!d) return std::unexpected(d.error());
  std::string text;
  const bool gelesen = speicher::bloeckweise_lesen(d->fd(), [&](std::string_view block) {
    text.append(block);
    // Returning false ends the reading. The limit is 32 * 1048576 = 33554432 bytes, and a record
    // of exactly that size still passes.
    return text.size() <= VORGANG_MAX;
  });
  if (!gelesen) return std::unexpected(std::string("nicht lesbar oder zu gross"));
  const auto j = json_io::parsen(text);
  if (!j) return std::unexpected(std::string("kein JSON"));
  return pruefen(*j);
}

// Whether a record stands in the program folder (or something that cannot be looked at there).
bool steht(const Ordner& o) {
  struct stat st {};
  // Links are not followed, so even a dangling one counts as a record; lesen then decides whether
  // it can be used.
  return ::fstatat(o.ziel.fd(), VORGANG, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

std::string sicherung(const std::string& rel) { return std::string(ALT) + "/" + rel; }

// Has to run before the first file is replaced, or new checksums would be recorded as the old ones
// and a rollback would have nothing to return to.
std::expected<Vorgang, std::string> erfassen(const Tauschauftrag& auftrag, const fs::path& ablage, const Ordner& o) {
  Vorgang v{auftrag.fassung, auftrag.ziel, ablage, {}};
  for (const auto& [rel, neu] : auftrag.dateien) {
    const auto ist = zustand(o.ziel.fd(), rel);
    if (!ist) return std::unexpected(ist.error());
    v.dateien.push_back({rel, neu, *ist});
  }
  return v;
}

// An empty alt never equals a checksum, so a file that was not installed before counts as not yet
// new.
bool schon_neu(const Datei& d) { return d.alt == d.neu; }

std::expected<void, std::string> festhalten(const Vorgang& v, const Ordner& o, const std::string& name,
                                            const std::function<void()>& vor_umbenennen) {
  Json dateien = Json::object(), alt = Json::object();
  for (const Datei& d : v.dateien) {
    dateien[d.rel] = d.neu;
    // The null is written out, so that pruefen finds an entry for each path of the order.
    alt[d.rel] = d.alt ? Json(*d.alt) : Json(nullptr);
  }
  const Json j = {{"fassung", v.fassung}, {"ziel", v.ziel.string()}, {"dateien", dateien},
                  {"ablage", v.ablage.string()}, {"alt", alt}};
  auto ort = ordner::ort(o.ziel.fd(), name, false);
  if (!ort) return std::unexpected(ort.error());
  if (auto ok = ordner::ersetzen(json_io::text(j, -1), *ort, 0644, vor_umbenennen); !ok)
    return std::unexpected(name + ": " + ok.error());
  return {};
}

// A record that is already gone counts as success, so the call can be repeated.
std::expected<void, std::string> abschliessen(const Ordner& o) {
  if (::unlinkat(o.ziel.fd(), VORGANG, 0) != 0 && errno != ENOENT)
    return std::unexpected(std::string(VORGANG) + ": " + std::strerror(errno));
  ::fsync(o.ziel.fd());
  schritt("abgeschlossen");
  return {};
}

// The whole plan stands before the first step runs. With five files of which three are already in
// place, the plan has two steps and the result is 2; a result of 0 is a success with nothing to
// do.
std::expected<int, std::string> ueberfuehren(const Vorgang& v, const Ordner& o, Richtung r) {
  const auto plan = planen(v, o, r);
  if (!plan) return std::unexpected(plan.error());
  // A step that fails leaves the earlier ones in place; the next call sees them on disk and plans
  // only the rest.
  for (std::size_t nr = 0; nr < plan->size(); ++nr)
    if (auto ok = tun((*plan)[nr], o, nr); !ok) return std::unexpected(ok.error());
  return static_cast<int>(plan->size());
}

Nachlese nachholen(const fs::path& programm) {
  Nachlese n;
  auto ziel = ordner::oeffnen(programm, false, false);
  if (!ziel) return n;
  // The staging folder starts unopened, because only the record tells where it is.
  Ordner o{ordner::Deskriptor(), std::move(*ziel)};
  if (!steht(o)) return n;
  const std::string was = "Unterbrochene Aktualisierung";
  const auto offen = [&](const std::string& warum) {
    n.offen = true;
    n.grund = warum;
    n.meldung = fmt::format("WARNUNG: {} nicht abzuschließen: {}; {} und die geladenen Dateien bleiben liegen.", was,
                            warum, (programm / VORGANG).string());
    return n;
  };
  const auto v = lesen(o);
  if (!v) return offen(std::string(VORGANG) + ": " + v.error());
  std::error_code ec;
  // Compares the folders themselves, not the spelling of their paths. An error also yields false,
  // so a recorded folder that no longer exists leaves the record open.
  if (!fs::equivalent(v->ziel, programm, ec)) return offen("gilt für einen anderen Programmordner: " + v->ziel.string());
  // Without its staging folder only files already in place count.
  if (auto ablage = ordner::oeffnen(v->ablage, false)) o.ablage = std::move(*ablage);

  // Done either way only once the record is gone; else the next start tries again.
  const auto fertig = [&](const std::string& meldung) {
    if (auto ok = abschliessen(o); !ok) return offen(meldung + "; " + ok.error());
    n.meldung = fmt::format("{} {}", was, meldung);
    return n;
  };
  const auto vor = ueberfuehren(*v, o, Richtung::vor);
  // Tests whether there is a result, not its number: 0 files still means completed.
  if (vor) return fertig(fmt::format("auf {} vollendet: {} von {} Dateien nachgetragen.", v->fassung, *vor, v->dateien.size()));
  // Also reached when the way forward failed after some steps. The new plan looks at the disk
  // again and so includes the files just replaced.
  const auto zurueck = ueberfuehren(*v, o, Richtung::zurueck);
  if (zurueck)
    return fertig(fmt::format("auf {} zurückgenommen ({}): {} von {} Dateien aus {} wiederhergestellt oder entfernt.",
                              v->fassung, vor.error(), *zurueck, v->dateien.size(), (v->ablage / ALT).string()));
  return offen(fmt::format("weder zu vollenden ({}) noch zurückzunehmen ({})", vor.error(), zurueck.error()));
}

// Counts its calls over the life of the process, starting at 1. With the variable set to "3", the
// third call ends the process.
void schritt(std::string_view name) {
  static int gezaehlt = 0;
  ++gezaehlt;
  const char* halt = std::getenv(TESTHALT);
  if (!halt || std::to_string(gezaehlt) != halt) return;
  // std::endl flushes the line before the kill. SIGKILL cannot be caught, so no destructor or exit
  // handler runs, much as in a sudden stop.
  std::cerr << "Tauschschritt " << gezaehlt << ": " << name << std::endl;
  ::kill(::getpid(), SIGKILL);
}

}  // namespace qv::update::vorgang
