#pragma once
// A test's answers for parts of a frame, kept for the last parts tested: in a shop
// where one offer changed, the other parts show the same pixels at the same place
// and get the same answer without being tested again. The answer may depend on
// nothing but the part's pixels (and on what the owner keeps fixed for it).
#include <algorithm>
#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

#include "recognition/feldwiederholung.hpp"

namespace qv::matcher {

template <class Antwort>
class Teilgedaechtnis {
 public:
  explicit Teilgedaechtnis(std::size_t behalten) : behalten_(behalten) {}

  // The answer kept for the part at ort, or nothing.
  const Antwort* gefunden(const cv::Rect& ort, const cv::Mat& teil) const {
    const auto it = std::find_if(eintraege_.begin(), eintraege_.end(),
                                 [&](const Eintrag& e) { return e.ort == ort && gleiche_pixel(e.teil, teil); });
    return it == eintraege_.end() ? nullptr : &it->antwort;
  }

  // Keeps the answer for the part at ort (instead of an older one for the place; the
  // oldest part forgotten when full).
  void merken(const cv::Rect& ort, const cv::Mat& teil, Antwort antwort) {
    std::erase_if(eintraege_, [&](const Eintrag& e) { return e.ort == ort; });
    if (eintraege_.size() >= behalten_) eintraege_.erase(eintraege_.begin());
    eintraege_.push_back({ort, teil.clone(), std::move(antwort)});
  }

  // The answer for the part at ort: kept, or test(teil) now (then kept).
  template <class Test>
  Antwort fragen(const cv::Rect& ort, const cv::Mat& teil, Test test) {
    if (const Antwort* a = gefunden(ort, teil)) return *a;
    Antwort antwort = test(teil);
    merken(ort, teil, antwort);
    return antwort;
  }

  void vergessen() { eintraege_.clear(); }

 private:
  struct Eintrag {
    cv::Rect ort;
    cv::Mat teil;  // a copy: the caller may draw into its frame later
    Antwort antwort;
  };
  std::size_t behalten_;
  std::vector<Eintrag> eintraege_;
};

}  // namespace qv::matcher
