#pragma once
// The standalone HTML report: one German page, index.html in the reports folder,
// with the whole run archive at a glance. It carries its style sheet, sort script
// and charts inline, loads nothing and sends nothing; every text from data is
// escaped before it enters the page.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "exchange/report_zahlen.hpp"
#include "foundation/itemliste.hpp"

namespace qv::report {

namespace fs = std::filesystem;

inline constexpr int VERLAUF_MAX = 30;

// verlauf.json in the writable data folder, worked out at each call.
fs::path quelle_verlauf();
// index.html in the reports folder, worked out at each call.
fs::path bericht_ziel();
// runs.json beside the archive.
fs::path spiegel_runs();

// items.json (a list, or an object holding one under "items"); empty on any failure.
itemliste::Itemliste lade_items(const std::optional<fs::path>& pfad = std::nullopt);
// The run loader applied to the source, else to quelle_verlauf(); its errors pass on.
Protokoll lade_protokoll(const std::optional<fs::path>& quelle = std::nullopt);
// The whole page as text (UTF-8, CR LF line ends).
std::string erzeuge_html(const Protokoll& protokoll, const itemliste::Itemliste* items = nullptr);
// Writes the page atomically and gives the path; errors pass on, the old report stays whole.
fs::path schreibe_bericht(const Protokoll& protokoll, const std::optional<fs::path>& ziel = std::nullopt,
                          const itemliste::Itemliste* items = nullptr);
// Renews runs.json for a protocol derived from the archive; nothing for any other protocol,
// and a note (no error) when it can't be written.
std::optional<fs::path> spiegel_erneuern(Protokoll& protokoll, const std::optional<fs::path>& ziel = std::nullopt);

// What the developer command line asks for, as the shared parse of the command line took it.
struct Auftrag {
  fs::path quelle;      // the protocol to load; empty: the archive
  fs::path ziel;        // the report file; empty: bericht_ziel()
  bool spiegel = true;  // renew runs.json
};

// The developer command line: writes the report and says so; exit code.
int main(const Auftrag& auftrag);

}  // namespace qv::report
