// Picture files for the two formats this program reads and writes, PNG and JPEG,
// on libpng and libjpeg directly, behind the interface of OpenCV's image-file
// functions (flags and results as cv::imread and its kin give them). The program
// links this instead of OpenCV's image-file library, which loads GDAL and some 130 further libraries
// (about 38 MB resident) for formats that never occur here.
//
// The library settings are those OpenCV uses (libpng's transforms per requested
// type, libjpeg's defaults with baseline quality tables), so a file decodes to the
// same pixels and a picture encodes to the same JPEG bytes. Not supported: other
// formats (reading gives an empty picture, writing throws as for an unknown
// extension), CMYK JPEG files, and turning a JPEG by its EXIF orientation.
//
// Both libraries report errors by a long jump: every function that sets the jump
// target keeps its C++ objects in its caller's frame, so none is left half changed.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "platform/bildcodec.hpp"

#include <opencv2/imgproc.hpp>

namespace {

using Bytes = std::vector<uchar>;

bool ist_png(const uchar* d, std::size_t n) { return n >= 8 && png_sig_cmp(d, 0, 8) == 0; }
bool ist_jpeg(const uchar* d, std::size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

// The type a read gives for a file of natural type `natur` under `flags`.
int zieltyp(int natur, int flags) {
  if (flags == cv::IMREAD_UNCHANGED) return natur;
  int tiefe = CV_MAT_DEPTH(natur);
  if ((flags & cv::IMREAD_ANYDEPTH) == 0) tiefe = CV_8U;
  const bool farbig = (flags & cv::IMREAD_COLOR) != 0 || ((flags & cv::IMREAD_ANYCOLOR) != 0 && CV_MAT_CN(natur) > 1);
  return CV_MAKETYPE(tiefe, farbig ? 3 : 1);
}

// ---- PNG ----

struct PngQuelle {
  const uchar* daten;
  std::size_t groesse;
  std::size_t pos = 0;
};

// The message of a read that ran past the file's end.
constexpr const char* PNG_ZU_KURZ = "zu kurz";

void png_lesen_aus(png_structp png, png_bytep ziel, png_size_t n) {
  auto* q = static_cast<PngQuelle*>(png_get_io_ptr(png));
  if (q->pos + n > q->groesse) png_error(png, PNG_ZU_KURZ);
  std::memcpy(ziel, q->daten + q->pos, n);
  q->pos += n;
}

void png_warnung(png_structp, png_const_charp) {}
// An error ends the read (false, empty picture) without a word on stderr: the caller
// says what it could not read, with libpng's message when it keeps one.
[[noreturn]] void png_fehler(png_structp png, png_const_charp text) {
  if (auto* grund = static_cast<std::string*>(png_get_error_ptr(png)); grund && text) *grund = text;
  png_longjmp(png, 1);
}

// Reads into *bild; false on any error of the file.
bool png_lesen(png_structp png, png_infop info, png_infop ende, PngQuelle* quelle, int flags, cv::Mat* bild,
               std::vector<png_bytep>* zeilen) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, quelle, png_lesen_aus);
  png_read_info(png, info);
  png_uint_32 breite = 0, hoehe = 0;
  int bits = 0, farbtyp = 0;
  png_get_IHDR(png, info, &breite, &hoehe, &bits, &farbtyp, nullptr, nullptr, nullptr);
  if (breite == 0 || hoehe == 0 || breite > (1u << 20) || hoehe > (1u << 20)) png_error(png, "Groesse");

  int kanaele = 1;
  if (farbtyp == PNG_COLOR_TYPE_RGB || farbtyp == PNG_COLOR_TYPE_PALETTE) {
    kanaele = png_get_valid(png, info, PNG_INFO_tRNS) ? 4 : 3;
  } else if (farbtyp == PNG_COLOR_TYPE_GRAY_ALPHA || farbtyp == PNG_COLOR_TYPE_RGB_ALPHA) {
    kanaele = 4;
  }
  const int typ = zieltyp(CV_MAKETYPE(bits == 16 ? CV_16U : CV_8U, kanaele), flags);
  const int ziel_kanaele = CV_MAT_CN(typ);

  if (CV_MAT_DEPTH(typ) == CV_8U && bits == 16) png_set_strip_16(png);
  else if (bits == 16) png_set_swap(png);
  if (ziel_kanaele < 4) png_set_strip_alpha(png);
  else png_set_tRNS_to_alpha(png);
  if (farbtyp == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((farbtyp & PNG_COLOR_MASK_COLOR) == 0 && bits < 8) png_set_expand_gray_1_2_4_to_8(png);
  if ((farbtyp & PNG_COLOR_MASK_COLOR) && ziel_kanaele > 1) png_set_bgr(png);
  else if (ziel_kanaele > 1) png_set_gray_to_rgb(png);
  else png_set_rgb_to_gray(png, 1, 0.299, 0.587);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  bild->create(static_cast<int>(hoehe), static_cast<int>(breite), typ);
  zeilen->resize(hoehe);
  for (png_uint_32 y = 0; y < hoehe; ++y) (*zeilen)[y] = bild->ptr(static_cast<int>(y));
  png_read_image(png, zeilen->data());
  png_read_end(png, ende);
  return true;
}

cv::Mat png_dekodieren(const uchar* daten, std::size_t groesse, int flags, std::string* grund = nullptr) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, grund, png_fehler, png_warnung);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  png_infop ende = png_create_info_struct(png);
  PngQuelle quelle{daten, groesse};
  cv::Mat bild;
  std::vector<png_bytep> zeilen;
  const bool ok = info && ende && png_lesen(png, info, ende, &quelle, flags, &bild, &zeilen);
  png_destroy_read_struct(&png, &info, &ende);
  return ok ? bild : cv::Mat();
}

void png_schreiben_in(png_structp png, png_bytep daten, png_size_t n) {
  auto* ziel = static_cast<Bytes*>(png_get_io_ptr(png));
  ziel->insert(ziel->end(), daten, daten + n);
}

void png_leeren(png_structp) {}

bool png_schreiben(png_structp png, png_infop info, const cv::Mat& bild, int stufe, int strategie, Bytes* aus,
                   std::vector<png_bytep>* zeilen) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, aus, png_schreiben_in, png_leeren);
  if (stufe >= 0) {
    png_set_compression_level(png, stufe);
  } else {
    // Fast rather than small, as OpenCV writes by default.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
  }
  png_set_compression_strategy(png, strategie);
  const int kanaele = bild.channels();
  const int farbtyp = kanaele == 1 ? PNG_COLOR_TYPE_GRAY : kanaele == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, static_cast<png_uint_32>(bild.cols), static_cast<png_uint_32>(bild.rows),
               bild.depth() == CV_16U ? 16 : 8, farbtyp, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (kanaele > 1) png_set_bgr(png);
  if (bild.depth() == CV_16U) png_set_swap(png);
  for (int y = 0; y < bild.rows; ++y) (*zeilen)[static_cast<std::size_t>(y)] = const_cast<png_bytep>(bild.ptr(y));
  png_write_image(png, zeilen->data());
  png_write_end(png, info);
  return true;
}

bool png_kodieren(const cv::Mat& bild, Bytes& aus, const std::vector<int>& params) {
  const int kanaele = bild.channels();
  CV_Assert(bild.depth() == CV_8U || bild.depth() == CV_16U);
  CV_Assert(kanaele == 1 || kanaele == 3 || kanaele == 4);
  int stufe = -1;
  int strategie = cv::IMWRITE_PNG_STRATEGY_RLE;
  for (std::size_t i = 0; i + 1 < params.size(); i += 2) {
    if (params[i] == cv::IMWRITE_PNG_COMPRESSION) stufe = std::clamp(params[i + 1], 0, 9);
    if (params[i] == cv::IMWRITE_PNG_STRATEGY) strategie = params[i + 1];
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, png_warnung);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> zeilen(static_cast<std::size_t>(bild.rows));
  aus.clear();
  const bool ok = info && png_schreiben(png, info, bild, stufe, strategie, &aus, &zeilen);
  png_destroy_write_struct(&png, &info);
  return ok;
}

// ---- JPEG ----

struct JpegFehler {
  jpeg_error_mgr pub;
  std::jmp_buf sprung;
  char text[JMSG_LENGTH_MAX] = {};  // the error's message, else the first warning's
  int erste_warnung = -1;           // the first warning's code
};

void jpeg_abbruch(j_common_ptr c) {
  auto* f = reinterpret_cast<JpegFehler*>(c->err);
  c->err->format_message(c, f->text);
  std::longjmp(f->sprung, 1);
}
// Silent, but a warning is counted as libjpeg's own handler counts it: a file cut
// short or with damaged data decodes with warnings only.
void jpeg_still(j_common_ptr c, int stufe) {
  if (stufe >= 0) return;
  if (c->err->num_warnings++ > 0) return;
  auto* f = reinterpret_cast<JpegFehler*>(c->err);
  f->erste_warnung = c->err->msg_code;
  c->err->format_message(c, f->text);
}

bool jpeg_lesen(jpeg_decompress_struct* info, JpegFehler* fehler, const uchar* daten, std::size_t groesse, int flags,
                cv::Mat* bild) {
  if (setjmp(fehler->sprung)) return false;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, daten, static_cast<unsigned long>(groesse));
  jpeg_read_header(info, TRUE);
  if (info->num_components == 4) return false;  // CMYK
  const int typ = zieltyp(info->num_components > 1 ? CV_8UC3 : CV_8UC1, flags);
  if (CV_MAT_CN(typ) > 1) {
    info->out_color_space = JCS_EXT_BGR;
    info->out_color_components = 3;
  } else {
    info->out_color_space = JCS_GRAYSCALE;
    info->out_color_components = 1;
  }
  jpeg_start_decompress(info);
  bild->create(static_cast<int>(info->output_height), static_cast<int>(info->output_width),
               CV_MAKETYPE(CV_8U, CV_MAT_CN(typ)));
  while (info->output_scanline < info->output_height) {
    JSAMPROW zeile = bild->ptr(static_cast<int>(info->output_scanline));
    jpeg_read_scanlines(info, &zeile, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

void jpeg_fehler_einrichten(jpeg_common_struct* c, JpegFehler* fehler) {
  c->err = jpeg_std_error(&fehler->pub);
  fehler->pub.error_exit = jpeg_abbruch;
  fehler->pub.emit_message = jpeg_still;
}

// `ganz`: a file that decoded only with warnings (libjpeg fills what is missing) gives
// no picture either.
cv::Mat jpeg_dekodieren(const uchar* daten, std::size_t groesse, int flags, bool ganz, std::string* grund = nullptr) {
  jpeg_decompress_struct info{};
  JpegFehler fehler{};
  jpeg_fehler_einrichten(reinterpret_cast<jpeg_common_struct*>(&info), &fehler);
  cv::Mat bild;
  const bool gelesen = jpeg_lesen(&info, &fehler, daten, groesse, flags, &bild);
  const bool ok = gelesen && !(ganz && fehler.pub.num_warnings > 0);
  if (!ok && grund)
    *grund = !gelesen && fehler.text[0] == '\0' ? std::string("in CMYK, das nicht gelesen wird")
             : !gelesen                               ? fmt::format("beschaedigt: {}", fehler.text)
             : fehler.erste_warnung == JWRN_JPEG_EOF  ? fmt::format("bricht nach {} Bytes ab", groesse)
                                                      : fmt::format("unvollstaendig: {}", fehler.text);
  jpeg_destroy_decompress(&info);
  return ok ? bild : cv::Mat();
}

struct JpegAuftrag {
  int guete = 95;
  bool progressiv = false;
  bool optimiert = false;
};

bool jpeg_schreiben(jpeg_compress_struct* info, JpegFehler* fehler, const cv::Mat& bild, const JpegAuftrag& a,
                    unsigned char** puffer, unsigned long* laenge) {
  if (setjmp(fehler->sprung)) return false;
  jpeg_create_compress(info);
  jpeg_mem_dest(info, puffer, laenge);
  info->image_width = static_cast<JDIMENSION>(bild.cols);
  info->image_height = static_cast<JDIMENSION>(bild.rows);
  info->input_components = bild.channels();
  info->in_color_space = bild.channels() > 1 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, a.guete, TRUE);  // baseline tables
  if (a.progressiv) jpeg_simple_progression(info);
  if (a.optimiert) info->optimize_coding = TRUE;
  jpeg_start_compress(info, TRUE);
  while (info->next_scanline < info->image_height) {
    JSAMPROW zeile = const_cast<JSAMPROW>(bild.ptr(static_cast<int>(info->next_scanline)));
    jpeg_write_scanlines(info, &zeile, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

bool jpeg_kodieren(const cv::Mat& roh, Bytes& aus, const std::vector<int>& params) {
  CV_Assert(roh.depth() == CV_8U);
  cv::Mat bild = roh;
  if (roh.channels() == 4) cv::cvtColor(roh, bild, cv::COLOR_BGRA2BGR);
  CV_Assert(bild.channels() == 1 || bild.channels() == 3);
  JpegAuftrag a;
  for (std::size_t i = 0; i + 1 < params.size(); i += 2) {
    if (params[i] == cv::IMWRITE_JPEG_QUALITY) a.guete = std::clamp(params[i + 1], 0, 100);
    if (params[i] == cv::IMWRITE_JPEG_PROGRESSIVE) a.progressiv = params[i + 1] != 0;
    if (params[i] == cv::IMWRITE_JPEG_OPTIMIZE) a.optimiert = params[i + 1] != 0;
  }
  jpeg_compress_struct info{};
  JpegFehler fehler{};
  jpeg_fehler_einrichten(reinterpret_cast<jpeg_common_struct*>(&info), &fehler);
  unsigned char* puffer = nullptr;
  unsigned long laenge = 0;
  const bool ok = jpeg_schreiben(&info, &fehler, bild, a, &puffer, &laenge);
  if (ok) aus.assign(puffer, puffer + laenge);
  jpeg_destroy_compress(&info);
  std::free(puffer);
  return ok;
}

// ---- Shared ----

// A PNG is always read whole: libpng stops at a missing or damaged part.
cv::Mat puffer_dekodieren(const uchar* daten, std::size_t groesse, int flags, bool ganz = false) {
  if (ist_png(daten, groesse)) return png_dekodieren(daten, groesse, flags);
  if (ist_jpeg(daten, groesse)) return jpeg_dekodieren(daten, groesse, flags, ganz);
  return {};
}

Bytes datei_lesen(const std::string& pfad) {
  // A folder opens as a stream and fails only at its first read, by throwing: no picture.
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::ifstream ein(pfad, std::ios::binary);
  if (!ein) return {};
  return Bytes((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
}

std::string endung_klein(const std::string& name) {
  const auto punkt = name.rfind('.');
  if (punkt == std::string::npos) return {};
  std::string e = name.substr(punkt + 1);
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

bool puffer_kodieren(const std::string& name, const cv::Mat& bild, Bytes& aus, const std::vector<int>& params) {
  CV_Assert(!bild.empty());
  const std::string e = endung_klein(name);
  if (e == "png") return png_kodieren(bild, aus, params);
  if (e == "jpg" || e == "jpeg" || e == "jpe") return jpeg_kodieren(bild, aus, params);
  CV_Error(cv::Error::StsError, "could not find a writer for the specified extension: " + name);
}

}  // namespace

namespace qv::bildcodec {

cv::Mat lesen(const std::string& pfad, int flags) {
  const Bytes daten = datei_lesen(pfad);
  return puffer_dekodieren(daten.data(), daten.size(), flags);
}

std::expected<cv::Mat, std::string> lesen_ganz(const std::string& pfad, int flags) {
  struct stat st {};
  if (::stat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::unexpected("keine Datei");
  const Bytes daten = datei_lesen(pfad);
  if (daten.empty()) return std::unexpected(st.st_size == 0 ? "leer (0 Bytes)" : "nicht zu oeffnen");
  std::string grund;
  cv::Mat bild;
  if (ist_png(daten.data(), daten.size())) {
    bild = png_dekodieren(daten.data(), daten.size(), flags, &grund);
    if (bild.empty())
      grund = grund == PNG_ZU_KURZ ? fmt::format("PNG bricht nach {} Bytes ab", daten.size()) : "PNG beschaedigt: " + grund;
  } else if (ist_jpeg(daten.data(), daten.size())) {
    bild = jpeg_dekodieren(daten.data(), daten.size(), flags, true, &grund);
    if (bild.empty()) grund = "JPEG " + grund;
  } else {
    return std::unexpected(fmt::format("weder PNG noch JPEG ({} Bytes)", daten.size()));
  }
  if (bild.empty()) return std::unexpected(grund);
  return bild;
}

bool schreiben(const std::string& pfad, cv::InputArray bild, const std::vector<int>& params) {
  Bytes daten;
  if (!puffer_kodieren(pfad, bild.getMat(), daten, params)) return false;
  std::ofstream aus(pfad, std::ios::binary | std::ios::trunc);
  aus.write(reinterpret_cast<const char*>(daten.data()), static_cast<std::streamsize>(daten.size()));
  return static_cast<bool>(aus.flush());
}

cv::Mat dekodieren(cv::InputArray daten, int flags) {
  const cv::Mat m = daten.getMat();
  if (m.empty()) return {};
  const cv::Mat stetig = m.isContinuous() ? m : m.clone();
  return puffer_dekodieren(stetig.ptr(), stetig.total() * stetig.elemSize(), flags);
}

bool kodieren(const std::string& endung, cv::InputArray bild, std::vector<uchar>& aus, const std::vector<int>& params) {
  return puffer_kodieren(endung, bild.getMat(), aus, params);
}

}  // namespace qv::bildcodec
