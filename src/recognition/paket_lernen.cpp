/*
 * Turns shop pictures whose packs are known into pack-label word templates and stores them per
 * language. A picture becomes one label strip per field, the strips are gathered per pack, each
 * pack's strips are reduced to a median template, and the resulting set is merged into the stored
 * one. The reference pictures and the capture log differ only in how a field gets its pack: from a
 * fixed table, or from the item list by way of the entry's slugs. In both, a field and its pack
 * are matched by position alone, so strips must keep reading order. The command line reads the
 * whole capture log before it stores the first set.
 */
#include "recognition/paket_lernen.hpp"

#include <algorithm>
#include <iostream>
#include <set>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <opencv2/imgproc.hpp>

#include "foundation/helfer.hpp"
#include "foundation/json_io.hpp"
#include "foundation/itemliste.hpp"
#include "foundation/pfade.hpp"
#include "foundation/quelldatei.hpp"
#include "platform/bildcodec.hpp"
#include "recognition/referenzlayout.hpp"

namespace qv::paket_lesen {

// Position i in a list belongs to field i of that picture, and a repeated name adds another sample
// to its pack. Over both pictures Neutral gets 4 samples, while Dark gets just one.
const std::vector<std::pair<std::string, std::vector<std::string>>> GOLD_DE = {
    {"shop6_stufe3.png", {"Neutral", "Elven", "Neutral", "Neutral", "Moon", "Dark"}},
    {"shop7_stufe2.png", {"Holy", "Holy", "Flame", "Moon", "Flame", "Neutral", "Elven"}},
};

namespace {

// The strip must already have the size STREIFEN_H x STREIFEN_B, which lernen checks: OpenCV throws
// when the template rectangle leaves the picture.
cv::Mat grauplatz(const cv::Mat& streifen) {
  cv::Mat grau;
  if (streifen.channels() == 3) cv::cvtColor(streifen, grau, cv::COLOR_BGR2GRAY);
  else if (streifen.channels() == 4) cv::cvtColor(streifen, grau, cv::COLOR_BGRA2GRAY);
  else grau = streifen;
  // A grey strip shares its pixels with grau, so the conversion writes into a matrix of its own
  // and the caller's strip stays as it was.
  cv::Mat f;
  grau(cv::Rect(VORLAGE_LINKS, VORLAGE_OBEN, VORLAGE_B, VORLAGE_H)).convertTo(f, CV_32F);
  return f;
}

// Each pixel is judged separately across all samples, so a stray value in one strip hardly moves
// the template. With 10, 20, 90 the result is 20; with 10, 20, 40, 90, m is 2 and the result (20 +
// 40) / 2 = 30. The list must not be empty, since m - 1 would then wrap around.
cv::Mat median(const std::vector<cv::Mat>& platz) {
  cv::Mat aus(VORLAGE_H, VORLAGE_B, CV_32F);
  std::vector<float> werte(platz.size());
  const std::size_t n = platz.size(), m = n / 2;
  for (int y = 0; y < VORLAGE_H; ++y)
    for (int x = 0; x < VORLAGE_B; ++x) {
      // The one buffer is refilled for each pixel, so sorting it in place mixes nothing between
      // pixels.
      for (std::size_t i = 0; i < n; ++i) werte[i] = platz[i].at<float>(y, x);
      std::sort(werte.begin(), werte.end());
      aus.at<float>(y, x) = n % 2 ? werte[m] : (werte[m - 1] + werte[m]) / 2.0f;
    }
  return aus;
}

std::string pakete_text(const Vorlagensatz& s) { return fmt::format("{}", fmt::join(s.pakete(), ", ")); }

// "Moon 2, Witch 1"
std::string proben_text(const std::map<std::string, std::size_t>& je_paket) {
  std::vector<std::string> teile;
  for (const auto& [paket, n] : je_paket) teile.push_back(fmt::format("{} {}", paket, n));
  return fmt::format("{}", fmt::join(teile, ", "));
}

}  // namespace

// Strips that are empty or of another size are dropped before counting, so minimum applies to the
// usable ones. The sample count in the manifest entry is that same number.
Vorlagensatz lernen(const std::string& sprache, const Proben& proben, std::size_t minimum) {
  std::vector<std::pair<std::string, cv::Mat>> roh;
  std::map<std::string, Json> herkunft;
  for (const auto& [paket, streifen] : proben) {
    std::vector<cv::Mat> plaetze;
    for (const cv::Mat& s : streifen)
      if (!s.empty() && s.rows == STREIFEN_H && s.cols == STREIFEN_B) plaetze.push_back(grauplatz(s));
    // The separate test for empty matters when minimum is 0: without it median would run on no
    // samples.
    if (plaetze.empty() || plaetze.size() < minimum) continue;
    roh.emplace_back(paket, median(plaetze));
    herkunft[paket] = Json{{"proben", plaetze.size()}};
  }
  return Vorlagensatz(sprache, std::move(roh), std::move(herkunft));
}

namespace {

// The fields of a shop picture placed from its price coins alone, in reading order.
// The capture log keeps its pictures at 720 rows as JPEG: the label frames' colour
// bleeds there and the full search no longer accepts a row, while the coins stay.
constexpr int MUENZEN_OEFFNEN = 3;

// Each coin stands for one field, whose centre lies at a fixed offset from it, scaled by the
// height of the played area. Without a coin there is no find.
std::optional<capture::ShopFund> aus_muenzen(const capture::Bildrahmen& rahmen) {
  const cv::Mat& bild = rahmen.bild;
  const capture::ContentRect& c = rahmen.bereich;
  const int ch = c.height;
  capture::ShopFund fund;
  for (const auto& reihe : capture::reihen_gruppieren(
           capture::muenzen_finden(bild, capture::suchbox_fuer(c, bild.cols, bild.rows), ch, MUENZEN_OEFFNEN), ch)) {
    // The row's mean coin height gives all its fields one common y, so a coin found a little too
    // high or low does not tilt the row: coins at 600, 602 and 607 count as 603. The x stays each
    // coin's own.
    double cy = 0.0;
    for (const auto& m : reihe) cy += m.second;
    cy /= static_cast<double>(reihe.size());
    const int item_y = helfer::ganz(cy + referenzlayout::anteil(referenzlayout::DY_MUENZE_PX) * ch);
    for (const auto& m : reihe) {
      const capture::Punkt zentrum{helfer::ganz(m.first + referenzlayout::anteil(referenzlayout::DX_MUENZE_PX) * ch), item_y};
      const auto [x, y, w, h] = capture::kasten_um(zentrum, capture::slot_size_for(rahmen), bild.cols, bild.rows);
      // These three lists grow together: index i means the same field in each of them.
      fund.zentren.push_back(zentrum);
      fund.muenz_pos.emplace_back(m);
      fund.eis.push_back(capture::ist_eingefroren(bild(cv::Rect(x, y, w, h))));
    }
    fund.reihen.push_back(static_cast<int>(reihe.size()));
  }
  if (fund.zentren.empty()) return std::nullopt;
  return fund;
}

}  // namespace

// Only three-channel pictures are accepted. The full search goes first; the coins are tried only
// when it finds nothing and the caller knows the number of fields.
std::optional<std::vector<Streifen>> streifen_des_bildes(const cv::Mat& bild, std::optional<std::size_t> felder) {
  if (bild.empty() || bild.channels() != 3) return std::nullopt;
  const capture::Bildrahmen rahmen = capture::bildrahmen(bild);
  const capture::ContentRect& c = rahmen.bereich;
  auto gefunden = capture::detect_shop_fund(rahmen);
  // A picture known to show a shop of so many fields: a coin under every field places them.
  if (!gefunden && felder) {
    gefunden = aus_muenzen(rahmen);
    // With 5 coins for 6 known fields nothing tells which field lacks its coin, and every strip
    // after the gap would be taken for its neighbour's pack. The find is dropped whole.
    if (gefunden && gefunden->zentren.size() != *felder) gefunden.reset();
  }
  if (!gefunden) return std::nullopt;
  const capture::FundAnsicht fund = *gefunden;
  std::vector<Streifen> aus;
  // A field whose strip can't be cut still gets its entry, with an empty picture, so later fields
  // keep their positions.
  for (std::size_t i = 0; i < fund.size(); ++i)
    aus.push_back({label_streifen(bild, fund.zentren[i].first, fund.zentren[i].second, fund.muenze(i), c.height),
                   fund.eingefroren(i)});
  return aus;
}

// The merge goes by pack name. With Moon and All stored and Moon and Dark learned, Moon is
// replaced, All is kept and Dark is new. An empty learned set returns before the folder is
// touched.
Lernergebnis behutsam_speichern(Vorlagensatz satz, const fs::path& ordner) {
  Lernergebnis e;
  if (satz.size() == 0) {
    e.grund = "keine Woerter gelernt - der gespeicherte Satz bleibt";
    e.satz = std::move(satz);
    return e;
  }
  // Capture logs seldom show every word ("All" hardly ever): the words learned this
  // time replace theirs, the stored templates of the others stay.
  std::vector<std::pair<std::string, cv::Mat>> roh;
  std::map<std::string, Json> herkunft;
  std::set<std::string> gelernt;
  for (const auto& v : satz.vorlagen()) gelernt.insert(v.paket);
  // Without a stored set this loop is skipped and every learned word ends up in neu.
  if (const auto alt = Vorlagensatz::laden(satz.sprache(), ordner))
    for (const auto& v : alt->vorlagen()) {
      if (gelernt.contains(v.paket)) {
        e.ersetzt.push_back(v.paket);
        continue;
      }
      e.behalten.push_back(v.paket);
      roh.emplace_back(v.paket, v.roh);
      // The kept word takes its old manifest entry along, so its sample count still describes the
      // template it belongs to.
      herkunft[v.paket] = v.herkunft;
    }
  for (const auto& v : satz.vorlagen()) {
    // A word is new when it isn't among the replaced ones, so the stored set must have been gone
    // through first.
    if (std::ranges::find(e.ersetzt, v.paket) == e.ersetzt.end()) e.neu.push_back(v.paket);
    roh.emplace_back(v.paket, v.roh);
    herkunft[v.paket] = v.herkunft;
  }
  for (auto* liste : {&e.ersetzt, &e.behalten, &e.neu}) std::ranges::sort(*liste);
  Vorlagensatz zusammen(satz.sprache(), std::move(roh), std::move(herkunft));
  zusammen.speichern(ordner);
  e.gespeichert = true;
  e.satz = std::move(zusammen);
  return e;
}

// A picture in which no shop is found is skipped; if that happens to both, the learned set is
// empty and the stored one stays. The minimum is 1 because Dark occurs only once in GOLD_DE.
Lernergebnis lernen_aus_referenz(const fs::path& ordner, const std::optional<fs::path>& referenz_ordner) {
  const fs::path quelle = referenz_ordner ? *referenz_ordner : capture::referenz_ordner();
  Proben proben;
  for (const auto& [datei, pakete] : GOLD_DE) {
    const cv::Mat bild = bildcodec::lesen((quelle / datei).string(), cv::IMREAD_COLOR);
    const auto streifen = streifen_des_bildes(bild);
    if (!streifen) continue;
    for (std::size_t i = 0; i < std::min(pakete.size(), streifen->size()); ++i)
      proben[pakete[i]].push_back((*streifen)[i].bild);
  }
  return behutsam_speichern(lernen("de", proben, 1), ordner);
}

namespace {

// A shop entry of the capture log names its picture beside it and the item of each field.
constexpr quelldatei::Feld LADENEINTRAG[] = {{"bild", quelldatei::Art::text, true}, {"slugs", quelldatei::Art::texte_oder_nullen, true}};

// What is wrong with one shop entry, down to its fields and its picture; nothing when sound.
std::optional<std::string> ladeneintrag_mangel(const fs::path& datei, const Json& eintrag) {
  // The shape of the entry is checked first: the lines below read "bild" as a string without
  // asking again.
  if (auto grund = quelldatei::eintrag_mangel(eintrag, LADENEINTRAG)) return grund;
  const std::string name = eintrag["bild"].get<std::string>();
  // A name with a folder part differs from its own last component: "a/b.jpg" gives "b.jpg". "."
  // and ".." equal theirs and so are named separately.
  if (fs::path(name).filename().string() != name || name == "." || name == "..")
    return fmt::format("\"bild\" ist kein Dateiname im Ordner des Eintrags: {}", name);
  const fs::path bild = datei.parent_path() / name;
  if (auto grund = quelldatei::unzugaenglich(bild)) return "Bild " + quelldatei::benennen(bild, *grund);
  std::error_code ec;
  // On an error file_size returns the largest value, not 0, so a failed query is not reported as
  // an empty picture.
  if (fs::file_size(bild, ec) == 0) return "Bild " + quelldatei::benennen(bild, "ist leer");
  return std::nullopt;
}

}  // namespace

// Works in three passes: collect the paths, check every entry, then decode the pictures and sort
// their strips by pack. A picture that can't be decoded whole throws in the last pass, still
// before the caller gets any samples.
Mitschnittproben mitschnitt_proben(const fs::path& mitschnitt, std::size_t hoechstens) {
  // The packs come from the item list: a damaged one would learn words from fewer samples.
  const auto items = itemliste::fuer_schreiber();
  if (!items) throw Eingabefehler(items.error());
  std::map<std::string, std::string> paket_von;
  for (const auto& it : *items) paket_von[it["slug"].get<std::string>()] = json_io::feldtext(it, "pack");

  std::vector<fs::path> dateien;
  std::error_code ec;
  // Entries are looked for exactly one folder below mitschnitt; files lying directly in it are
  // passed over.
  for (fs::directory_iterator tag(mitschnitt, ec), ende; !ec && tag != ende; tag.increment(ec)) {
    std::error_code ec2;
    if (!tag->is_directory(ec2)) continue;
    for (fs::directory_iterator e(tag->path(), ec2), ende2; !ec2 && e != ende2; e.increment(ec2))
      if (e->path().filename().string().ends_with("_laden.json")) dateien.push_back(e->path());
  }
  if (ec) throw Eingabefehler(quelldatei::benennen(mitschnitt, quelldatei::nicht_lesbar(ec.value())));
  // Directory iteration has no fixed order. Sorting makes the choice of the first hoechstens
  // strips repeatable, and must come before the entries are read, because eintraege[k] belongs to
  // dateien[k].
  std::sort(dateien.begin(), dateien.end());

  // Every entry is checked before one is learned from: a damaged entry stops the learning,
  // never thins out its samples unseen.
  std::vector<Json> eintraege;
  for (const fs::path& datei : dateien) {
    auto eintrag = quelldatei::json_lesen(datei);
    if (!eintrag) throw Eingabefehler(quelldatei::benennen(datei, eintrag.error()));
    if (auto grund = ladeneintrag_mangel(datei, *eintrag)) throw Eingabefehler(quelldatei::benennen(datei, *grund));
    eintraege.push_back(std::move(*eintrag));
  }

  Mitschnittproben m;
  m.eintraege = dateien.size();
  for (std::size_t k = 0; k < dateien.size(); ++k) {
    const Json& slugs = eintraege[k]["slugs"];
    const fs::path bild = dateien[k].parent_path() / eintraege[k]["bild"].get<std::string>();
    const auto pixel = bildcodec::lesen_ganz(bild.string(), cv::IMREAD_COLOR);
    if (!pixel) throw Eingabefehler(quelldatei::benennen(bild, "ist kein ganzes Bild: " + pixel.error()));
    const auto streifen = streifen_des_bildes(*pixel, slugs.size());
    // The full search does not compare its find with the expected number of fields, so the count
    // is checked here for both ways. A mismatch skips the picture, since slugs and strips could no
    // longer be paired.
    if (!streifen || streifen->size() != slugs.size()) continue;
    for (std::size_t i = 0; i < slugs.size(); ++i) {
      // A field without an item holds null; it is skipped, yet still uses up its index.
      if (!slugs[i].is_string()) continue;
      const auto it = paket_von.find(slugs[i].get<std::string>());
      // Left out are items missing from the list, items without a pack, and pack texts joined by "
      // and ", which don't name a single pack.
      if (it == paket_von.end() || it->second.empty() || it->second.find(" and ") != std::string::npos) continue;
      const Streifen& s = (*streifen)[i];
      if (s.bild.empty() || s.eis) continue;
      auto& liste = m.proben[it->second];
      // Strips beyond the cap are dropped, so the earliest paths win.
      if (liste.size() < hoechstens) liste.push_back(s.bild);
    }
  }
  return m;
}

// Below the minimum a pack is not learned but reported with its count. When nothing was stored,
// the general reason gives way to a closer one: Moon 2 and Witch 1 give "kein Wort hat 3 Proben
// (Moon 2, Witch 1)".
Lernergebnis aus_mitschnitt_speichern(const Mitschnittproben& m, const std::string& sprache, const fs::path& ordner) {
  Lernergebnis e = behutsam_speichern(lernen(sprache, m.proben, MITSCHNITT_MINDESTENS), ordner);
  for (const auto& [paket, liste] : m.proben)
    if (liste.size() < MITSCHNITT_MINDESTENS) e.zu_wenige[paket] = liste.size();
  if (!e.gespeichert) {
    const std::string warum =
        !e.zu_wenige.empty()
            ? fmt::format("kein Wort hat {} Proben ({})", MITSCHNITT_MINDESTENS, proben_text(e.zu_wenige))
            : fmt::format("keine Probe aus {} Ladeneintraegen", m.eintraege);
    e.grund = warum + " - der gespeicherte Satz bleibt";
  }
  return e;
}

Lernergebnis lernen_aus_mitschnitt(const fs::path& mitschnitt, const std::string& sprache, const fs::path& ordner,
                                   std::size_t hoechstens) {
  return aus_mitschnitt_speichern(mitschnitt_proben(mitschnitt, hoechstens), sprache, ordner);
}

// The language applies to the capture log alone; the reference pictures always go into "de". With
// "de" given, the log is merged second and its words replace those just learned from the pictures.
// The result is 0 even when a set was not stored, which is only printed.
int lernen_kommandozeile(const std::vector<std::string>& argumente) {
  // The word beside --lernen, wherever it stands, names the language.
  const auto wort = std::ranges::find_if(argumente, [](const std::string& a) { return a != "--lernen"; });
  const std::string sprache = wort != argumente.end() ? *wort : "en";
  try {
    const auto melden = [](const Lernergebnis& e, const std::string& quelle) {
      const auto woerter = [](const std::vector<std::string>& w) {
        return w.empty() ? std::string("-") : fmt::format("{}", fmt::join(w, ", "));
      };
      const auto uebersprungen = [&] {
        if (!e.zu_wenige.empty())
          std::cout << fmt::format("  zu wenige Proben (ein Wort braucht {}): {}\n", MITSCHNITT_MINDESTENS,
                                   proben_text(e.zu_wenige));
      };
      // Here e.satz is the learned set itself, so its size is the number of words learned. After
      // storing it is the merged set, and the count has to come from ersetzt and neu.
      if (!e.gespeichert) {
        std::cout << e.satz->sprache() << ": " << e.satz->size() << " Woerter aus " << quelle << " - "
                  << pakete_text(*e.satz) << "\n  nicht gespeichert: " << e.grund << "\n";
        uebersprungen();
        return;
      }
      // The words of this learning; the stored set may hold more (kept below).
      std::vector<std::string> gelernt = e.ersetzt;
      gelernt.insert(gelernt.end(), e.neu.begin(), e.neu.end());
      std::ranges::sort(gelernt);
      std::cout << e.satz->sprache() << ": " << gelernt.size() << " Woerter aus " << quelle << " - " << woerter(gelernt)
                << "\n  ersetzt: " << woerter(e.ersetzt) << "\n  neu: " << woerter(e.neu)
                << "\n  behalten: " << woerter(e.behalten) << "\n";
      uebersprungen();
    };
    // The capture log and the item list are checked and read before the German set is
    // written: a damaged input stops the whole learning with nothing stored.
    const fs::path mitschnitt = pfade::mitschnitt_dir();
    std::error_code ec;
    std::optional<Mitschnittproben> aus_mitschnitt;
    // A missing or empty folder is no error and leaves only the German set to build. If is_empty
    // fails it returns false, so the folder is still read and the trouble reported there.
    if (fs::is_directory(mitschnitt, ec) && !fs::is_empty(mitschnitt, ec)) aus_mitschnitt = mitschnitt_proben(mitschnitt);
    melden(lernen_aus_referenz(), "den Referenzbildern");
    if (aus_mitschnitt) {
      melden(aus_mitschnitt_speichern(*aus_mitschnitt, sprache, vorlagen_ordner()), "dem Mitschnitt");
    } else {
      std::cout << "kein Mitschnitt in " << mitschnitt.string() << " - nur der deutsche Satz gebaut\n";
    }
    return 0;
  } catch (const Eingabefehler& f) {
    // Eingabefehler comes only from reading the log and the item list, before the first set is
    // stored, so this message holds. Its handler must stand before the one for std::exception,
    // which would also catch it.
    std::cerr << "Nichts gelernt, nichts gespeichert: " << f.what() << "\n";
    return 1;
  } catch (const std::exception& f) {
    // Other errors may also arise after the German set was written, so this message does not say
    // that nothing was stored.
    std::cerr << "Lernen fehlgeschlagen: " << f.what() << "\n";
    return 1;
  }
}

}  // namespace qv::paket_lesen
