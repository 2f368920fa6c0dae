// The new start with huge pages for the allocator: what the started program finds in its
// environment, and what the second start leaves for child processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/grosse_seiten.hpp"

namespace qv {
namespace {

using Wert = std::optional<std::string>;

bool auf_anfrage() {
  std::ifstream ein("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string zeile;
  return std::getline(ein, zeile) && zeile.find("[madvise]") != std::string::npos;
}

void setzen(const char* name, const Wert& wert) {
  if (wert) ::setenv(name, wert->c_str(), 1);
  else ::unsetenv(name);
}

// Makes the call in a child process with the two variables as given and `programm` as the
// program to start again. Its output: what env printed when it was started, or "zurueck"
// and the two variables when the call came back.
std::string im_kind(const Wert& tunables, const Wert& vorher, const char* programm = "/usr/bin/env") {
  int rohr[2];
  if (::pipe(rohr) != 0) return "pipe";
  const pid_t kind = ::fork();
  if (kind == 0) {
    ::dup2(rohr[1], STDOUT_FILENO);
    ::close(rohr[0]);
    ::close(rohr[1]);
    setzen("GLIBC_TUNABLES", tunables);
    setzen("QUARN_TUNABLES_VORHER", vorher);
    char name[] = "env";
    char* argv[] = {name, nullptr};
    platform::mit_grossen_seiten_starten(argv, programm);
    std::printf("zurueck\n");
    for (const char* n : {"GLIBC_TUNABLES", "QUARN_TUNABLES_VORHER"})
      if (const char* w = std::getenv(n)) std::printf("%s=%s\n", n, w);
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(rohr[1]);
  std::string aus;
  char puffer[4096];
  for (ssize_t n; (n = ::read(rohr[0], puffer, sizeof puffer)) > 0;) aus.append(puffer, static_cast<std::size_t>(n));
  ::close(rohr[0]);
  int status = 0;
  ::waitpid(kind, &status, 0);
  return aus;
}

bool zeile(const std::string& aus, const std::string& gesucht) {
  return ("\n" + aus).find("\n" + gesucht + "\n") != std::string::npos;
}
bool variable(const std::string& aus, const std::string& name) {
  return ("\n" + aus).find("\n" + name + "=") != std::string::npos;
}

TEST(GrosseSeiten, NeuerStartMitDerEinstellungUndDemAltenWert) {
  if (!auf_anfrage()) GTEST_SKIP() << "der Kern gibt hier keine grossen Seiten auf Anfrage";
  const struct {
    Wert tunables;
    std::string gestartet_mit, gemerkt;
  } faelle[] = {
      {std::nullopt, "glibc.malloc.hugetlb=1", "-"},
      {"", "glibc.malloc.hugetlb=1", "="},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "=glibc.malloc.arena_max=2"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.tunables.value_or("(nicht gesetzt)"));
    const std::string aus = im_kind(f.tunables, std::nullopt);
    EXPECT_FALSE(zeile(aus, "zurueck")) << aus;
    EXPECT_TRUE(zeile(aus, "GLIBC_TUNABLES=" + f.gestartet_mit)) << aus;
    EXPECT_TRUE(zeile(aus, "QUARN_TUNABLES_VORHER=" + f.gemerkt)) << aus;
  }
  // A program that can't be started: this start goes on with the environment as it came.
  const std::string aus = im_kind("glibc.malloc.arena_max=2", std::nullopt, "/nicht/da");
  EXPECT_TRUE(zeile(aus, "zurueck")) << aus;
  EXPECT_TRUE(zeile(aus, "GLIBC_TUNABLES=glibc.malloc.arena_max=2")) << aus;
  EXPECT_FALSE(variable(aus, "QUARN_TUNABLES_VORHER")) << aus;
}

TEST(GrosseSeiten, ZweiterStartGibtKindernDieUmgebungVomAnfang) {
  const struct {
    Wert vorher;
    Wert danach;
  } faelle[] = {
      {"-", std::nullopt},
      {"=", ""},
      {"=glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(*f.vorher);
    const std::string aus = im_kind("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", f.vorher);
    EXPECT_TRUE(zeile(aus, "zurueck")) << aus;
    EXPECT_FALSE(variable(aus, "QUARN_TUNABLES_VORHER")) << aus;
    if (f.danach) EXPECT_TRUE(zeile(aus, "GLIBC_TUNABLES=" + *f.danach)) << aus;
    else EXPECT_FALSE(variable(aus, "GLIBC_TUNABLES")) << aus;
  }
  // Whoever set the tunable chose: no new start, nothing changed.
  const std::string aus = im_kind("glibc.malloc.hugetlb=0", std::nullopt);
  EXPECT_TRUE(zeile(aus, "zurueck")) << aus;
  EXPECT_TRUE(zeile(aus, "GLIBC_TUNABLES=glibc.malloc.hugetlb=0")) << aus;
}

}  // namespace
}  // namespace qv
