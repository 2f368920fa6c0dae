#pragma once
// A small HTTP server on 127.0.0.1 for tests: it records every request and answers
// with what the test's handler says. One request per connection.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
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

// A website that takes each request and answers none until the test releases them
// (at the latest when it goes): a stalled connection as the program meets it.
class StockenderServer {
 public:
  explicit StockenderServer(Antwortvorgabe antwort = {});
  ~StockenderServer();
  StockenderServer(const StockenderServer&) = delete;
  StockenderServer& operator=(const StockenderServer&) = delete;

  std::string adresse() const { return server_.adresse(); }
  // Waits until a request arrived; false when none came within the bound.
  bool angekommen(std::chrono::milliseconds frist);
  // Whether a request has been answered.
  bool beantwortet() const;
  // Lets the held requests and every later one be answered.
  void freigeben();

 private:
  struct Zustand {
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool angekommen = false, frei = false, beantwortet = false;
  };
  std::shared_ptr<Zustand> z_ = std::make_shared<Zustand>();
  Testserver server_;  // after z_: it goes first, while its handler can still be released
};

}  // namespace qv::test
