// Program update against the recording server on the loopback address, in a
// temporary installed program folder.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <chrono>
#include <map>
#include <thread>

#include "exchange/update.hpp"
#include "foundation/pfade.hpp"
#include "foundation/pruefsummen.hpp"
#include "foundation/speicher.hpp"
#include "foundation/version.hpp"
#include "support/testserver.hpp"
#include "support/testumgebung.hpp"

namespace qv {
namespace {
using Json = json_io::Json;
namespace fs = std::filesystem;

// Waits for a condition with a generous limit (the machine may be busy).
bool bis(const std::function<bool()>& bedingung) {
  for (int i = 0; i < 600; ++i) {
    if (bedingung()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return bedingung();
}

Json eintrag(const std::string& inhalt, bool hinterlegt = true) {
  return {{"groesse", inhalt.size()}, {"pruefsumme", pruefsummen::sha256_hex(inhalt)}, {"hinterlegt", hinterlegt}};
}

// Every file below a folder with its content, links listed by their target.
std::map<std::string, std::string> inhalt_von(const fs::path& ordner) {
  std::map<std::string, std::string> alles;
  for (auto it = fs::recursive_directory_iterator(ordner); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), ordner).string();
    if (it->is_symlink()) alles[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) alles[rel] = test::lesen(it->path());
  }
  return alles;
}

const std::string NEUES_PROGRAMM = "#!/bin/sh\necho neu > \"$(dirname \"$0\")/neu_gestartet\"\n";

struct Update : ::testing::Test {
  // What the website serves: path → body. Missing paths give 404.
  std::map<std::string, std::string> seiten;
  test::Testserver server{[this](const test::Empfangen& e) {
    test::Antwortvorgabe a;
    const auto it = seiten.find(e.pfad);
    a.status = it != seiten.end() ? 200 : 404;
    a.koerper = it != seiten.end() ? it->second : "nein";
    return a;
  }};
  fs::path programm;
  fs::path ablage;

  void SetUp() override {
    ::setenv("QUARN_WEBSEITE", server.adresse().c_str(), 1);
    programm = test::neuer_ordner("installiert");
    ablage = test::neuer_ordner("staging") / "aktualisierung";
    einrichten(programm);
  }
  void TearDown() override { pfade::vorgeben({}); }

  // An installed program folder: executable, a data file and a library that stays.
  void einrichten(const fs::path& ordner) {
    programm = ordner;
    test::schreiben(ordner / pfade::INSTALLATIONSMARKE, "");
    test::schreiben(ordner / "QuarnVidezar", "#!/bin/sh\nexit 0\n");
    fs::permissions(ordner / "QuarnVidezar", fs::perms::owner_all, fs::perm_options::add);
    test::schreiben(ordner / "data" / "items.json", "[1]");
    test::schreiben(ordner / "lib" / "bleibt.so", "bleibt");
    pfade::vorgeben({.gefroren = true, .programm = ordner});
  }

  // A manifest of version 0.99.0 with a changed executable and data file; the files
  // are served at their addresses.
  Json merkzettel_mit_zwei_neuen() {
    Json m = {{"fassung", "0.99.0"},
              {"setup", "setup-0.99.0.exe"},
              {"dateien",
               {{"QuarnVidezar", eintrag(NEUES_PROGRAMM)},
                {"data/items.json", eintrag("[1, 2]")},
                {"lib/bleibt.so", eintrag("bleibt")}}}};
    dienen(m, "QuarnVidezar", NEUES_PROGRAMM);
    dienen(m, "data/items.json", "[1, 2]");
    seiten["/stand.json"] = json_io::text(m, -1);
    return m;
  }
  void dienen(const Json& m, const std::string& rel, const std::string& inhalt) {
    seiten["/programm/" + m["dateien"][rel]["pruefsumme"].get<std::string>().substr(0, 16) + "/" + rel] = inhalt;
  }
  // The main window's command line as the program installed in `ordner` runs it: the
  // real program, linked into that folder (the swap writes only into its own folder).
  static fs::path laeufer(const fs::path& ordner) {
    const fs::path exe = ordner / "laeufer";
    std::error_code ec;
    if (fs::exists(exe, ec)) return exe;
    fs::create_hard_link(test::programm("QuarnVidezar"), exe, ec);
    if (ec) fs::copy_file(test::programm("QuarnVidezar"), exe);
    return exe;
  }
  static test::Lauf austauschen_aus(const fs::path& ordner, std::vector<std::string> argumente) {
    argumente.insert(argumente.begin(), {laeufer(ordner).string(), "--austauschen"});
    return test::ausfuehren(argumente);
  }
  std::vector<std::string> pfade_angefragt() const {
    std::vector<std::string> p;
    for (const auto& a : server.anfragen()) p.push_back(a.pfad);
    return p;
  }
};

TEST_F(Update, ZweiNeueDateienWerdenAngebotenGeladenUndPerAustauschenEingesetzt) {
  merkzettel_mit_zwei_neuen();
  const update::Pruefbefund befund = update::pruefen();
  EXPECT_TRUE(befund.erreichbar);
  EXPECT_TRUE(befund.neuer);
  EXPECT_EQ(befund.dort, "0.99.0");
  EXPECT_EQ(befund.hier, std::string(version::VERSION));
  EXPECT_EQ(befund.setup, "setup-0.99.0.exe");
  EXPECT_EQ(befund.dateien, 3u);

  const update::Unterschiedsbefund u = update::unterschied();
  EXPECT_EQ(u.dateien, (std::vector<std::string>{"QuarnVidezar", "data/items.json"}));
  EXPECT_EQ(u.bytes, static_cast<long long>(NEUES_PROGRAMM.size() + 6));
  EXPECT_TRUE(u.nur_setup.empty());
  EXPECT_EQ(u.gesamt_bytes, static_cast<long long>(NEUES_PROGRAMM.size() + 6 + 6));

  const update::Ladebefund l = update::laden(std::nullopt, std::nullopt, ablage);
  ASSERT_TRUE(l.vollstaendig) << l.grund;
  EXPECT_EQ(l.geladen, 2);
  EXPECT_EQ(l.fassung, "0.99.0");
  for (const auto& a : server.anfragen()) EXPECT_EQ(a.kopf.at("user-agent"), "QuarnVidezar/" + std::string(version::VERSION));
  const std::string auftrag = test::lesen(ablage / "auftrag.json");
  EXPECT_EQ(auftrag.find('\n'), std::string::npos);
  const Json a = Json::parse(auftrag);
  EXPECT_EQ(a["ziel"], programm.string());
  EXPECT_EQ(a["dateien"].size(), 2u);

  // The swap as the main window's command line does it, in a process of its own.
  const auto lauf = austauschen_aus(programm, {"--pid", "0", "--ablage", ablage.string()});
  ASSERT_EQ(lauf.code, 0) << lauf.ausgabe << test::lesen(ablage / "tausch.log");
  EXPECT_EQ(test::lesen(programm / "QuarnVidezar"), NEUES_PROGRAMM);
  EXPECT_EQ(test::lesen(programm / "data" / "items.json"), "[1, 2]");
  EXPECT_EQ(test::lesen(ablage / "alt" / "data" / "items.json"), "[1]");
  EXPECT_NE(fs::status(programm / "QuarnVidezar").permissions() & fs::perms::owner_exec, fs::perms::none);
  const Json log = Json::parse(test::lesen(ablage / "tausch.log"));
  EXPECT_EQ(log["getauscht"], 2);
  EXPECT_EQ(log["grund"], "");
  EXPECT_EQ(log["neu_gestartet"], true);
  EXPECT_TRUE(bis([&] { return fs::exists(programm / "neu_gestartet"); })) << "the new program was started";

  // The next start clears the staging folder except the backup.
  EXPECT_GE(update::aufraeumen(ablage), 4);
  std::vector<std::string> rest;
  for (const auto& e : fs::directory_iterator(ablage)) rest.push_back(e.path().filename());
  EXPECT_EQ(rest, std::vector<std::string>{"alt"});
  EXPECT_EQ(update::aufraeumen(ablage), 0);
  EXPECT_EQ(update::aufraeumen(ablage / "fehlt"), 0);
}

TEST_F(Update, FalschePruefsummeOderUebergrosseAntwortLegtNichtsAbUndKeinenAuftrag) {
  const Json m = merkzettel_mit_zwei_neuen();
  dienen(m, "data/items.json", "[6, 6]");  // same size, other bytes
  update::Ladebefund l = update::laden(std::nullopt, std::nullopt, ablage);
  EXPECT_FALSE(l.vollstaendig);
  EXPECT_EQ(l.fehler, std::vector<std::string>{"data/items.json: Pruefsumme passt nicht"});
  EXPECT_FALSE(fs::exists(ablage / "data" / "items.json"));
  EXPECT_FALSE(fs::exists(ablage / "auftrag.json"));

  dienen(m, "data/items.json", "[1, 2]" + std::string(1000, ' '));  // more than the manifest's size
  l = update::laden(std::nullopt, std::nullopt, ablage);
  EXPECT_EQ(l.fehler, std::vector<std::string>{"data/items.json: nicht geladen"});
  EXPECT_FALSE(fs::exists(ablage / "auftrag.json"));
  // Neither file left anything of its bytes behind under the staged name or beside it.
  for (const auto& [rel, inhalt] : inhalt_von(ablage)) EXPECT_EQ(rel, "QuarnVidezar");
}

// A manifest the website served but that is refused for its form is named as such,
// never as an unreachable website, and nothing is fetched after it.
TEST_F(Update, AbgewiesenerMerkzettelIstUngueltigNichtUnerreichbar) {
  const std::string summe(64, 'a');
  const auto mit_datei = [&](const std::string& rel) {
    return Json{{"fassung", "0.99.0"}, {"dateien", {{rel, {{"groesse", 1}, {"pruefsumme", summe}, {"hinterlegt", true}}}}}};
  };
  Json riesig = {{"fassung", "0.99.0"}, {"dateien", Json::object()}};
  for (const char* rel : {"a", "b", "c"})
    riesig["dateien"][rel] = {{"groesse", 4000000000000000000LL}, {"pruefsumme", summe}, {"hinterlegt", true}};
  struct Fall {
    std::string name, text;
  };
  const std::vector<Fall> faelle = {
      {"..", json_io::text(mit_datei("a/../../x"), -1)},
      {"absolut", json_io::text(mit_datei("/etc/x"), -1)},
      {"laufwerk", json_io::text(mit_datei("C:/x"), -1)},
      {"rueckstrich", json_io::text(mit_datei("a\\b"), -1)},
      {"alt", json_io::text(mit_datei("alt/x"), -1)},
      {"auftrag", json_io::text(mit_datei("auftrag.json"), -1)},
      {"ohne fassung", R"({"dateien": {}})"},
      {"fassung keine Zahl", R"({"fassung": 5, "dateien": {}})"},
      {"riesige Groessen", json_io::text(riesig, -1)},
      {"eine Datei von 2^63-1 Bytes",
       R"({"fassung": "0.99.0", "dateien": {"a": {"groesse": 9223372036854775807, "pruefsumme": ")" + summe + R"("}}})"},
      // JSON from the website all the same: refused for the field, never taken for a portal's page.
      {"groesse 1e400", R"({"fassung": "0.99.0", "dateien": {"a": {"groesse": 1e400, "pruefsumme": ")" + summe + R"("}}})"},
      {"ueber 4 MiB", R"({"fassung": "0.99.0", "x": ")" + std::string(4u << 20, 'x') + R"("})"},
      // Decoded as the stores are: bytes that are no UTF-8 never become replacement characters.
      {"kein UTF-8", "{\"fassung\": \"0.99.0\", \"setup\": \"Setup f\xfcr 99\", \"dateien\": {}}"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    seiten["/stand.json"] = f.text;
    const update::Pruefbefund p = update::pruefen();
    EXPECT_FALSE(p.erreichbar);
    EXPECT_TRUE(update::ist_ungueltig(p.grund)) << p.grund;
    EXPECT_TRUE(update::ist_ungueltig(update::unterschied(std::nullopt, programm).grund));
    const update::Ladebefund l = update::laden(std::nullopt, programm, ablage);
    EXPECT_EQ(l.geladen, 0);
    EXPECT_TRUE(update::ist_ungueltig(l.grund)) << l.grund;
  }
  EXPECT_EQ(pfade_angefragt(), std::vector<std::string>(3 * faelle.size(), "/stand.json")) << "no file fetched";
  EXPECT_FALSE(fs::exists(ablage));
  seiten["/stand.json"] = std::find_if(faelle.begin(), faelle.end(), [](const Fall& f) { return f.name == "groesse 1e400"; })->text;
  EXPECT_EQ(update::pruefen().grund, "Merkzettel ungueltig: a: groesse ist keine ganze Zahl ab 0");
  seiten["/stand.json"] = std::find_if(faelle.begin(), faelle.end(), [](const Fall& f) { return f.name == "kein UTF-8"; })->text;
  EXPECT_EQ(update::pruefen().grund, "Merkzettel ungueltig: kein gueltiges UTF-8 (Byte 40)");

  // The sizes may add up to 1 TiB and not a byte more: no download here holds more.
  const auto mit_groessen = [&](std::initializer_list<long long> groessen) {
    Json m = {{"fassung", "0.99.0"}, {"dateien", Json::object()}};
    char rel = 'a';
    for (const long long g : groessen) m["dateien"][std::string(1, rel++)] = {{"groesse", g}, {"pruefsumme", summe}};
    return m;
  };
  EXPECT_FALSE(update::merkzettel_fehler(mit_groessen({1LL << 39, 0, 1LL << 39})));
  EXPECT_EQ(update::merkzettel_fehler(mit_groessen({1LL << 39, 1LL << 39, 1})),
            "c: groesse zu gross (alle Dateien zusammen mehr als 1099511627776 Bytes)");
  EXPECT_EQ(update::merkzettel_fehler(riesig), "a: groesse zu gross (alle Dateien zusammen mehr als 1099511627776 Bytes)");

  // Not served, or no JSON at all: not reachable, without a reason of form.
  for (const std::string& antwort : {std::string(), std::string("<html>Portal</html>")}) {
    if (antwort.empty()) seiten.erase("/stand.json");
    else seiten["/stand.json"] = antwort;
    const update::Pruefbefund p = update::pruefen();
    EXPECT_FALSE(p.erreichbar);
    EXPECT_EQ(p.grund, "");
    EXPECT_EQ(update::laden(std::nullopt, programm, ablage).grund, update::NICHT_ERREICHBAR);
  }
}

// A program file is written to its staging file while it arrives: a 200 MB file costs
// the download only a little memory. Measured in a child process of its own, whose
// peak resident memory (getrusage) is compared with its memory before the download.
TEST_F(Update, GrosseDateiWirdBeimEmpfangGeschriebenNichtImSpeicherGehalten) {
  constexpr std::size_t GROESSE = 200u << 20;
  constexpr long GRENZE_KB = 100 * 1024;
  const std::string block(1u << 20, 'q');
  pruefsummen::Sha256 summe;
  for (std::size_t i = 0; i < GROESSE / block.size(); ++i) summe.dazu(block);
  const std::string pruefsumme = summe.hex();
  const Json m = {{"fassung", "0.99.0"},
                  {"dateien", {{"gross.bin", {{"groesse", GROESSE}, {"pruefsumme", pruefsumme}, {"hinterlegt", true}}}}}};
  const std::string adresse = "/programm/" + pruefsumme.substr(0, 16) + "/gross.bin";
  server.handler_setzen([&](const test::Empfangen& e) {
    test::Antwortvorgabe a;
    a.status = e.pfad == adresse ? 200 : 404;
    a.koerper = e.pfad == adresse ? std::string(GROESSE, 'q') : "";
    return a;
  });

  int rohr[2];
  ASSERT_EQ(::pipe(rohr), 0);
  const pid_t kind = ::fork();
  ASSERT_GE(kind, 0);
  if (kind == 0) {
    ::close(rohr[0]);
    long seiten = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld %ld", &seiten, &resident) != 2) resident = 0;
      std::fclose(f);
    }
    const long vorher_kb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
    const update::Ladebefund l = update::laden(m, programm, ablage);
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    const std::string bericht = json_io::text(
        {{"vollstaendig", l.vollstaendig}, {"fehler", l.fehler}, {"zuwachs_kb", r.ru_maxrss - vorher_kb}}, -1);
    [[maybe_unused]] const auto n = ::write(rohr[1], bericht.data(), bericht.size());
    ::_exit(0);
  }
  ::close(rohr[1]);
  std::string bericht;
  char puffer[4096];
  for (ssize_t n; (n = ::read(rohr[0], puffer, sizeof puffer)) > 0;) bericht.append(puffer, static_cast<std::size_t>(n));
  ::close(rohr[0]);
  int status = 0;
  ::waitpid(kind, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bericht;
  const Json b = Json::parse(bericht);
  EXPECT_EQ(b["vollstaendig"], true) << bericht;
  EXPECT_LT(b["zuwachs_kb"].get<long>(), GRENZE_KB) << bericht;
  EXPECT_EQ(fs::file_size(ablage / "gross.bin"), GROESSE);
  EXPECT_EQ(pruefsummen::sha256_datei(ablage / "gross.bin"), pruefsumme);
}

TEST_F(Update, UnzulaessigePfadeWerdenAbgewiesenBevorEtwasGeschiehtUndAdressenKodiert) {
  for (const std::string& rel : std::vector<std::string>{"../evil", "/etc/evil", "a/../../evil", "a//b", "a/", "./a", "a\\b", "C:/evil", "c:evil",
                                "a\nb", std::string("a\0b", 3), "\x7f", "alt/x", "auftrag.json", "tausch.sh", "tausch.log",
                                "tausch.cmd", ""})
    EXPECT_FALSE(update::ist_programmpfad(rel)) << rel;
  for (const std::string& rel : std::vector<std::string>{"QuarnVidezar", "data/items.json", "sub/alt", "data/ä ö.json", "..a/b.."})
    EXPECT_TRUE(update::ist_programmpfad(rel)) << rel;

  Json m = merkzettel_mit_zwei_neuen();
  m["dateien"]["../evil"] = eintrag("boese");
  seiten["/stand.json"] = json_io::text(m, -1);
  dienen(m, "../evil", "boese");
  EXPECT_EQ(update::laden(std::nullopt, std::nullopt, ablage).grund, "Merkzettel ungueltig: Pfad \"../evil\"");
  EXPECT_FALSE(update::pruefen().erreichbar);
  const update::Ladebefund l = update::laden(m, std::nullopt, ablage);
  EXPECT_EQ(l.geladen, 0);
  EXPECT_EQ(l.grund, "Merkzettel ungueltig: Pfad \"../evil\"");
  EXPECT_EQ(pfade_angefragt(), (std::vector<std::string>{"/stand.json", "/stand.json"})) << "no file fetched";
  EXPECT_FALSE(fs::exists(ablage));
  EXPECT_FALSE(fs::exists(programm.parent_path() / "evil"));

  // Segments are percent-encoded; leading and trailing slashes of the folder do not count.
  Json k = {{"fassung", "1"},
            {"dateien_unter", "/programm/"},
            {"dateien_endung", ".bin"},
            {"dateien", {{"data/a b#?.json", eintrag("x")}}}};
  const std::string summe = pruefsummen::sha256_hex("x").substr(0, 16);
  EXPECT_EQ(update::datei_adresse(k, "data/a b#?.json", "https://w.example"),
            "https://w.example/programm/" + summe + "/data/a%20b%23%3F.json.bin");
  k["dateien_unter"] = "../x/";
  EXPECT_TRUE(update::merkzettel_fehler(k));
}

TEST_F(Update, FassungenWerdenZahlenweiseVerglichenUndNichtZurueckGezwungen) {
  struct Fall {
    const char* dort;
    const char* hier;
    bool neuer;
  };
  for (const auto& f : {Fall{"0.13.0", "0.9.0", true}, Fall{"0.9.0", "0.13.0", false}, Fall{"0.13.0", "0.13.0", false},
                        Fall{"0.13.1", "0.13.0", true}, Fall{"1.0.0", "1.0.0-rc1", false},
                        Fall{"1.0.0.0.9", "1.0.0.0", false}, Fall{"99999999999999999999", "1", true}})
    EXPECT_EQ(update::neuer(f.dort, f.hier), f.neuer) << f.dort << " vs " << f.hier;

  Json m = merkzettel_mit_zwei_neuen();
  for (const char* fassung : {"0.0.1", version::VERSION.data()}) {
    m["fassung"] = fassung;
    const update::Ladebefund l = update::laden(m, std::nullopt, ablage);
    EXPECT_EQ(l.grund, update::KEINE_NEUERE);
    EXPECT_EQ(l.dort, fassung);
    EXPECT_TRUE(update::pruefen().erreichbar);
  }
  // The website cannot force an older version on a user; only a developer tool may.
  m["_egal_welche_fassung"] = true;
  EXPECT_EQ(update::laden(m, std::nullopt, ablage).grund, update::KEINE_NEUERE);
  EXPECT_EQ(update::laden(m, std::nullopt, ablage, true).geladen, 2);
  EXPECT_FALSE(fs::exists(programm / "neu_gestartet"));
}

TEST_F(Update, UnterschiedeNachGroesseUndPruefsumme) {
  Json m = merkzettel_mit_zwei_neuen();
  m["dateien"]["lib/bleibt.so"]["pruefsumme"] = std::string(64, '0');
  m["dateien"]["data/items.json"]["hinterlegt"] = false;
  m["dateien"]["QuarnVidezar"] = eintrag("#!/bin/sh\nexit 0\n");
  EXPECT_EQ(update::unterschied(m).dateien, (std::vector<std::string>{"data/items.json", "lib/bleibt.so"}));
  const update::Ladebefund l = update::laden(m, std::nullopt, ablage);
  EXPECT_EQ(l.grund, update::VOLLES_SETUP);
  EXPECT_EQ(l.fehlend, std::vector<std::string>{"data/items.json"});
  EXPECT_FALSE(fs::exists(ablage));
  EXPECT_EQ(update::unterschied(m, programm / "fehlt").grund, update::KEIN_ORDNER);
  m["dateien"] = Json::object();
  EXPECT_EQ(update::laden(m, std::nullopt, ablage).grund, update::NICHTS_ZU_TUN);
  seiten.erase("/stand.json");
  EXPECT_FALSE(update::unterschied().erreichbar);
  for (const std::string antwort : {"[1, 2]", "{\"setup\": 1}", "kein json"}) {
    seiten["/stand.json"] = antwort;
    EXPECT_FALSE(update::pruefen().erreichbar) << antwort;
  }
}

// A staged order written by hand, as a download would leave it.
void auftrag_ablegen(const fs::path& ablage, const fs::path& ziel, const std::map<std::string, std::string>& neu) {
  Json dateien = Json::object();
  for (const auto& [rel, inhalt] : neu) {
    test::schreiben(ablage / rel, inhalt);
    dateien[rel] = pruefsummen::sha256_hex(inhalt);
  }
  test::schreiben(ablage / "auftrag.json",
                  json_io::text({{"fassung", "0.99.0"}, {"ziel", ziel.string()}, {"dateien", dateien}}, -1));
}

TEST_F(Update, GescheiterterTauschNimmtJedeDateiZurueckUndProtokolliertEs) {
  struct Fall {
    std::string name, rel;
    std::optional<std::string> vorher;  // the installed file, none when the update adds it
    std::function<void()> stoeren;
  };
  // The order runs in path order: this file is the last of three.
  const std::string lang = "z" + std::string(249, 'x');
  const std::vector<Fall> faelle = {
      // Its backup place is taken by a folder that cannot be removed: nothing has moved yet.
      {"Sicherung belegt", "zz.bin", "alt-z", [&] { test::schreiben(ablage / "alt" / "zz.bin" / "belegt", "x"); }},
      // A new file whose name leaves no room for the ending of the file written beside
      // it: the first two are replaced already.
      {"Name ohne Platz", lang, std::nullopt, [] {}},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    einrichten(test::neuer_ordner("installiert-" + f.name));
    ablage = test::neuer_ordner("staging-" + f.name) / "aktualisierung";
    if (f.vorher) test::schreiben(programm / f.rel, *f.vorher);
    auftrag_ablegen(ablage, programm, {{"QuarnVidezar", NEUES_PROGRAMM}, {"data/items.json", "[9]"}, {f.rel, "neu"}});
    f.stoeren();
    const auto vorher = inhalt_von(programm);
    const auto lauf = austauschen_aus(programm, {"--ablage", ablage.string()});
    EXPECT_EQ(lauf.code, 1);
    const Json log = Json::parse(test::lesen(ablage / "tausch.log"));
    EXPECT_EQ(log["getauscht"], 0);
    EXPECT_TRUE(log["grund"].get<std::string>().starts_with("zurueckgenommen: " + f.rel)) << log.dump();
    // Every file back, none added, no record of the swap left.
    auto nachher = inhalt_von(programm);
    nachher.erase("laeufer");
    EXPECT_EQ(nachher, vorher);
    EXPECT_NE(fs::status(programm / "QuarnVidezar").permissions() & fs::perms::owner_exec, fs::perms::none);
  }
}

// Without a staging folder named, the swap's result goes among the program's logs:
// never into whatever folder the command was started in.
TEST(Austauschen, ProtokollOhneAblageImProtokollordnerNieImArbeitsordner) {
  const fs::path hier = fs::current_path() / update::PROTOKOLL;
  std::error_code ec;
  fs::remove(hier, ec);
  const auto lauf = test::ausfuehren({test::programm("QuarnVidezar").string(), "--austauschen", "--pid", "0"});
  EXPECT_EQ(lauf.code, 1) << lauf.ausgabe;  // nothing staged, nothing swapped
  EXPECT_FALSE(fs::exists(hier));
  const Json log = Json::parse(test::lesen(pfade::protokoll_dir() / update::PROTOKOLL));
  EXPECT_EQ(log["getauscht"], 0);
  EXPECT_TRUE(log["grund"].get<std::string>().starts_with("kein Auftrag: ")) << log.dump();
}

// The swap of the main window's command line touches nothing but the program folder,
// its staging folder and the start-up log: above all it seeds no data folder.
TEST_F(Update, AustauschenSchreibtNurProgrammordnerAblageUndProtokoll) {
  auftrag_ablegen(ablage, programm, {{"data/items.json", "[9]"}});
  laeufer(programm);
  const auto vorher = inhalt_von(test::wurzel());
  const auto lauf = austauschen_aus(programm, {"--pid", "0", "--ablage", ablage.string()});
  ASSERT_EQ(lauf.code, 0) << lauf.ausgabe;
  const fs::path p_rel = fs::relative(programm, test::wurzel()), a_rel = fs::relative(ablage, test::wurzel());
  for (const auto& [rel, inhalt] : inhalt_von(test::wurzel())) {
    const auto alt = vorher.find(rel);
    if (alt != vorher.end() && alt->second == inhalt) continue;
    const fs::path p(rel);
    const bool erlaubt = p.string().starts_with(p_rel.string() + "/") || p == a_rel / "tausch.log" ||
                         p.string().starts_with((a_rel / "alt").string() + "/") ||
                         (p.filename() == "start.log" && p.parent_path().filename() == "protokoll");
    EXPECT_TRUE(erlaubt) << rel;
  }
  EXPECT_FALSE(fs::exists(pfade::daten_dir_ungesaet()));
}

TEST_F(Update, AuftragWirdBeimLesenGeprueft) {
  // A staged file changed after the download stops the swap before anything moves.
  auftrag_ablegen(ablage, programm, {{"data/items.json", "[9]"}});
  test::schreiben(ablage / "data" / "items.json", "[8]");
  EXPECT_EQ(update::austauschen(0, ablage, false)["grund"], "Pruefsumme data/items.json");
  EXPECT_EQ(test::lesen(programm / "data" / "items.json"), "[1]");

  struct Fall {
    Json auftrag;
    std::string grund;
  };
  const std::string summe(64, 'a');
  const fs::path fremd = test::neuer_ordner("fremd");
  const Fall faelle[] = {
      {{{"fassung", "1"}, {"ziel", programm.string()}, {"dateien", {{"../evil", summe}}}}, "kein Auftrag: unzulaessiger Pfad \"../evil\""},
      {{{"fassung", "1"}, {"ziel", programm.string()}, {"dateien", {{"a", "zz"}}}}, "kein Auftrag: a: keine Pruefsumme"},
      {{{"fassung", "1"}, {"ziel", "relativ"}, {"dateien", {{"a", summe}}}}, "kein Auftrag: ziel ist kein voller Pfad: relativ"},
      {{{"fassung", "1"}, {"ziel", programm.string() + "/../x"}, {"dateien", {{"a", summe}}}},
       "kein Auftrag: ziel ist kein voller Pfad: " + programm.string() + "/../x"},
      {{{"fassung", "1"}, {"ziel", fremd.string()}, {"dateien", {{"a", summe}}}}, "kein installierter Programmordner: " + fremd.string()},
      {{{"fassung", "1"}, {"ziel", programm.string()}, {"dateien", Json::object()}}, update::AUFTRAG_LEER},
  };
  for (const auto& f : faelle) {
    test::schreiben(ablage / "auftrag.json", json_io::text(f.auftrag, -1));
    EXPECT_EQ(update::austauschen(0, ablage, false)["grund"], f.grund);
  }
  fs::remove(ablage / "auftrag.json");
  EXPECT_EQ(update::anwenden(ablage).grund, update::NICHTS_VORBEREITET);
  EXPECT_TRUE(update::austauschen(0, ablage, false)["grund"].get<std::string>().starts_with("kein Auftrag: "));
  auftrag_ablegen(ablage, programm, {{"data/items.json", "[9]"}});
  pfade::vorgeben({.gefroren = false, .programm = programm});
  EXPECT_EQ(update::anwenden(ablage).grund, update::NUR_INSTALLIERT);
  EXPECT_FALSE(fs::exists(ablage / "alt"));
  EXPECT_FALSE(fs::exists(ablage / "tausch.sh"));
}

// An edited order that names another installed program folder is refused by the
// program that runs the swap: that folder stays byte for byte, nothing is moved.
TEST_F(Update, AuftragFuerEinenFremdenProgrammordnerWirdAbgewiesen) {
  const fs::path eigen = programm;
  const fs::path fremd = test::neuer_ordner("anderes") / "installiert";
  einrichten(fremd);
  laeufer(eigen);
  auftrag_ablegen(ablage, fremd, {{"data/items.json", "[9]"}});
  const auto fremd_vorher = inhalt_von(fremd);
  const auto eigen_vorher = inhalt_von(eigen);

  const auto lauf = austauschen_aus(eigen, {"--pid", "0", "--ablage", ablage.string()});
  EXPECT_EQ(lauf.code, 1) << lauf.ausgabe;
  const Json log = Json::parse(test::lesen(ablage / "tausch.log"));
  EXPECT_EQ(log["getauscht"], 0);
  EXPECT_EQ(log["grund"], "Auftrag gilt nicht fuer diesen Programmordner: " + fremd.string());
  EXPECT_EQ(inhalt_von(fremd), fremd_vorher);
  EXPECT_EQ(inhalt_von(eigen), eigen_vorher);
  EXPECT_FALSE(fs::exists(ablage / "alt"));

  // In this process too, whose program folder the fixture named last (the foreign one),
  // an order for the first folder is refused.
  auftrag_ablegen(ablage, eigen, {{"data/items.json", "[9]"}});
  EXPECT_EQ(update::austauschen(0, ablage, false)["grund"],
            "Auftrag gilt nicht fuer diesen Programmordner: " + eigen.string());
  EXPECT_EQ(test::lesen(eigen / "data" / "items.json"), "[1]");
}

// Links in the program folder or the staging folder never carry a write outside:
// download, script swap and in-process swap refuse the whole update.
TEST_F(Update, VerweiseImProgrammOderAblageordnerWerdenAbgewiesen) {
  struct Fall {
    std::string name;
    std::function<void(const fs::path& draussen)> vorbereiten;
    std::string rel;  // the program path of the order
    std::string grund_laden, grund_tausch;  // @ABLAGE: the staging folder
  };
  const auto mit_ablage = [&](std::string text) {
    if (const auto pos = text.find("@ABLAGE"); pos != std::string::npos) text.replace(pos, 7, ablage.string());
    return text;
  };
  const std::vector<Fall> faelle = {
      {"ordner-verweis", [&](const fs::path& d) { fs::create_directory_symlink(d, programm / "link"); }, "link/pwn.txt",
       "Merkzettel ungueltig: link ist ein symbolischer Verweis", "Programmordner: link ist ein symbolischer Verweis"},
      {"datei-verweis",
       [&](const fs::path& d) {
         test::schreiben(d / "fremd.json", "fremd");
         fs::remove(programm / "data" / "items.json");
         fs::create_symlink(d / "fremd.json", programm / "data" / "items.json");
       },
       "data/items.json", "Merkzettel ungueltig: data/items.json ist keine gewoehnliche Datei",
       "Programmordner: data/items.json ist keine gewoehnliche Datei"},
      {"alt-verweis",
       [&](const fs::path& d) {
         fs::create_directories(ablage);
         fs::create_directory_symlink(d, ablage / "alt");
       },
       "data/items.json", "",
       "Sicherung: alt ist ein symbolischer Verweis"},
      {"ablage-verweis",
       [&](const fs::path& d) {
         fs::create_directories(d / "ablage");
         fs::create_directory_symlink(d / "ablage", ablage);
       },
       "data/items.json", "Ablage unbrauchbar: @ABLAGE ist ein symbolischer Verweis",
       "Ablage: @ABLAGE ist ein symbolischer Verweis"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    einrichten(test::neuer_ordner("installiert-" + f.name));
    ablage = test::neuer_ordner("staging-" + f.name) / "aktualisierung";
    fs::create_directories(ablage.parent_path());
    const fs::path draussen = test::neuer_ordner("draussen-" + f.name);
    test::schreiben(draussen / "bleibt.txt", "bleibt");
    f.vorbereiten(draussen);

    Json m = {{"fassung", "0.99.0"}, {"dateien", {{f.rel, eintrag("boese")}}}};
    dienen(m, f.rel, "boese");
    const auto draussen_vorher = inhalt_von(draussen);
    const auto programm_vorher = inhalt_von(programm);
    const update::Ladebefund l = update::laden(m, std::nullopt, ablage);
    if (f.grund_laden.empty()) {
      EXPECT_TRUE(l.vollstaendig) << l.grund;
    } else {
      EXPECT_EQ(l.grund, mit_ablage(f.grund_laden));
      EXPECT_FALSE(fs::exists(fs::symlink_status(ablage / "auftrag.json")));
    }
    EXPECT_EQ(inhalt_von(draussen), draussen_vorher);

    // The order as a download would have left it, written by hand past any check.
    auftrag_ablegen(ablage, programm, {{f.rel, "boese"}});
    const auto draussen_mit_auftrag = inhalt_von(draussen);
    const Json tausch = update::austauschen(0, ablage, false);
    EXPECT_EQ(tausch["getauscht"], 0);
    EXPECT_EQ(tausch["grund"], "Auftrag abgewiesen: " + mit_ablage(f.grund_tausch));
    const update::Tauschstart start = update::anwenden(ablage, 0);
    EXPECT_FALSE(start.gestartet);
    EXPECT_EQ(start.grund, "Auftrag abgewiesen: " + mit_ablage(f.grund_tausch));
    EXPECT_FALSE(fs::exists(ablage / "tausch.sh"));
    EXPECT_EQ(inhalt_von(draussen), draussen_mit_auftrag);
    EXPECT_EQ(inhalt_von(programm), programm_vorher);
    // The start-up clean-up never reaches through a link either.
    update::aufraeumen(ablage);
    EXPECT_EQ(inhalt_von(draussen), draussen_mit_auftrag);
  }
}

// The swap script with hostile characters in every path: it waits for the program,
// copies, starts it again and deletes itself; nothing in a path runs as a command.
TEST_F(Update, TauschskriptWartetKopiertStartetNeuUndLoeschtSich) {
  const fs::path boese = test::neuer_ordner("pro gramm's $(touch GEKAPERT) `touch GEKAPERT` \"x\"");
  einrichten(boese);
  ablage = boese.parent_path() / "ab'lage; touch GEKAPERT" / "aktualisierung";
  auftrag_ablegen(ablage, boese, {{"QuarnVidezar", NEUES_PROGRAMM}, {"neu/ordner/datei.txt", "neu"}});
  const auto programm_laeuft = test::starten({"/bin/sleep", "600"});
  const update::Tauschstart start = update::anwenden(ablage, programm_laeuft.pid);
  ASSERT_TRUE(start.gestartet) << start.grund;
  EXPECT_EQ(start.dateien, 2u);
  EXPECT_EQ(test::lesen(ablage / "alt" / "QuarnVidezar"), "#!/bin/sh\nexit 0\n");
  ASSERT_TRUE(bis([&] { return test::lesen(ablage / "tausch.log").starts_with("Tausch begonnen"); }));
  EXPECT_EQ(test::lesen(boese / "QuarnVidezar"), "#!/bin/sh\nexit 0\n") << "nothing replaced while the program runs";
  ::kill(programm_laeuft.pid, SIGKILL);
  ::waitpid(programm_laeuft.pid, nullptr, 0);
  ::close(programm_laeuft.ausgabe);
  ASSERT_TRUE(bis([&] { return !fs::exists(ablage / "tausch.sh") && fs::exists(boese / "neu_gestartet"); }))
      << test::lesen(ablage / "tausch.log");
  EXPECT_EQ(test::lesen(boese / "QuarnVidezar"), NEUES_PROGRAMM);
  EXPECT_EQ(test::lesen(boese / "neu" / "ordner" / "datei.txt"), "neu");
  const std::string log = test::lesen(ablage / "tausch.log");
  EXPECT_NE(log.find("Anwendung beendet nach "), std::string::npos) << log;
  EXPECT_NE(log.find("QuarnVidezar nach 0 s ersetzt"), std::string::npos) << log;
  EXPECT_NE(log.find("neu/ordner/datei.txt nach 0 s ersetzt"), std::string::npos) << log;
  EXPECT_NE(log.find("Tausch fertig, starte neu"), std::string::npos) << log;
  for (const auto& wo : {boese.parent_path(), ablage, ablage.parent_path(), boese, fs::current_path()})
    EXPECT_FALSE(fs::exists(wo / "GEKAPERT")) << wo;
}

TEST_F(Update, TauschskriptZeilenSindGequotetUndWartenAufDieProzessnummer) {
  // Only the shape is checked here; the retries themselves take 90 s.
  const auto z = update::tauschskript("/p", {"a b/c'd"}, "/s", "/s/tausch.log", 42, "/s/tausch.sh");
  std::string text;
  for (const auto& zeile : z) text += zeile + "\n";
  EXPECT_NE(text.find("printf '%s\\n' 'ABBRUCH: a b/c'\\''d bleibt gesperrt'"), std::string::npos) << text;
  EXPECT_NE(text.find("-ge 90"), std::string::npos);
  EXPECT_NE(text.find("kill -0 42 2>/dev/null"), std::string::npos);
  EXPECT_EQ(text.find("timeout"), std::string::npos);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(Update, HauptfensterRaeumtBeimStartAllesAusserAltWeg) {
  const fs::path standard = update::ablage_standard();
  test::schreiben(standard / "alt" / "QuarnVidezar", "vorher");
  test::schreiben(standard / "data" / "items.json", "[1]");
  test::schreiben(standard / "auftrag.json", "{}");
  test::schreiben(standard / "tausch.sh", "exit 0");
  // A refused command line ends the entry after the clean-up, without a window.
  const auto lauf = test::ausfuehren({test::programm("QuarnVidezar").string(), "--unbekannt"});
  EXPECT_EQ(lauf.code, 2) << lauf.ausgabe;
  std::vector<std::string> rest;
  for (const auto& e : fs::directory_iterator(standard)) rest.push_back(e.path().filename());
  EXPECT_EQ(rest, std::vector<std::string>{"alt"});
  EXPECT_EQ(test::lesen(standard / "alt" / "QuarnVidezar"), "vorher");
}

TEST_F(Update, MetaWirdNachSechsStundenNeuGeholtUndNurInErwarteterFormGespeichert) {
  seiten["/api/meta.php"] = R"({"fassungen": {"feedfacecafebeef": [{"gruppe": "Feuer", "siege": 3, "durchgaenge": 5}]}, "stand": "2026-07-01T10:00:00"})";
  const update::Metabefund m = update::meta_holen();
  ASSERT_TRUE(m.geholt) << m.grund;
  EXPECT_EQ(m.gruppen, 1u);
  EXPECT_EQ(m.stand, "2026-07-01T10:00:00");
  EXPECT_EQ(test::lesen(update::metapfad()).find('\n'), std::string::npos);
  EXPECT_EQ(update::meta("feedfacecafebeef").size(), 1u);
  EXPECT_EQ(update::meta("0000000000000000"), Json::array());
  EXPECT_EQ(update::meta(), Json::array()) << "no game installed";

  const auto vor = [](double stunden) {
    return fs::file_time_type::clock::now() - std::chrono::seconds(static_cast<long long>(stunden * 3600));
  };
  fs::last_write_time(update::metapfad(), vor(5));
  EXPECT_EQ(update::meta_holen().grund, "noch frisch");
  fs::last_write_time(update::metapfad(), vor(7));
  EXPECT_TRUE(update::meta_holen().geholt);

  seiten["/api/meta.php"] = R"({"stand": "neu"})";
  EXPECT_EQ(update::meta_holen(true).grund, "unerwartete Form");
  EXPECT_EQ(update::meta("feedfacecafebeef").size(), 1u) << "the copy stays";
  seiten["/api/meta.php"] = "<html>";
  EXPECT_EQ(update::meta_holen(true).grund, "kein JSON");
  // Bytes that are no UTF-8: a failure with its reason, and the copy stays as it was.
  seiten["/api/meta.php"] = "{\"fassungen\": {\"feedfacecafebeef\": [{\"gruppe\": \"F\xfcr\"}]}}";
  EXPECT_EQ(update::meta_holen(true).grund, "kein gueltiges UTF-8 (Byte 50)");
  EXPECT_EQ(update::meta("feedfacecafebeef").size(), 1u);
  seiten.erase("/api/meta.php");
  EXPECT_EQ(update::meta_holen(true).grund, "nicht erreichbar");
  test::schreiben(update::metapfad(), "kaputt");
  EXPECT_EQ(update::meta("feedfacecafebeef"), Json::array());
}

// A program folder that gives no file list fails the two checks that compare against
// it, and says so: "0 zu laden" over no files would read as nothing to load.
TEST_F(Update, SelbstpruefungOhneDateilisteNenntDenOrdner) {
  const fs::path leer = test::neuer_ordner("leerer_programmordner");
  pfade::vorgeben({.gefroren = true, .programm = leer});
  testing::internal::CaptureStdout();
  const int code = update::selbstpruefung();
  const std::string aus = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1) << aus;
  const std::string grund = ": keine Dateiliste: " + leer.string() + " fehlt oder ist leer\n";
  EXPECT_NE(aus.find("\n  FEHL  Programmordner gegen die eigene Dateiliste" + grund), std::string::npos) << aus;
  EXPECT_NE(aus.find("\n  FEHL  dieselbe Liste mit 64 Nullen beim ersten Pfad" + grund), std::string::npos) << aus;
  EXPECT_EQ(aus.find("zu laden"), std::string::npos) << aus;
  EXPECT_NE(aus.find("\nProgrammdateien: keine Liste\n"), std::string::npos) << aus;
}

TEST_F(Update, EntwicklerbefehlUndSelbstpruefung) {
  Json m = merkzettel_mit_zwei_neuen();
  m["dateien_endung"] = ".bin";
  seiten["/stand.json"] = json_io::text(m, -1);
  const std::string quarn_dev = test::programm("quarn-dev").string();
  const auto selbst = test::ausfuehren({quarn_dev, "update"});
  EXPECT_EQ(selbst.code, 0) << selbst.ausgabe;
  // The stand-in website on this machine says nothing about whether the program's own
  // address uses HTTPS: that check is skipped with the reason, here as in the
  // submission's check for the same site, never passed.
  const std::string https = ": Testseite auf diesem Rechner ueber http (nur dorthin erlaubt)\n";
  EXPECT_NE(selbst.ausgabe.find("\n  SPRUNG  Merkzettel-Adresse mit HTTPS" + https), std::string::npos) << selbst.ausgabe;
  EXPECT_NE(selbst.ausgabe.find("Ergebnis: 12 bestanden, 0 fehlgeschlagen (1 übersprungen)"), std::string::npos) << selbst.ausgabe;
  const auto senden = test::ausfuehren({quarn_dev, "einsenden"});
  EXPECT_NE(senden.ausgabe.find("\n  SPRUNG  Einsendeadresse nutzt HTTPS" + https), std::string::npos) << senden.ausgabe;
  EXPECT_NE(selbst.ausgabe.find("Webseite: erreichbar, dort 0.99.0"), std::string::npos) << selbst.ausgabe;

  const auto pruefen = test::ausfuehren({quarn_dev, "update", "--pruefen"});
  EXPECT_EQ(pruefen.code, 0) << pruefen.ausgabe;
  EXPECT_NE(pruefen.ausgabe.find("\"neuer\": true"), std::string::npos) << pruefen.ausgabe;
  EXPECT_NE(pruefen.ausgabe.find("zu laden: "), std::string::npos) << pruefen.ausgabe;

  // A manifest the website gives and that is refused for its form is judged: it fails.
  seiten["/stand.json"] = R"({"dateien_endung": ".bin"})";
  const auto abgewiesen = test::ausfuehren({quarn_dev, "update"});
  EXPECT_EQ(abgewiesen.code, 1) << abgewiesen.ausgabe;
  EXPECT_NE(abgewiesen.ausgabe.find("\n  FEHL  dateien_endung des Merkzettels der Webseite: "), std::string::npos)
      << abgewiesen.ausgabe;

  // A website out of reach can't be judged: that check is skipped with the address and
  // why, counted as such, and the others decide the exit code.
  seiten.erase("/stand.json");
  const auto ohne = test::ausfuehren({quarn_dev, "update"});
  EXPECT_EQ(ohne.code, 0) << ohne.ausgabe;
  EXPECT_NE(ohne.ausgabe.find("\n  SPRUNG  dateien_endung des Merkzettels der Webseite: Webseite nicht erreichbar (" +
                              update::merkzettel_adresse() + ": HTTP 404)\n"),
            std::string::npos)
      << ohne.ausgabe;
  EXPECT_NE(ohne.ausgabe.find("\nErgebnis: 11 bestanden, 0 fehlgeschlagen (2 übersprungen)\n"), std::string::npos)
      << ohne.ausgabe;
  EXPECT_NE(ohne.ausgabe.find("Webseite: nicht erreichbar"), std::string::npos) << ohne.ausgabe;
  // Without a manifest the check's short form alone, and no differences after it.
  const auto pruefen_ohne = test::ausfuehren({quarn_dev, "update", "--pruefen"});
  EXPECT_EQ(pruefen_ohne.ausgabe,
            "{\n \"erreichbar\": false,\n \"neuer\": false,\n \"hier\": \"" + std::string(version::VERSION) + "\"\n}\n");
  EXPECT_EQ(test::ausfuehren({quarn_dev, "update", "--unbekannt"}).code, 2);

  // The meta's counts as the views show figures: beyond every count "–", never raw digits
  // or an exponent. No game here: the groups stored under the empty identifier are shown.
  // A figure no count can be (-1, 2.5) and a group without a name likewise.
  seiten["/api/meta.php"] = R"({"fassungen": {"": [{"gruppe": "Feuer", "siege": 3, "durchgaenge": 5},)"
                            R"( {"gruppe": "Rand", "siege": 9223372036854775808, "durchgaenge": 1.8446744073709552e19},)"
                            R"( {"gruppe": "Weit", "siege": 1e300, "durchgaenge": null},)"
                            R"( {"gruppe": "Halb", "siege": -1, "durchgaenge": 2.5},)"
                            R"( {"gruppe": null, "siege": 7, "durchgaenge": 3000000000}]}})";
  const auto meta = test::ausfuehren({quarn_dev, "update", "--meta"});
  EXPECT_EQ(meta.code, 0) << meta.ausgabe;
  for (const char* zeile : {"\n   Feuer        3 von 5\n", "\n   Rand         \u2013 von \u2013\n", "\n   Weit         \u2013 von \u2013\n",
                            "\n   Halb         \u2013 von \u2013\n", "\n   \u2013"})
    EXPECT_NE(meta.ausgabe.find(zeile), std::string::npos) << zeile << "\n" << meta.ausgabe;
  EXPECT_EQ(meta.ausgabe.find("None"), std::string::npos) << meta.ausgabe;
}

}  // namespace
}  // namespace qv
