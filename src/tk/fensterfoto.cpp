/*
 * Turns a Tk window path into an OpenCV picture and, if asked, an image file. The path is resolved
 * to an X window, whose pixels arrive as an XImage, are converted to a BGR matrix and then
 * encoded. X errors come in asynchronously, so the risky requests run inside a guard object that
 * collects them until the server has answered. Failures the code checks for come back as text in
 * the expected value.
 */
#include "tk/fensterfoto.hpp"

// OpenCV before X11: Xlib's macros break its headers.
#include <opencv2/imgproc.hpp>

#include <tcl.h>
#include <tk.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <system_error>

#include "platform/bildcodec.hpp"
#include "tk/intern.hpp"
#include "tk/tk.hpp"

namespace qv::tk {
namespace {

// Errors on Tk's own connection during the photo are ours to judge: without
// this, an error nobody claims ends the process.
int fehler_merken(ClientData daten, XErrorEvent* e) {
  *static_cast<int*>(daten) = e->error_code;
  // Zero tells Tk the error is dealt with, so it goes to no further handler.
  return 0;
}

class Fehlerfang {
 public:
  // The three -1 match every error code, request and minor code.
  explicit Fehlerfang(Display* d) : d_(d), h_(Tk_CreateErrorHandler(d, -1, -1, -1, fehler_merken, &code_)) {}
  ~Fehlerfang() {
    // The handler writes into code_, so outstanding errors must arrive before this object is gone.
    XSync(d_, False);
    Tk_DeleteErrorHandler(h_);
  }
  int code() {
    // Requests are only buffered; without the round trip an error still under way would read as 0.
    XSync(d_, False);
    return code_;
  }

 private:
  Display* d_;
  int code_ = 0;
  Tk_ErrorHandler h_;
};

cv::Mat als_bgr(XImage* bild) {
  cv::Mat bgr(bild->height, bild->width, CV_8UC3);
  // Little-endian pixels with these masks lie in memory as blue, green, red, filler, so OpenCV can
  // convert them in one go.
  if (bild->bits_per_pixel == 32 && bild->byte_order == LSBFirst && bild->red_mask == 0xff0000 &&
      bild->green_mask == 0xff00 && bild->blue_mask == 0xff) {
    // Only a header over the XImage's memory, with its row stride; cvtColor writes into bgr, which
    // owns its pixels.
    cv::Mat bgrx(bild->height, bild->width, CV_8UC4, bild->data, static_cast<std::size_t>(bild->bytes_per_line));
    cv::cvtColor(bgrx, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
  }
  const auto kanal = [](unsigned long pixel, unsigned long maske) {
    if (!maske) return 0;
    int schub = 0;
    while (!((maske >> schub) & 1)) ++schub;
    const unsigned long hoechst = maske >> schub;
    // Scales the field to 0..255: mask 0xf800 gives schub 11 and hoechst 31, so a field of 16
    // becomes 16 * 255 / 31 = 131.
    return static_cast<int>(((pixel & maske) >> schub) * 255 / hoechst);
  };
  for (int y = 0; y < bild->height; ++y)
    for (int x = 0; x < bild->width; ++x) {
      const unsigned long p = XGetPixel(bild, x, y);
      bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(kanal(p, bild->blue_mask)),
                                          static_cast<uchar>(kanal(p, bild->green_mask)),
                                          static_cast<uchar>(kanal(p, bild->red_mask)));
    }
  return bgr;
}

}  // namespace

std::expected<cv::Mat, std::string> fenster_bild(const std::string& fenster) {
  if (!aktiv() || !auf_ui_thread()) return std::unexpected("Tk laeuft nicht auf diesem Faden");
  Tcl_Interp* ip = intern::interpreter();
  Tk_Window w = Tk_NameToWindow(ip, fenster.c_str(), Tk_MainWindow(ip));
  if (!w) return std::unexpected("kein Fenster " + fenster);
  (void)versuchen({"update"});
  if (!Tk_IsMapped(w)) return std::unexpected("Fenster " + fenster + " ist nicht sichtbar");
  Tk_MakeWindowExist(w);
  Display* d = Tk_Display(w);
  ::Window ziel = Tk_WindowId(w);
  // A toplevel's content lies in the wrapper Tk puts around it.
  if (Tk_IsTopLevel(w)) {
    ::Window wurzel = 0, eltern = 0, *kinder = nullptr;
    unsigned int n = 0;
    // Without a parent other than the root there is no wrapper, and the window itself is
    // photographed.
    if (XQueryTree(d, ziel, &wurzel, &eltern, &kinder, &n) && eltern && eltern != wurzel) ziel = eltern;
    if (kinder) XFree(kinder);
  }
  XWindowAttributes lage{};
  if (!XGetWindowAttributes(d, ziel, &lage) || lage.width < 1 || lage.height < 1)
    return std::unexpected("Groesse des Fensters " + fenster + " nicht lesbar");

  XImage* bild = nullptr;
  int ereignis = 0, fehler = 0;
  // Passed in as the version we speak, 0.2, and overwritten with the server's; naming a window's
  // pixmap needs at least 0.2.
  int haupt = 0, neben = 2;
  if (XCompositeQueryExtension(d, &ereignis, &fehler) && XCompositeQueryVersion(d, &haupt, &neben) &&
      (haupt > 0 || neben >= 2)) {
    {
      Fehlerfang fang(d);
      // Only a redirected window has a pixmap of its own; automatic mode lets the server keep
      // painting it on screen.
      XCompositeRedirectWindow(d, ziel, CompositeRedirectAutomatic);
      if (fang.code() != 0) return std::unexpected("Umleitung des Fensters abgelehnt");
    }
    // The window draws itself into its own pixmap once the server asked it to.
    (void)versuchen({"update"});
    {
      Fehlerfang fang(d);
      const Pixmap pm = XCompositeNameWindowPixmap(d, ziel);
      // The pixmap id is made on the client side, so only the synced error code tells whether it
      // names anything.
      if (fang.code() == 0) {
        bild = XGetImage(d, pm, 0, 0, static_cast<unsigned>(lage.width), static_cast<unsigned>(lage.height),
                         AllPlanes, ZPixmap);
        XFreePixmap(d, pm);
      }
      // Undoes the redirection even when no picture was had.
      XCompositeUnredirectWindow(d, ziel, CompositeRedirectAutomatic);
    }
  } else {
    Fehlerfang fang(d);
    bild = XGetImage(d, ziel, 0, 0, static_cast<unsigned>(lage.width), static_cast<unsigned>(lage.height), AllPlanes,
                     ZPixmap);
    if (fang.code() != 0 && bild) {
      XDestroyImage(bild);
      bild = nullptr;
    }
  }
  if (!bild) return std::unexpected("Bild des Fensters " + fenster + " nicht lesbar (verdeckt oder ausserhalb?)");
  // An image of a pixmap carries no colour masks; they are the window's visual's.
  if (!bild->red_mask && !bild->green_mask && !bild->blue_mask && lage.visual) {
    // With masks of 0 als_bgr would return a black picture.
    bild->red_mask = lage.visual->red_mask;
    bild->green_mask = lage.visual->green_mask;
    bild->blue_mask = lage.visual->blue_mask;
  }
  cv::Mat bgr = als_bgr(bild);
  // als_bgr has copied the pixels, so the XImage can go.
  XDestroyImage(bild);
  return bgr;
}

std::expected<cv::Size, std::string> bildschirmfoto(const std::string& fenster, const std::filesystem::path& ziel) {
  auto bild = fenster_bild(fenster);
  if (!bild) return std::unexpected(bild.error());
  std::error_code fehler;
  // A bare file name has no folder to create. The error_code overload does not throw; its result
  // is not read, and the outcome is judged by the write below.
  if (ziel.has_parent_path()) std::filesystem::create_directories(ziel.parent_path(), fehler);
  try {
    if (!bildcodec::schreiben(ziel.string(), *bild)) return std::unexpected("PNG nicht schreibbar: " + ziel.string());
  } catch (const cv::Exception& e) {
    return std::unexpected("PNG nicht schreibbar: " + std::string(e.what()));
  }
  return bild->size();
}

}  // namespace qv::tk
