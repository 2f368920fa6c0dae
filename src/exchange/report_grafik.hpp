#pragma once
// The HTML report's two charts as inline SVG, its one style sheet and its table
// sort script. Nothing is fetched from elsewhere; colour never carries meaning
// alone (wins and losses also show a sign and a word, other runs only an outline).
#include <string>
#include <vector>

#include "exchange/report_zahlen.hpp"

namespace qv::report {

struct Achse {
  double grenze = 1;
  std::vector<double> striche;
};
// A tidy step (1, 2, 2.5, 5 or 10 times a power of ten) first, the limit from it.
Achse nette_grenze(double hoechstwert, int wunsch_schritte = 4);

// Bars of the day reached per run (oldest first), or the hint paragraph without any day.
std::string svg_verlauf(const std::vector<const Durchgang*>& laeufe);
// The tower strength over time; empty with fewer than two runs that have one.
std::string svg_schaden(const std::vector<const Durchgang*>& laeufe);
// A hint paragraph in place of a chart.
std::string leeres_diagramm(std::string_view text);

extern const char* const STIL;
extern const char* const SKRIPT;

}  // namespace qv::report
