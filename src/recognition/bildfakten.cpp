/*
 * Combines two independent readings of each shop field, the pack from its label and the rarity
 * from its price colour, into one fact per field. Control runs from beobachtungen through
 * zum_fund, which calls labels for the packs and seltenheiten_zum_fund for the rarities, then
 * joins both by field index. That index is the only link between a fact and its field, so every
 * step has to keep the order and fill gaps with blanks. The label reader is shared and const; the
 * error text is the only state a reading changes.
 */
#include "recognition/bildfakten.hpp"

#include <algorithm>
#include <exception>

#include "foundation/pywerte.hpp"

namespace qv::bildfakten {

std::optional<Beobachtung> Feldfakt::als_beobachtung() const {
  if (leer()) return std::nullopt;
  Beobachtung b;
  if (pack && !pack->empty()) b.pack = pack;
  if (rarity && !rarity->empty()) b.rarity = rarity;
  return b;
}

Feldfakt leer_fakt() {
  Feldfakt f;
  f.pack_grund = "nicht gelesen";
  f.rarity_grund = "nicht gelesen";
  return f;
}

Bildfakten::Bildfakten() {
  try {
    leser_ = std::make_shared<const paket_lesen::PaketLeser>();
  } catch (const std::exception&) {
    leser_.reset();  // no packs then; rarities need no data
  }
}

Bildfakten::Bildfakten(std::shared_ptr<const paket_lesen::PaketLeser> leser) : leser_(std::move(leser)) {}

std::vector<std::string> Bildfakten::sprachen() const { return leser_ ? leser_->sprachen() : std::vector<std::string>{}; }

json_io::Json Bildfakten::bericht() const {
  json_io::Json b = json_io::Json::object();
  b["paket_verfuegbar"] = paket_verfuegbar();
  json_io::Json vorlagen = json_io::Json::object();
  // Collects the packs over all languages, so a pack with a template in just one language is not
  // listed under "ohne_vorlage".
  std::vector<std::string> vorhanden;
  if (leser_) {
    for (const auto& satz : leser_->saetze()) {
      vorlagen[satz.sprache()] = satz.size();
      for (const auto& p : satz.pakete()) vorhanden.push_back(p);
    }
  }
  b["vorlagen"] = vorlagen;
  b["pakete_gesamt"] = paket_lesen::PAKET_TYP.size();
  std::vector<std::string> ohne;
  for (const auto& [paket, typ] : paket_lesen::PAKET_TYP)
    if (std::find(vorhanden.begin(), vorhanden.end(), paket) == vorhanden.end()) ohne.emplace_back(paket);
  std::sort(ohne.begin(), ohne.end());
  b["ohne_vorlage"] = ohne;
  b["seltenheiten"] = seltenheit_lesen::tafel_belegt();
  b["tafelzeilen_unbelegt"] = seltenheit_lesen::tafel_unbelegt();
  return b;
}

std::vector<paket_lesen::Befund> Bildfakten::labels(const cv::Mat& bild, const capture::FundAnsicht& fund, int ch,
                                                   const std::optional<std::vector<bool>>& paket_fuer) const {
  if (!paket_verfuegbar()) return std::vector<paket_lesen::Befund>(fund.size(), paket_lesen::leer());
  if (!paket_fuer) return leser_->lies_alle(bild, fund, ch);
  std::vector<paket_lesen::Befund> aus;
  for (std::size_t i = 0; i < fund.size(); ++i) {
    // With five fields and a list {true, false}, only field 0 is read; fields 1 to 4 get a blank
    // carrying GRUND_LISTE, so the result still has five entries.
    if (i >= paket_fuer->size() || !(*paket_fuer)[i]) {
      aus.push_back(paket_lesen::leer(GRUND_LISTE));
      continue;
    }
    aus.push_back(leser_->lies_feld(bild, fund.zentren[i].first, fund.zentren[i].second, fund.muenze(i), ch,
                                    fund.eingefroren(i)));
  }
  return aus;
}

std::vector<Feldfakt> Bildfakten::zum_fund(const capture::Bildrahmen& r, const std::optional<capture::FundAnsicht>& fund,
                                           const std::optional<std::vector<bool>>& paket_fuer) {
  // With no shop or no image the result is empty, not a list of blank facts, so callers must check
  // its size before indexing by field.
  if (!fund || r.bild.empty()) return {};
  const std::size_t n = fund->size();
  std::vector<paket_lesen::Befund> befunde;
  std::vector<seltenheit_lesen::Messung> messungen;
  // Both readings share one try: if the rarity step throws, packs already read are dropped too and
  // all n fields come back blank. The error text is not cleared by a later success, so it tells of
  // the last failure, not of the latest call.
  try {
    befunde = labels(r.bild, *fund, r.bereich.height, paket_fuer);
    messungen = seltenheit_lesen::seltenheiten_zum_fund(r, fund);
  } catch (const std::exception& e) {
    fehler_ = e.what();
    return std::vector<Feldfakt>(n, leer_fakt());
  } catch (...) {
    fehler_ = "unbekannter Fehler";
    return std::vector<Feldfakt>(n, leer_fakt());
  }

  std::vector<Feldfakt> fakten;
  fakten.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // A reading with fewer entries than fields is padded here, keeping the other reading's values
    // for those fields.
    const paket_lesen::Befund b = i < befunde.size() ? befunde[i] : paket_lesen::leer();
    const seltenheit_lesen::Messung m = i < messungen.size() ? messungen[i] : seltenheit_lesen::ohne_farbe("nicht gemessen");
    Feldfakt f;
    f.pack = b.paket;
    f.pack_sprache = b.sprache;
    f.pack_guete = pywerte::runden(b.guete, 3);
    // The reader's own reason wins, even beside a value; without one, a value gives an empty
    // reason and a missing value gives "unbekannt".
    f.pack_grund = !b.grund.empty() ? b.grund : b.paket ? "" : "unbekannt";
    f.rarity = m.seltenheit;
    f.rarity_rgb = m.rgb;
    f.rarity_grund = !m.grund.empty() ? m.grund : m.seltenheit ? "" : "unbekannt";
    fakten.push_back(std::move(f));
  }
  return fakten;
}

Beobachtungen Bildfakten::beobachtungen(const capture::Bildrahmen& r, const std::optional<capture::FundAnsicht>& fund,
                                        const std::optional<std::vector<bool>>& paket_fuer) {
  Beobachtungen aus;
  // Fields without any fact are pushed as nullopt rather than skipped, so entry i still belongs to
  // field i.
  for (const auto& f : zum_fund(r, fund, paket_fuer)) aus.push_back(f.als_beobachtung());
  return aus;
}

}  // namespace qv::bildfakten
