/*
 * Sends single HTTP requests through libcurl and turns the outcome into a body or an error text. A
 * request first passes the address check, then gets its own easy handle, which a short-lived multi
 * handle drives on the calling thread so that a stop can interrupt the wait. Incoming pieces land
 * in a receive state on the sender's stack; its flags and the stop flag are read before libcurl's
 * result code, because they know the cause more precisely. The address helpers share one URL
 * splitter built on libcurl's own parser, and decoding a body as JSON is a separate step for the
 * caller.
 */
#include "exchange/http.hpp"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "foundation/faeden.hpp"
#include "foundation/json_io.hpp"
#include "foundation/json_schnell.hpp"
#include "foundation/sprache.hpp"
#include "foundation/version.hpp"

namespace qv::http {
namespace {

// Global initialisation has to be finished before a request creates its handle; threads that
// arrive together wait here until the first one is done.
void curl_bereit() {
  static std::once_flag einmal;
  std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state of one transfer, reached by the write callback through its user pointer. The two flags
// tell apart the aborts the callback causes itself, which libcurl reports with the same write
// error.
struct Empfang {
  std::string koerper;
  std::size_t hoechstens;
  const std::function<bool(std::string_view)>* empfaenger;
  CURL* h = nullptr;
  std::size_t erhalten = 0;
  bool zu_gross = false;
  bool abgelehnt = false;
};

// Returning anything but n ends the transfer with a write error.
std::size_t empfangen(char* daten, std::size_t groesse, std::size_t anzahl, void* nutzer) {
  auto* e = static_cast<Empfang*>(nutzer);
  const std::size_t n = groesse * anzahl;
  // The piece that would cross the cap is refused whole: with a cap of 100 and 90 received, 20
  // more bytes end the transfer, while 10 more still fit. The count includes error pages that are
  // dropped below.
  if (e->erhalten + n > e->hoechstens) {
    e->zu_gross = true;
    return 0;
  }
  e->erhalten += n;
  if (*e->empfaenger) {
    // An error page is no part of the file: it is dropped, the status fails the request.
    long status = 0;
    curl_easy_getinfo(e->h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) return n;
    if ((*e->empfaenger)(std::string_view(daten, n))) return n;
    e->abgelehnt = true;
    return 0;
  }
  e->koerper.append(daten, n);
  return n;
}

// Decides from the text alone, without resolving names. Brackets around an IPv6 host are removed
// first, so "[::1]" matches "::1".
bool ist_loopback(std::string host) {
  if (host.size() > 1 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost" || host == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

struct UrlTeile {
  std::string schema;
  std::string host;
};

// Without flags the parser wants a full address: "example.org/x" has no scheme and gives nothing.
std::optional<UrlTeile> zerlegen(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* schema = nullptr;
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &schema, 0) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    curl_free(schema);
    return std::nullopt;
  }
  // Copied into strings before the buffers, which libcurl allocated, are given back.
  UrlTeile t{schema, host};
  curl_free(schema);
  curl_free(host);
  return t;
}

// Runs the transfer until it ends, or until abbruch asks to stop: the stop wakes the
// wait at once instead of at the next piece of data or time-out.
CURLcode uebertragen(CURL* h, const std::stop_token& abbruch, bool& abgebrochen) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> m(curl_multi_init(), &curl_multi_cleanup);
  if (!m || curl_multi_add_handle(m.get(), h) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode ergebnis = CURLE_OK;
  {
    // The inner scope ends the callback's registration before the multi handle is cleaned up: the
    // destructor waits for a callback running on another thread, so the wake-up can't reach a
    // freed handle.
    std::stop_callback wecken(abbruch, [mh = m.get()] { curl_multi_wakeup(mh); });
    for (int laufend = 1; laufend > 0;) {
      // Checked before the first step too, so a stop that came earlier sends nothing. A wake-up
      // between this check and the poll is not lost: the next poll returns at once.
      if (abbruch.stop_requested()) {
        abgebrochen = true;
        break;
      }
      if (curl_multi_perform(m.get(), &laufend) != CURLM_OK ||
          (laufend > 0 && curl_multi_poll(m.get(), nullptr, 0, 1000, nullptr) != CURLM_OK)) {
        ergebnis = CURLE_RECV_ERROR;
        break;
      }
    }
  }
  // The transfer's own result comes as a message, not from the perform call. After a stop there is
  // usually none and the result stays CURLE_OK, so the caller must look at abgebrochen first.
  int rest = 0;
  while (const CURLMsg* nachricht = curl_multi_info_read(m.get(), &rest))
    if (nachricht->msg == CURLMSG_DONE) ergebnis = nachricht->data.result;
  curl_multi_remove_handle(m.get(), h);
  return ergebnis;
}

// Why a transfer failed, in the user's words and naming the website: never libcurl's English.
std::string netzgrund(CURLcode rc, const Anfrage& anfrage) {
  // The "g" format drops needless zeros: 8.0 seconds read as "8".
  const sprache::Werte werte{{"ort", ort(anfrage.url)},
                             {"sekunden", fmt::format("{:g}", anfrage.zeitgrenze_s)},
                             {"nummer", static_cast<int>(rc)}};
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return sprache::t("netz.zeit", werte);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return sprache::t("netz.zertifikat", werte);
    case CURLE_SSL_CONNECT_ERROR: return sprache::t("netz.sicher", werte);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return sprache::t("netz.name", werte);
    case CURLE_COULDNT_CONNECT: return sprache::t("netz.verbindung", werte);
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return sprache::t("netz.abgebrochen", werte);
    case CURLE_TOO_MANY_REDIRECTS: return sprache::t("netz.weiterleitungen", werte);
    default: return sprache::t("netz.fehler", werte);
  }
}

}  // namespace

std::string curl_fassung() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info && info->version ? info->version : "";
}

std::string ort(const std::string& url) {
  const auto teile = zerlegen(url);
  return teile && !teile->host.empty() ? teile->host : url;
}

std::expected<nlohmann::ordered_json, std::string> json_objekt(std::string_view koerper, const std::string& url) {
  const sprache::Werte wo{{"ort", ort(url)}};
  // Checked before parsing, so that broken encoding gets its own message with the position; index
  // 0 is shown as byte 1.
  if (const auto stelle = json_io::utf8_fehler(json_io::ohne_bom(koerper)))
    return std::unexpected(sprache::t("netz.antwort_utf8", {{"ort", ort(url)}, {"byte", *stelle + 1}}));
  auto gelesen = json_schnell::streng_parsen(koerper);
  if (!gelesen) return std::unexpected(sprache::t("netz.antwort_kein_json", wo));
  if (!gelesen->is_object()) return std::unexpected(sprache::t("netz.antwort_form", wo));
  return std::move(*gelesen);
}

std::string user_agent() { return fmt::format("QuarnVidezar/{}", version::VERSION); }

bool adresse_erlaubt(const std::string& url) {
  const auto teile = zerlegen(url);
  if (!teile) return false;
  if (teile->schema == "https") return true;
  return teile->schema == "http" && ist_loopback(teile->host);
}

std::optional<std::string> https_nicht_pruefbar(const std::string& url) {
  const auto teile = zerlegen(url);
  if (!teile || teile->schema != "http" || !ist_loopback(teile->host)) return std::nullopt;
  return "Testseite auf diesem Rechner ueber http (nur dorthin erlaubt)";
}

std::expected<Antwort, std::string> senden(const Anfrage& anfrage) {
  if (!adresse_erlaubt(anfrage.url))
    return std::unexpected("Adresse nicht erlaubt (nur https): " + anfrage.url);
  curl_bereit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
  if (!c) return std::unexpected(std::string("curl nicht verfügbar"));
  Empfang empfang{.koerper = {}, .hoechstens = anfrage.hoechstens, .empfaenger = &anfrage.empfaenger};
  char fehlerpuffer[CURL_ERROR_SIZE] = {0};
  const bool post = anfrage.methode == "POST";
  // libcurl keeps a pointer to this list instead of copying it, so it must live until the transfer
  // is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> kopf(nullptr, &curl_slist_free_all);
  if (post && !anfrage.inhaltstyp.empty())
    kopf.reset(curl_slist_append(nullptr, ("Content-Type: " + anfrage.inhaltstyp).c_str()));

  CURL* h = c.get();
  empfang.h = h;
  curl_easy_setopt(h, CURLOPT_URL, anfrage.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str());
  // Keeps libcurl from using signals for time-outs, which would not work with requests on several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (anfrage.je_warten) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(anfrage.zeitgrenze_s * 1000));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Gives up when less than one byte per second arrives for this long. Whole seconds are needed
    // and 0 would switch the check off, so 0.5 becomes 1.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(anfrage.zeitgrenze_s)));
  } else {
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(anfrage.zeitgrenze_s * 1000));
  }
  // Refuses an answer whose announced length is over the cap; the count in empfangen also covers
  // one that announces none.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(anfrage.hoechstens));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, empfangen);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &empfang);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, fehlerpuffer);
  if (post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // The body is not copied: the request must outlive the transfer. The explicit size lets it
    // hold zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, anfrage.koerper.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(anfrage.koerper.size()));
    // A redirect answer to a POST is therefore final and ends below as an error such as "HTTP
    // 301".
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  } else {
    // A redirect of a download may only lead to another https address.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  if (kopf) curl_easy_setopt(h, CURLOPT_HTTPHEADER, kopf.get());

  bool abgebrochen = false;
  const CURLcode rc =
      uebertragen(h, anfrage.abbruch.stop_possible() ? anfrage.abbruch : faeden::eigener_halt(), abgebrochen);
  if (abgebrochen) return std::unexpected(std::string(ABGEBROCHEN));
  // Size and refusal come before the general code, since netzgrund would turn their write error
  // into the unspecific message.
  if (empfang.zu_gross || rc == CURLE_FILESIZE_EXCEEDED)
    return std::unexpected(fmt::format("{} {} Bytes", ZU_GROSS, anfrage.hoechstens));
  if (empfang.abgelehnt) return std::unexpected(std::string("Empfang abgebrochen"));
  if (rc != CURLE_OK) return std::unexpected(netzgrund(rc, anfrage));
  Antwort antwort;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &antwort.status);
  if (antwort.status < 200 || antwort.status > 299)
    return std::unexpected(fmt::format("HTTP {}", antwort.status));
  antwort.koerper = std::move(empfang.koerper);
  return antwort;
}

}  // namespace qv::http
