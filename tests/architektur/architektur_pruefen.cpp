// Checks the rules the layering of src/ rests on, so that they keep holding:
//   - a subsystem includes only itself and the subsystems below it (the order is
//     given on the command line, lowest first; every folder below src/views is one
//     level "views");
//   - X11, Tcl and Tk headers appear only in .cpp files of src/platform and src/tk
//     (their macros break OpenCV and other headers);
//   - files are written only by the one atomic writer (src/foundation/speicher.cpp);
//   - threads are started only by the thread registry (src/foundation/faeden.cpp);
//   - temporary folders are made only by src/foundation/tempordner.cpp (one naming
//     rule, so the next start finds what a killed run left).
//
//   architektur_pruefen SRC-ORDNER SUBSYSTEM...
// Prints every violation with file and line and ends 1; 0 when the tree is clean.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Writers apart from the atomic one, each with the reason it is not a store.
const std::map<std::string, std::string> ANDERE_SCHREIBER = {
    {"foundation/speicher.cpp", "der atomare Schreiber selbst"},
    {"foundation/start.cpp", "leitet die Konsole in start.log um (ein Protokoll, kein Speicher)"},
    {"recognition/autolog.cpp", "haengt Zeilen an ein Protokoll an (kein Speicher)"},
    {"platform/losgeloest.cpp", "bindet die Standardkanaele eines Kindprozesses an /dev/null (keine Datei)"},
    {"platform/dateisperre.cpp", "oeffnet die Sperrdatei der Einzelinstanz (kein Speicher)"},
    {"platform/oeffner.cpp", "haengt Oeffnungswuensche an ein Protokoll der Tests an (kein Speicher)"},
    {"platform/bildcodec.cpp", "schreibt Bilddateien (Fotos und Vorlagen, kein Speicher)"},
    {"exchange/update_ordner.cpp", "ersetzt Programmdateien unter einem offenen Ordner, ohne Verweisen zu folgen (kein Speicher)"},
};
const std::set<std::string> FADENREGISTER = {"foundation/faeden.cpp"};
const std::set<std::string> TEMPORDNER = {"foundation/tempordner.cpp"};

struct Verstoss {
  std::string datei;
  int zeile;
  std::string text;
};

// The code of a line without its comments (block comments tracked across lines).
std::string ohne_kommentare(const std::string& zeile, bool& im_block) {
  std::string aus;
  for (std::size_t i = 0; i < zeile.size(); ++i) {
    if (im_block) {
      if (zeile.compare(i, 2, "*/") == 0) {
        im_block = false;
        ++i;
      }
      continue;
    }
    if (zeile.compare(i, 2, "//") == 0) break;
    if (zeile.compare(i, 2, "/*") == 0) {
      im_block = true;
      ++i;
      continue;
    }
    aus += zeile[i];
  }
  return aus;
}

bool ist_quelle(const fs::path& p) {
  const auto e = p.extension();
  return e == ".cpp" || e == ".hpp" || e == ".h" || e == ".cc";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "Aufruf: architektur_pruefen SRC-ORDNER SUBSYSTEM... (unterstes zuerst)\n";
    return 2;
  }
  const fs::path wurzel = argv[1];
  std::map<std::string, int> rang;
  for (int i = 2; i < argc; ++i) rang[argv[i]] = i - 2;
  if (!fs::is_directory(wurzel)) {
    std::cerr << "kein Ordner: " << wurzel.string() << "\n";
    return 2;
  }

  const std::regex einbindung(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  const std::regex fremdkopf(R"(^(X11/.*|tcl\.h|tk\.h|tclInt.*\.h|tkInt.*\.h|tkPlat.*\.h|tclDecls\.h|tkDecls\.h)$)");
  const std::regex schreiben(R"(\b(std::)?(basic_)?ofstream\b|\bfopen\s*\(|\bO_(CREAT|WRONLY|RDWR|TRUNC)\b|\bcreat\s*\()");
  const std::regex faden(R"(\bstd::j?thread\b(?!\s*::)|\bpthread_create\b|\bstd::async\b)");
  const std::regex temp(R"(\bmkd?temp\s*\(|\bmkstemps?\s*\(|\btemp_directory_path\b|\btmpnam\b|\btmpfile\s*\()");

  std::vector<fs::path> dateien;
  for (const auto& e : fs::recursive_directory_iterator(wurzel))
    if (e.is_regular_file() && ist_quelle(e.path())) dateien.push_back(e.path());
  std::sort(dateien.begin(), dateien.end());

  std::vector<Verstoss> verstoesse;
  for (const auto& datei : dateien) {
    const std::string relativ = fs::relative(datei, wurzel).generic_string();
    std::string eigenes = relativ.substr(0, relativ.find('/'));
    if (eigenes == relativ) eigenes.clear();  // a file directly in src/
    const auto eigener_rang = rang.find(eigenes);
    const bool unten_erlaubt = eigenes == "platform" || eigenes == "tk";

    std::ifstream ein(datei);
    std::string zeile;
    bool im_block = false;
    for (int nr = 1; std::getline(ein, zeile); ++nr) {
      const std::string code = ohne_kommentare(zeile, im_block);
      std::smatch m;
      if (std::regex_search(code, m, einbindung)) {
        const std::string ziel = m[2];
        if (m[1] == "\"") {
          const std::string oben = ziel.substr(0, ziel.find('/'));
          const auto ziel_rang = rang.find(oben);
          if (ziel != oben && eigener_rang != rang.end() && ziel_rang != rang.end() &&
              ziel_rang->second > eigener_rang->second)
            verstoesse.push_back({relativ, nr,
                                  "bindet " + ziel + " ein: " + eigenes + " liegt unter " + oben +
                                      " (ein tieferes Subsystem ruft hoehere nur ueber std::function)"});
        } else if (std::regex_match(ziel, fremdkopf) && !(unten_erlaubt && datei.extension() == ".cpp")) {
          verstoesse.push_back({relativ, nr,
                                "bindet <" + ziel + "> ein: X11-, Tcl- und Tk-Koepfe nur in .cpp-Dateien von "
                                "src/platform und src/tk"});
        }
        continue;
      }
      if (!ANDERE_SCHREIBER.contains(relativ) && std::regex_search(code, schreiben))
        verstoesse.push_back({relativ, nr, "schreibt eine Datei an speicher::schreiben vorbei: " + code});
      if (!FADENREGISTER.contains(relativ) && std::regex_search(code, faden))
        verstoesse.push_back({relativ, nr, "startet einen Faden an faeden::Faden vorbei: " + code});
      if (!TEMPORDNER.contains(relativ) && std::regex_search(code, temp))
        verstoesse.push_back({relativ, nr, "legt einen temporaeren Ordner an tempordner::Tempordner vorbei an: " + code});
    }
  }

  for (const auto& v : verstoesse) std::cout << "VERSTOSS " << v.datei << ":" << v.zeile << ": " << v.text << "\n";
  if (!verstoesse.empty()) {
    std::cout << verstoesse.size() << " Verstoesse in " << dateien.size() << " Dateien\n";
    return 1;
  }
  std::cout << "Architektur sauber: " << dateien.size() << " Dateien geprueft\n";
  return 0;
}
