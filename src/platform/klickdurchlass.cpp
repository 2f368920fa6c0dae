/*
 * Reads and sets the input region of an X11 window through the shape extension, and reads the
 * pointer position. Setting first reads the region, so an unchanged state costs no write. Each
 * function fetches the calling thread's connection and judges success by the error taken from it
 * after its requests.
 */
#include "platform/klickdurchlass.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include "platform/x_verbindung.hpp"

namespace qv::platform {
namespace {

XVerbindung* verbindung() {
  XVerbindung* v = XVerbindung::dieses_threads();
  // Takes an older error away, so that a later nonzero result belongs to the requests made since.
  if (v) v->fehler_nehmen();
  return v;
}

bool hat_shape(Display* d) {
  int ereignis = 0, fehler = 0;
  return XShapeQueryExtension(d, &ereignis, &fehler);
}

}  // namespace

std::optional<std::vector<Rechteck>> eingaberechtecke(FensterId f) {
  XVerbindung* v = verbindung();
  if (!v || f == 0 || !hat_shape(v->display())) return std::nullopt;
  int anzahl = 0, ordnung = 0;
  XRectangle* r = XShapeGetRectangles(v->display(), f, ShapeInput, &anzahl, &ordnung);
  if (v->fehler_nehmen() != 0) {
    if (r) XFree(r);
    return std::nullopt;
  }
  std::vector<Rechteck> aus;
  for (int i = 0; i < anzahl; ++i) aus.push_back({r[i].x, r[i].y, r[i].width, r[i].height});
  if (r) XFree(r);
  return aus;
}

bool klickdurchlaessig_setzen(FensterId f, bool durchlaessig) {
  const auto jetzt = eingaberechtecke(f);
  if (!jetzt) return false;
  // An empty list is the click-through state itself, so equality means nothing needs changing.
  if (jetzt->empty() == durchlaessig) return true;
  XVerbindung* v = verbindung();
  Display* d = v->display();
  if (durchlaessig)
    XShapeCombineRectangles(d, f, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  else
    XShapeCombineMask(d, f, ShapeInput, 0, 0, None, ShapeSet);  // follows later resizes
  // Xlib buffers these requests, so their errors show only after the server has answered.
  v->abgleichen();
  return v->fehler_nehmen() == 0;
}

std::optional<std::pair<int, int>> zeigerposition() {
  XVerbindung* v = verbindung();
  if (!v) return std::nullopt;
  Display* d = v->display();
  Window wurzel = 0, kind = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned int tasten = 0;
  // XQueryPointer also returns false when the pointer is on another screen.
  if (!XQueryPointer(d, DefaultRootWindow(d), &wurzel, &kind, &x, &y, &wx, &wy, &tasten) || v->fehler_nehmen() != 0)
    return std::nullopt;
  return std::pair{x, y};
}

}  // namespace qv::platform
