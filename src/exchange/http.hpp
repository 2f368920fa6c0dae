#pragma once
// HTTPS requests to the program's website: TLS always verified, our User-Agent on
// every request, a time-out per call, answers capped in size, no redirects on POST.
#include <cstddef>
#include <expected>
#include <string>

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

// Sends the request. A transfer failure, a refused address, an answer over the cap or a
// status outside 2xx gives the error text.
std::expected<Antwort, std::string> senden(const Anfrage& anfrage);

}  // namespace qv::http
