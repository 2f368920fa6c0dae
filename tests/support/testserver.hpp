#pragma once
// A small HTTP server on 127.0.0.1 for tests: it records every request and answers
// with what the test's handler says. One request per connection.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

struct Empfangen {
  std::string methode;
  std::string pfad;
  std::map<std::string, std::string> kopf;  // header names in lower case
  std::string koerper;
};

struct Antwortvorgabe {
  int status = 200;
  std::string koerper = "{}";
  std::string inhaltstyp = "application/json";
  std::map<std::string, std::string> kopf{};  // extra headers (e.g. Location)
};

class Testserver {
 public:
  using Handler = std::function<Antwortvorgabe(const Empfangen&)>;
  explicit Testserver(Handler handler = {});
  ~Testserver();
  Testserver(const Testserver&) = delete;
  Testserver& operator=(const Testserver&) = delete;

  int port() const { return port_; }
  std::string adresse() const;  // "http://127.0.0.1:<port>"
  std::vector<Empfangen> anfragen() const;
  void handler_setzen(Handler h);

 private:
  void laufen();
  void bedienen(int verbindung);

  int lauscher_ = -1;
  int port_ = 0;
  std::atomic<bool> ende_{false};
  mutable std::mutex mutex_;
  Handler handler_;
  std::vector<Empfangen> anfragen_;
  std::thread faden_;
};

}  // namespace qv::test
