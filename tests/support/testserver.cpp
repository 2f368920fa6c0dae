/*
 * Serves HTTP on one background thread, one connection after the other: laufen accepts, and
 * bedienen reads the request, records it, asks the handler and sends the answer. The mutex guards
 * the handler and the recorded requests, which the test's thread also uses. StockenderServer is
 * built on this with a handler that sleeps on a shared state until freigeben; meanwhile the thread
 * is held, and further connections wait unaccepted.
 */
#include "support/testserver.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace qv::test {

Testserver::Testserver(Handler handler) : handler_(std::move(handler)) {
  lauscher_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With port 0 the system picks a free one, which getsockname reads back below.
  a.sin_port = 0;
  if (lauscher_ < 0 || ::bind(lauscher_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(lauscher_, 16) != 0)
    throw std::runtime_error("Testserver: kein Port");
  socklen_t n = sizeof a;
  ::getsockname(lauscher_, reinterpret_cast<sockaddr*>(&a), &n);
  port_ = ntohs(a.sin_port);
  // Started last, since the thread uses the socket and the handler at once.
  faden_ = std::thread([this] { laufen(); });
}

Testserver::~Testserver() {
  // An idle thread sees the flag within about 50 ms; a request in progress is finished first, so a
  // handler that never returns would block the join. The socket is closed only after the join,
  // when nothing polls it any more.
  ende_ = true;
  faden_.join();
  ::close(lauscher_);
}

std::string Testserver::adresse() const { return fmt::format("http://127.0.0.1:{}", port_); }

std::vector<Empfangen> Testserver::anfragen() const {
  std::lock_guard lock(mutex_);
  return anfragen_;
}

void Testserver::handler_setzen(Handler h) {
  // A request already being answered keeps the handler it copied; the new one serves those after
  // it.
  std::lock_guard lock(mutex_);
  handler_ = std::move(h);
}

void Testserver::laufen() {
  while (!ende_) {
    pollfd p{lauscher_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int v = ::accept4(lauscher_, nullptr, nullptr, SOCK_CLOEXEC);
    if (v < 0) continue;
    bedienen(v);
    ::close(v);
  }
}

void Testserver::bedienen(int v) {
  std::string daten;
  char puffer[8192];
  std::size_t kopf_ende = std::string::npos;
  std::size_t laenge = 0;
  Empfangen e;
  while (true) {
    pollfd p{v, POLLIN, 0};
    // A client that is silent for five seconds or closes early gets no answer, and its request is
    // not recorded.
    if (::poll(&p, 1, 5000) <= 0) return;
    const ssize_t n = ::recv(v, puffer, sizeof puffer, 0);
    if (n <= 0) return;
    daten.append(puffer, static_cast<std::size_t>(n));
    if (kopf_ende == std::string::npos) {
      kopf_ende = daten.find("\r\n\r\n");
      if (kopf_ende == std::string::npos) continue;
      std::size_t zeile_ende = daten.find("\r\n");
      const std::string erste = daten.substr(0, zeile_ende);
      const auto l1 = erste.find(' ');
      const auto l2 = erste.find(' ', l1 + 1);
      e.methode = erste.substr(0, l1);
      // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so the path is the 6 - 3 - 1 = 2
      // characters from 4: "/a".
      e.pfad = erste.substr(l1 + 1, l2 - l1 - 1);
      std::size_t pos = zeile_ende + 2;
      while (pos < kopf_ende) {
        const std::size_t ende = daten.find("\r\n", pos);
        const std::string zeile = daten.substr(pos, ende - pos);
        const auto dp = zeile.find(':');
        if (dp != std::string::npos) {
          std::string name = zeile.substr(0, dp);
          std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
          std::string wert = zeile.substr(dp + 1);
          wert.erase(0, wert.find_first_not_of(' '));
          e.kopf[name] = wert;
        }
        pos = ende + 2;
      }
      if (auto it = e.kopf.find("content-length"); it != e.kopf.end()) laenge = std::stoul(it->second);
    }
    // The 4 is the blank line's CR LF CR LF. Without a Content-Length, laenge stays 0 and the body
    // is empty.
    if (daten.size() >= kopf_ende + 4 + laenge) break;
  }
  e.koerper = daten.substr(kopf_ende + 4, laenge);
  Handler h;
  {
    // The request is recorded before it is answered, so a client that has its answer finds it in
    // anfragen. The handler is copied and called without the lock; it may block or call anfragen
    // itself.
    std::lock_guard lock(mutex_);
    anfragen_.push_back(e);
    h = handler_;
  }
  const Antwortvorgabe a = h ? h(e) : Antwortvorgabe{};
  std::string kopf = fmt::format("HTTP/1.1 {} X\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n",
                                  a.status, a.inhaltstyp, a.koerper.size());
  for (const auto& [k, w] : a.kopf) kopf += k + ": " + w + "\r\n";
  kopf += "\r\n";
  // Head and body one after the other: a large body is never copied once more.
  for (const std::string* teil : {&std::as_const(kopf), &a.koerper}) {
    std::size_t gesendet = 0;
    while (gesendet < teil->size()) {
      // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
      // gone into an error here instead of a SIGPIPE that would end the test program.
      const ssize_t n = ::send(v, teil->data() + gesendet, teil->size() - gesendet, MSG_NOSIGNAL);
      if (n <= 0) return;
      gesendet += static_cast<std::size_t>(n);
    }
  }
}

StockenderServer::StockenderServer(Antwortvorgabe antwort)
    : server_([z = z_, antwort](const Empfangen&) {
        std::unique_lock l(z->mutex);
        z->angekommen = true;
        z->cv.notify_all();
        z->cv.wait(l, [&] { return z->frei; });
        z->beantwortet = true;
        return antwort;
      }) {}

// The release must come before the members go: server_ joins its thread, which would otherwise
// sleep in the handler for good.
StockenderServer::~StockenderServer() { freigeben(); }

bool StockenderServer::angekommen(std::chrono::milliseconds frist) {
  std::unique_lock l(z_->mutex);
  // angekommen is never reset, so a request that came before this call counts at once.
  return z_->cv.wait_for(l, frist, [&] { return z_->angekommen; });
}

bool StockenderServer::beantwortet() const {
  std::lock_guard l(z_->mutex);
  return z_->beantwortet;
}

void StockenderServer::freigeben() {
  {
    std::lock_guard l(z_->mutex);
    // frei stays set, so later requests pass the wait without stopping.
    z_->frei = true;
  }
  z_->cv.notify_all();
}

}  // namespace qv::test
