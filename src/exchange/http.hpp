#pragma once
// HTTPS requests to the program's website: TLS always verified, our User-Agent on
// every request, a time-out per call, answers capped in size, no redirects on POST.
// A request on a registered thread ends at once when its thread is asked to stop
// (a window that closes never waits for the website).
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qv::http {

struct Anfrage {
  std::string url;
  std::string methode = "GET";     // "GET" or "POST"
  std::string koerper{};           // POST body
  std::string inhaltstyp{};        // Content-Type of the body
  double zeitgrenze_s = 10.0;      // whole request
  // The time-out applies to the connection and to every wait for data instead of the
  // whole request (downloads that may take longer but must not stall).
  bool je_warten = false;
  std::size_t hoechstens = 8 << 20;  // largest answer body accepted, in bytes
  // When set, the body goes to it piece by piece as it arrives instead of into the
  // answer (which then stays empty); false ends the transfer as failed.
  std::function<bool(std::string_view)> empfaenger{};
  // A stop here ends the transfer as failed with ABGEBROCHEN; without one, the stop of
  // the registered thread that sends the request.
  std::stop_token abbruch{};
};

struct Antwort {
  long status = 0;
  std::string koerper;
};

// The version of the libcurl the program runs with ("7.88.1").
std::string curl_fassung();
// "QuarnVidezar/<version>".
std::string user_agent();

// Whether a request may go to this address: https, or plain http to a loopback host.
bool adresse_erlaubt(const std::string& url);
// Why a self-check can't judge whether an address of the website uses HTTPS: plain http
// to a loopback host is a test website on this machine (the one plain address allowed),
// which says nothing about the program's own address. Nothing for any other address:
// that one is judged, and only https passes.
std::optional<std::string> https_nicht_pruefbar(const std::string& url);

// The website an address names, as messages name it (its host; the address itself when it has none).
std::string ort(const std::string& url);

// Why an answer's body is no JSON object, in the user's words and naming the website (it is
// decoded as the stores are: invalid UTF-8 is a failure, never replacement characters); the
// object otherwise.
std::expected<nlohmann::ordered_json, std::string> json_objekt(std::string_view koerper, const std::string& url);

// The start of the error text of an answer over the cap.
inline constexpr const char* ZU_GROSS = "Antwort größer als";
// The error text of a request ended by its stop.
inline constexpr const char* ABGEBROCHEN = "abgebrochen";

// Sends the request. A transfer failure, a refused address, an answer over the cap or a
// status outside 2xx gives the error text.
std::expected<Antwort, std::string> senden(const Anfrage& anfrage);

}  // namespace qv::http
