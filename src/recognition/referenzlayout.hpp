#pragma once
// How the game lays out its shop, measured once in a window whose played area is
// REF_HOEHE pixels high. Every figure here is in those reference pixels; a reader
// turns one into its picture's pixels with anteil (times the played height) or with
// massstab (the picture's scale), never with a copy of the figure in another unit.
namespace qv::referenzlayout {

// The played height at which the figures below were measured.
inline constexpr double REF_HOEHE = 1440.0;

// A reference length as a share of the played height: anteil(px) * ch is the length
// in a played area ch pixels high.
constexpr double anteil(double ref_px) { return ref_px / REF_HOEHE; }
// The scale of a played area ch pixels high against the reference.
constexpr double massstab(double ch) { return ch / REF_HOEHE; }

// The gold price coin's diameter.
inline constexpr double MUENZE_D_PX = 36.0;
// Where a field, its coin and its label stand to each other.
inline constexpr int DX_MUENZE_PX = 49;    // field centre x minus coin x
inline constexpr int DY_MUENZE_PX = -131;  // field centre y minus coin-row y
inline constexpr int DY_LABEL_PX = -241;   // label strip centre y minus coin-row y
inline constexpr int DX_LABEL_PX = -1;     // field x minus label box centre x
// The price's reading box right of the coin centre: x from DX0 to DX1, y within ±DY.
// It was measured as shares of the played height; written so that anteil gives
// those shares back exactly.
inline constexpr double PREIS_DX0_PX = 0.0132 * REF_HOEHE;  // 19.008
inline constexpr double PREIS_DX1_PX = 0.084 * REF_HOEHE;   // 120.96
inline constexpr double PREIS_DY_PX = 0.0139 * REF_HOEHE;   // 20.016
// The band below a field centre where the shelf's edge runs.
inline constexpr double DY_REGAL_MIN_PX = 70.0, DY_REGAL_MAX_PX = 150.0;

// The alpha from which a sprite's pixel is its drawn core, not its soft edge.
inline constexpr int KERN_ALPHA = 200;

}  // namespace qv::referenzlayout
